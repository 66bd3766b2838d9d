// The local player's note on the watchdog's status line: where his human
// stands, which way it, its head and the drawn view face, his seat and his
// hands.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/camera.h"
#include "app/reset_everything.h"
#include "app/status_note.h"
#include "draw/front_end.h"
#include "foundation/debug_console.h"
#include "humans/human.h"
#include "items/item.h"
#include "records/vehicle.h"
#include "rules/game_spawn.h"
#include "sim/player.h"

#include "status_lines.h"

namespace {

class StatusNoteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEverything();
        inGame = 1;
        localPlayer = 2;
        players[2].inUse = 1;
        players[2].humanIndex = 5;
        Human& h = humans[5];
        h.inUse = 1;
        h.position = Vec3{1508.25f, 60.5f, 1479.75f};
        h.yaw = 0.25f;
        h.vehicleIndex = -1;
        h.seat = 0;
        // The head turned a quarter to the right (forward is +x) and
        // pitched 0.5 down: its third row is minus the forward axis.
        const float c = std::cos(0.5f), s = std::sin(0.5f);
        float* m = h.bones[BONE_HEAD].rotation.m;
        m[6] = -c;
        m[7] = s;
        m[8] = 0.0f;
        // The drawn view turned 0.75 to the left of straight ahead (-z), its
        // third row minus its forward axis, a little pitched.
        const float a = -0.75f, p = 0.125f;
        cameraBasis.m[6] = -std::sin(a) * std::cos(p);
        cameraBasis.m[7] = -std::sin(p);
        cameraBasis.m[8] = std::cos(a) * std::cos(p);
    }
    void TearDown() override { ResetEverything(); }

    static std::string Note()
    {
        char note[256];
        FormatLocalStatusNote(note, sizeof note);
        return note;
    }
};

} // namespace

TEST_F(StatusNoteTest, NamesThePlaceTheHeadingTheViewAndTheHands)
{
    EXPECT_EQ(Note(), "local human at 1508.250 60.500 1479.750 facing 0.2500 view 1.5708 -0.5000 vehicle -1 seat -1 "
                      "hands -1 -1 camera -0.7500");
    items[9].inUse = 1;
    items[9].type = ITEM_COMPUTER;
    humans[5].slots[0].count = 1;
    humans[5].slots[0].items[0] = 9;
    humans[5].vehicleIndex = 4;
    humans[5].seat = 0;
    const std::string seated = Note();
    EXPECT_NE(seated.find("vehicle 4 seat 0 hands " + std::to_string(ITEM_COMPUTER) + " -1"), std::string::npos)
        << seated;
}

// The practice car's driver's seat (its seat 0 carried into the world) and
// the way out of its driver's door (minus the car's right axis), wherever
// the car stands.
TEST_F(StatusNoteTest, NamesThePracticeCarsDriversSeatAndDoorWhereverItStands)
{
    practiceVehicle = 3;
    Vehicle& v = vehicles[3];
    v.inUse = 1;
    v.position = Vec3{1518.0f, 61.0f, 1478.0f};
    // Turned a quarter: its rows (right, up, back) are world -z, y and +x.
    v.rotation = Mat3{{0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f}};
    v.seats[0] = Vec3{-0.375f, -0.5f, -0.25f};
    const std::string note = Note();
    EXPECT_NE(note.find(" practice car 3 seat at 1517.750 60.500 1478.375 door 0.000 1.000"), std::string::npos)
        << note;
    v.inUse = 0;
    EXPECT_EQ(Note().find("practice car"), std::string::npos);
    practiceVehicle = -1;
}

TEST_F(StatusNoteTest, IsEmptyOutsideAGameOrWithoutAHuman)
{
    humans[5].inUse = 0;
    EXPECT_EQ(Note(), "");
    humans[5].inUse = 1;
    inGame = 0;
    EXPECT_EQ(Note(), "");
    inGame = 1;
    localPlayer = -1;
    EXPECT_EQ(Note(), "");
}

// The whole note leads with the frames drawn, in a game or out of one, so
// that a test can tell a copy that draws (and so reads its keys) from one
// that stands still; the status line a test reads gives back both parts.
TEST_F(StatusNoteTest, TheWholeNoteLeadsWithTheFramesDrawnInAGameOrOutOfOne)
{
    const struct {
        int inGame;
        uint32_t frames;
        const char* start;
        bool human;
    } cases[] = {{1, 12, "frames 12 drawn | local human at 1508.250 ", true}, {0, 7, "frames 7 drawn", false}};
    for (const auto& c : cases) {
        inGame = c.inGame;
        char note[DEBUG_NOTE_SIZE];
        FormatStatusNote(note, sizeof note, c.frames);
        const std::string text = note;
        EXPECT_EQ(text.rfind(c.start, 0), 0u) << text;
        if (!c.human) {
            EXPECT_EQ(text, c.start);
        }
        const PlayerStatus s = ParseStatusLine(
            "] STATUS: Main loop | in this step 0.0s | physics ticks 40 started, 40 completed | " + text);
        EXPECT_EQ(s.frames, (long)c.frames) << text;
        EXPECT_EQ(s.human, c.human) << text;
        EXPECT_EQ(s.ticks, 40);
    }
}
