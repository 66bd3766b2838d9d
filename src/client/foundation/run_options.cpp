/*
 * Reduces the text of an environment switch to 0 or 1 through one shared word test, and holds two
 * option globals.
 */
#include "foundation/run_options.h"

#include <cstdlib>
#include <strings.h>

int test1Option = 0;
int test2Option = 0;

int IsSwitchValueOn(const char* value)
{
    if (value == nullptr || value[0] == '\0')
        return 0;
    // The words a person writes to mean "leave it off".
    static const char* const OFF_WORDS[] = {"0", "no", "false", "off"};
    for (const char* word : OFF_WORDS) {
        // The whole word must match, so "OFF" gives 0 while "00" or "no " falls through and counts
        // as on.
        if (strcasecmp(value, word) == 0)
            return 0;
    }
    return 1;
}

int IsNoDialogsValue(const char* value)
{
    return IsSwitchValueOn(value);
}

int DialogsDisabled()
{
    return IsNoDialogsValue(std::getenv(NO_DIALOGS_VARIABLE));
}

void ResetRunOptions()
{
    test1Option = 0;
    test2Option = 0;
}
