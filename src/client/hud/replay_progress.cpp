#include "hud/replay_progress.h"

#include <cstdio>

#include "hud/hud_draw.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"

namespace {

constexpr float REPLAY_END_X = 512.0f;
constexpr float REPLAY_END_Y = 240.0f;
constexpr float REPLAY_TEXT_SIZE = 16.0f;
// The clock stands centred at the foot of the virtual screen (576 high).
constexpr float CLOCK_X = 512.0f;
constexpr float CLOCK_Y = 554.0f;

void FormatMinutes(char* out, size_t size, int32_t ticks)
{
    const int32_t seconds = (ticks > 0 ? ticks : 0) / TICKS_PER_SECOND;
    std::snprintf(out, size, "%d:%02d", (int)(seconds / 60), (int)(seconds % 60));
}

} // namespace

int ReplayPlayedOut()
{
    if (!replayPlaying)
        return 0;
    return roundState == ROUND_STATE_OVER || (replaySize > 0 && replayPosition >= replaySize);
}

void FormatReplayClock(char* out, size_t size, int32_t playedTicks, int32_t lengthTicks, int lengthCounted)
{
    char played[16], length[16];
    FormatMinutes(played, sizeof played, playedTicks);
    FormatMinutes(length, sizeof length, lengthTicks);
    std::snprintf(out, size, "%s / %s%s", played, lengthCounted ? "" : "~", length);
}

void DrawReplayProgress()
{
    if (!replayPlaying)
        return;
    if (ReplayPlayedOut())
        HudText("Replay End", REPLAY_END_X, REPLAY_END_Y, REPLAY_TEXT_SIZE, HUD_CENTER_X, 1, 1, 1, 1);
    if (hudHidden)
        return;
    // Once played out the length is what played; before, an estimate that
    // playback has passed grows with it, still marked.
    const int ended = ReplayPlayedOut();
    const int32_t length = ended || replayLengthTicks < gameTick ? gameTick : replayLengthTicks;
    char clock[48];
    FormatReplayClock(clock, sizeof clock, gameTick, length, replayLengthCounted || ended);
    HudText(clock, CLOCK_X, CLOCK_Y, REPLAY_TEXT_SIZE, HUD_CENTER_X, 1, 1, 1, 1);
}
