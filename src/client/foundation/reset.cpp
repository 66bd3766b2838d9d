// The one reset of the foundation library: each topic clears its own tables,
// this calls them all.
#include "foundation/reset.h"

#include "foundation/clock.h"
#include "foundation/debug_console.h"
#include "foundation/game_random.h"
#include "foundation/gamepads.h"
#include "foundation/hash_sort.h"
#include "foundation/input_state.h"
#include "foundation/platform.h"
#include "foundation/profile_lock.h"
#include "foundation/random.h"
#include "foundation/run_options.h"
#include "foundation/scan.h"
#include "foundation/settings_values.h"
#include "foundation/text_file.h"
#include "foundation/utility.h"

namespace {
// The run-time library's generator starts as if seeded with 1; so does ours.
constexpr uint32_t GAME_RAND_START_STATE = 1;
}

void ResetFoundationState()
{
    ZDResetRandom();
    vl_srand(GAME_RAND_START_STATE);
    ZDResetHashSort();
    ResetNamedValues();
    ResetPlatformState();
    ResetProfileLock();
    ClearTextFileState();
    ZDClearScanState();
    ZDResetClock();
    vl_ResetClock();
    ClearInputState();
    ResetGamepads();
    ClearSettingsValues();
    ResetRunOptions();
    // Only while the console is off: a running console belongs to whoever
    // started it.
    if (!vl_debug_is_ready())
        vl_debug_reset();
}
