// The command-line switch that turns the world editor on.
#include <gtest/gtest.h>

#include "app/app_main.h"
#include "controls/controls_reset.h"
#include "controls/world_editor.h"
#include "foundation/run_options.h"
#include "sim/game_tick.h"

namespace {

// The switch lands in globals that outlive a test, so they are cleared on both sides of each one.
class EditorSwitchTest : public ::testing::Test {
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    static void Clear()
    {
        ResetControlsState();
        ResetRunOptions();
        editorActive = 0;
    }
};

TEST_F(EditorSwitchTest, OnlyTheEditorSwitchTurnsItOnWithItsMode)
{
    struct Case {
        const char* argument;
        int on;
        // A mode outside the accepted values, such as 9 or -1, still turns the editor on but
        // leaves mode 0. The name must match in full: "-editors" does nothing.
        int mode;
    } cases[] = {
        {"-editor", 1, 0},  {"-editor=2", 1, 2}, {"-editor=3", 1, 3}, {"-editor=9", 1, 0},
        {"-editor=-1", 1, 0}, {"-editors", 0, 0}, {"editor", 0, 0},   {"-test1", 0, 0},
    };
    for (const Case& c : cases) {
        // Without this, the "on" left by "-editor=-1" would make the "-editors" row fail.
        Clear();
        char program[] = "velmora";
        char argument[32];
        std::snprintf(argument, sizeof argument, "%s", c.argument);
        // argv takes non-const strings, hence the local copies; the closing null is not counted in
        // the 2.
        char* argv[] = {program, argument, nullptr};
        ParseCommandLine(2, argv);
        EXPECT_EQ(editorEnabled, c.on) << c.argument;
        // The game tick stops stepping the simulation with it.
        EXPECT_EQ(editorActive, c.on) << c.argument;
        EXPECT_EQ(editor.mode, c.mode) << c.argument;
    }
}

}  // namespace
