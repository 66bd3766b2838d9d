// How the whole-program tests judge a key press from its xdotool run: the
// geometry of the window that had the focus before the press, the press and
// release, the focus read after.
// A press counts as delivered to the window only when both reads name it; a
// run that failed before the press pressed nothing (it may be sent again); a
// run killed part way, or whose press went to another window, is not counted
// as delivered.

#include <gtest/gtest.h>

#include <string>

#include "support/x11_driver.h"

namespace {

constexpr int EXITED_0 = 0;        // wait status of a run that exited 0
constexpr int EXITED_1 = 1 << 8;   // ... that exited 1
constexpr int KILLED = -1;         // RunCommand's status for a killed run

// What the run writes first: the geometry of the window that had the
// focus before the press.
#define OURS_BEFORE "WINDOW=4194317\nX=0\nY=0\nWIDTH=320\nHEIGHT=180\nSCREEN=0\n"
#define OTHER_BEFORE "WINDOW=2097153\nX=0\nY=0\nWIDTH=1280\nHEIGHT=720\nSCREEN=0\n"

struct KeyPressCase
{
    const char* what;
    int status;
    const char* out;
    const char* focusAfter;
    int outcome;
};

const KeyPressCase KEY_PRESS_CASES[] = {
    {"both reads name the window", EXITED_0, OURS_BEFORE "4194317\n", "", KEY_FOCUS_KEPT},
    {"the same window written in hex", EXITED_0, OURS_BEFORE "0x40000d\n", "", KEY_FOCUS_KEPT},
    {"another window took the focus during the press", EXITED_0, OURS_BEFORE "2097153\n", "", KEY_FOCUS_LOST},
    {"another window had the focus before the press", EXITED_0, OTHER_BEFORE "4194317\n", "", KEY_FOCUS_LOST},
    {"the read before the press failed: nothing was pressed", EXITED_1, "", "4194317", KEY_NOT_SENT},
    {"the read after the release failed, the window has the focus", EXITED_1, OURS_BEFORE, "4194317",
     KEY_FOCUS_KEPT},
    {"the read after the release failed, another window has the focus", EXITED_1, OURS_BEFORE, "2097153",
     KEY_FOCUS_LOST},
    {"the read after the release failed and so did the one on its own", EXITED_1, OURS_BEFORE, "", KEY_FOCUS_LOST},
    {"killed after both reads", KILLED, OURS_BEFORE "4194317\n", "4194317", KEY_FOCUS_LOST},
    {"killed before anything was written", KILLED, "", "4194317", KEY_FOCUS_LOST},
    {"a run that succeeded but wrote no window", EXITED_0, "", "4194317", KEY_FOCUS_LOST},
};

TEST(KeyPressJudge, APressCountsAsDeliveredOnlyWhenTheWindowHadTheFocusBeforeAndAfter)
{
    for (const KeyPressCase& c : KEY_PRESS_CASES)
        EXPECT_EQ(JudgeKeyPress("4194317", c.status, c.out, c.focusAfter), c.outcome) << c.what;
}

} // namespace
