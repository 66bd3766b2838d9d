#include "foundation/run_options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// Every value a person might write, with whether it turns the dialogs off.
// The app's fatal errors and the geometry pools' error read the same switch,
// so "yes" must mean the same to both.
TEST(RunOptions, NoDialogsValues)
{
    struct Case {
        const char* value;
        int off;
    } cases[] = {
        {nullptr, 0}, {"", 0},     {"0", 0},    {"no", 0},  {"NO", 0}, {"false", 0}, {"False", 0},
        {"off", 0},   {"OFF", 0},  {"1", 1},    {"yes", 1}, {"YES", 1}, {"true", 1}, {"on", 1},
        {"2", 1},     {"00", 1},   {" 0", 1},   {"nope", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsNoDialogsValue(c.value), c.off) << (c.value ? c.value : "(unset)");
}

TEST(RunOptions, DialogsDisabledReadsTheEnvironmentEachCall)
{
    const char* saved = std::getenv(NO_DIALOGS_VARIABLE);
    const std::string previous = saved ? saved : "";
    setenv(NO_DIALOGS_VARIABLE, "yes", 1);
    EXPECT_EQ(DialogsDisabled(), 1);
    setenv(NO_DIALOGS_VARIABLE, "0", 1);
    EXPECT_EQ(DialogsDisabled(), 0);
    unsetenv(NO_DIALOGS_VARIABLE);
    EXPECT_EQ(DialogsDisabled(), 0);
    if (saved)
        setenv(NO_DIALOGS_VARIABLE, previous.c_str(), 1);
}

TEST(RunOptions, ResetClearsTheSwitches)
{
    test1Option = 1;
    test2Option = 1;
    ResetRunOptions();
    EXPECT_EQ(test1Option, 0);
    EXPECT_EQ(test2Option, 0);
}
