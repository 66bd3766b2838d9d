// Guard posts read from the mission map file and the jointed rope: the file's
// layout and its refusals, the guards' bodies, headings and arms, the rope's
// pieces and joints, and both stopping cleanly at full tables.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "humans/human.h"
#include "items/item.h"
#include "items/item_types.h"
#include "models/item_set_files.h"
#include "rules/staged_scenes.h"
#include "rules_fixture.h"
#include "sim/joint.h"
#include "sim/physics_node.h"
#include "sim/player.h"
#include "sim/rigid_body.h"
#include "support/temp_dir.h"
#include "vehicles/bots.h"
#include "world/binary_io.h"

namespace {

// Appends the value's four bytes as they lie in memory, so on a little-endian machine version 1
// becomes 01 00 00 00, the same bytes the "no count" case spells out by hand.
void PutInt(std::string* out, int32_t v)
{
    out->append((const char*)&v, 4);
}

void PutFloat(std::string* out, float v)
{
    out->append((const char*)&v, 4);
}

// A mission map file by hand: version, count, then x, y, z, angle per post.
std::string MissionMapBytes(int32_t version, int32_t count, int posts)
{
    // The header takes count while posts says how many records really follow, so a file can
    // promise more than it holds: count 3 with posts 2 gives 8 + 2 * 16 = 40 bytes where the
    // header calls for 56.
    std::string out;
    PutInt(&out, version);
    PutInt(&out, count);
    for (int g = 0; g < posts; g++) {
        // Posts stand at x 10, 14, 18 with angles 0, 0.5, 1.0, which a float holds exactly, so
        // headings can be compared without a tolerance.
        PutFloat(&out, 10.0f + 4.0f * (float)g);
        PutFloat(&out, 2.0f);
        PutFloat(&out, -6.0f);
        PutFloat(&out, 0.5f * (float)g);
    }
    return out;
}

// Runs each test inside its own temporary folder, because the map is written and read at
// data/mission/test.vlm relative to the working folder.
class StagedScenesTest : public RulesTest
{
protected:
    TempDir dir;
    std::string previous;

    void SetUp() override
    {
        RulesTest::SetUp();
        vl_SetupItemTypes();
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        // The working folder belongs to the whole process; without the way back kept here, later
        // tests would start in this test's folder.
        previous = cwd;
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        ASSERT_EQ(system("mkdir -p data/mission"), 0);
        // Starts the problem count at zero, so a test can ask for exactly 0 or 1 afterwards.
        ResetWorldFileProblems();
    }
    void TearDown() override
    {
        // Reading the map never leaves the working folder elsewhere.
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        // Must come before the chdir below, which would hide a folder left wrong by the map
        // reader.
        EXPECT_EQ(std::string(cwd), dir.path());
        ASSERT_EQ(chdir(previous.c_str()), 0);
        RulesTest::TearDown();
    }

    void WriteMap(const std::string& bytes) { dir.write("data/mission/test.vlm", bytes); }

    static int CountBots()
    {
        int n = 0;
        // Both flags are needed: records that a test merely marks inUse to fill the table are not
        // bots and add nothing.
        for (const Player& p : players)
            n += p.inUse && p.isBot;
        return n;
    }

    static int SlotItemType(int human, int slot, int k)
    {
        const HumanSlot& s = humans[human].slots[slot];
        // A slot stores indexes into items. Past its count the answer is -1, so a missing item
        // fails the comparison instead of reading a stale index.
        return k < s.count ? items[s.items[k]].type : -1;
    }
};

} // namespace

TEST_F(StagedScenesTest, GuardsStandArmedOnThePostsOfTheMap)
{
    WriteMap(MissionMapBytes(1, 3, 3));
    SpawnGuardPosts(0);
    EXPECT_EQ(worldFileProblemCount, 0);
    ASSERT_EQ(missionMaps[0].guardCount, 3);
    ASSERT_EQ(CountBots(), 3);
    // The post number moves on only for records in use, so the checks below also require player
    // records to be handed out in the order of the file.
    int g = 0;
    for (int p = 0; p < MAX_PLAYERS; p++) {
        const Player& bot = players[p];
        if (!bot.inUse)
            continue;
        EXPECT_EQ(bot.corporation, CORPORATION_BOTS);
        EXPECT_EQ(bot.name[0], '\0');
        EXPECT_EQ(bot.appearance[PLAYER_LOOK_GENDER], 1);
        EXPECT_EQ(bot.appearance[PLAYER_LOOK_UNIFORM_ON], 3);
        EXPECT_EQ(bot.appearance[PLAYER_LOOK_CLOTHING], 1);
        const int h = bot.humanIndex;
        ASSERT_GE(h, 0);
        EXPECT_EQ(humans[h].playerIndex, p);
        const Vec3 pelvis = humans[h].bones[BONE_PELVIS].position;
        // The pelvis is a bone of the posed body, so it is only held to within 0.3 of the post;
        // for post 2 that means x near 18.
        EXPECT_NEAR(pelvis.x, 10.0f + 4.0f * (float)g, 0.3f);
        EXPECT_NEAR(pelvis.z, -6.0f, 0.3f);
        EXPECT_EQ(humans[h].yaw, 0.5f * (float)g);
        EXPECT_EQ(botMemory[p].homeHeading, 0.5f * (float)g);
        // An AK-47 in the hand, a magazine in the other, two more in slot 3.
        EXPECT_EQ(SlotItemType(h, 0, 0), ITEM_AK47);
        EXPECT_EQ(SlotItemType(h, 1, 0), ITEM_AK47_MAGAZINE);
        EXPECT_EQ(humans[h].slots[3].count, 2);
        EXPECT_EQ(SlotItemType(h, 3, 0), ITEM_AK47_MAGAZINE);
        EXPECT_EQ(SlotItemType(h, 3, 1), ITEM_AK47_MAGAZINE);
        g++;
    }
}

TEST_F(StagedScenesTest, ARefusedMapLeavesTheTableAndSaysSoOnce)
{
    // Each bad file keeps the one post already in table 0.
    struct Case { const char* what; std::string bytes; bool write; } cases[] = {
        {"missing", "", false},
        {"version 2", MissionMapBytes(2, 3, 3), true},
        {"257 posts", MissionMapBytes(1, 257, 3), true},
        {"negative count", MissionMapBytes(1, -1, 0), true},
        {"short", MissionMapBytes(1, 3, 2), true},
        {"no count", std::string("\x01\x00\x00\x00", 4), true},
        {"empty", "", true},
    };
    for (const Case& c : cases) {
        // Clears the guard made by the previous case, which would otherwise be counted again; the
        // item types and bone templates are then set up anew.
        ResetEverything();
        SetupBoneTemplates();
        vl_SetupItemTypes();
        ResetWorldFileProblems();
        // Removes the previous case's file, so that "missing" really means no file. The result is
        // ignored since the first case has nothing to remove.
        unlink("data/mission/test.vlm");
        if (c.write)
            WriteMap(c.bytes);
        missionMaps[0].guardCount = 1;
        // x 3 differs from the 10 of a file's first post, so a table partly overwritten before the
        // refusal would show.
        missionMaps[0].guards[0] = MissionGuard{{3.0f, 1.0f, 7.0f}, 1.0f};
        SpawnGuardPosts(0);
        EXPECT_EQ(worldFileProblemCount, 1) << c.what;
        EXPECT_EQ(missionMaps[0].guardCount, 1) << c.what;
        EXPECT_EQ(missionMaps[0].guards[0].position.x, 3.0f) << c.what;
        // The guards come from what the table held.
        EXPECT_EQ(CountBots(), 1) << c.what;
    }
}

TEST_F(StagedScenesTest, TheFileFillsTableZeroAndTheGivenTableIsStaffed)
{
    WriteMap(MissionMapBytes(1, 2, 2));
    missionMaps[5].guardCount = 1;
    missionMaps[5].guards[0] = MissionGuard{{40.0f, 0.0f, 40.0f}, 2.0f};
    // The argument picks the table to staff, not the one to load: the file's two posts land in
    // table 0, yet only the single post of table 5 gets a guard.
    SpawnGuardPosts(5);
    EXPECT_EQ(missionMaps[0].guardCount, 2);
    ASSERT_EQ(CountBots(), 1);
    const int h = players[0].humanIndex;
    ASSERT_GE(h, 0);
    EXPECT_NEAR(humans[h].bones[BONE_PELVIS].position.x, 40.0f, 0.3f);
    EXPECT_EQ(humans[h].yaw, 2.0f);
}

TEST_F(StagedScenesTest, GuardsStopAtFullTables)
{
    WriteMap(MissionMapBytes(1, 3, 3));
    // One player record left: one guard, then the spawn stops.
    for (int p = 0; p < MAX_PLAYERS - 1; p++)
        players[p].inUse = 1;
    // Three posts compete for one free record, which sits at the end of the table, so the first
    // guard must land there.
    SpawnGuardPosts(0);
    const Player& last = players[MAX_PLAYERS - 1];
    EXPECT_TRUE(last.inUse && last.isBot);
    EXPECT_GE(last.humanIndex, 0);

    // No human record left: the bot's player record is given back.
    ResetEverything();
    SetupBoneTemplates();
    vl_SetupItemTypes();
    for (int h = 0; h < MAX_HUMANS; h++)
        humans[h].inUse = 1;
    // The map file is still in the folder, so the same three posts are tried against a full human
    // table.
    SpawnGuardPosts(0);
    EXPECT_EQ(CountBots(), 0);
}

TEST_F(StagedScenesTest, RopePiecesAndJoints)
{
    SpawnRope(Vec3{20.0f, 3.0f, -4.0f});
    int pieces[ROPE_PIECES];
    int n = 0;
    for (int i = 0; i < MAX_ITEMS; i++)
        if (items[i].inUse) {
            // Checked before the store, since a rope with too many pieces would write past the
            // array.
            ASSERT_LT(n, ROPE_PIECES);
            pieces[n++] = i;
        }
    ASSERT_EQ(n, ROPE_PIECES);
    for (int k = 0; k < ROPE_PIECES; k++) {
        const Item& it = items[pieces[k]];
        EXPECT_EQ(it.type, ITEM_ROPE);
        // The rope is set 8 to the side of the given point: 20 - 8 = 12.
        EXPECT_EQ(it.position.x, 12.0f) << k;
        // Piece k hangs 0.5 above the one before, at 3.0, 3.5, 4.0 and so on, so piece 0 is the
        // lowest and the only driven one.
        EXPECT_EQ(it.position.y, 3.0f + 0.5f * (float)k) << k;
        EXPECT_EQ(it.position.z, -4.0f) << k;
        EXPECT_EQ(it.driven, k == 0 ? 1 : 0) << k;
        const Vec3 v = rigidBodies[it.bodyIndex].velocity;
        EXPECT_EQ(v.x, k == ROPE_PIECES - 1 ? 0.016666668f : 0.0f) << k;
        EXPECT_EQ(v.y, 0.0f);
    }
    // Each neighbour pair: a point joint, then a rotation link.
    int used = 0;
    for (int j = 0; j < MAX_JOINTS; j++)
        used += joints[j].inUse;
    ASSERT_EQ(used, 2 * (ROPE_PIECES - 1));
    for (int k = 1; k < ROPE_PIECES; k++) {
        // In an empty joint table each pair takes two neighbouring records: k = 3 uses joints 4
        // and 5.
        const Joint& point = joints[2 * (k - 1)];
        const Joint& link = joints[2 * (k - 1) + 1];
        const int a = items[pieces[k - 1]].bodyIndex, b = items[pieces[k]].bodyIndex;
        EXPECT_EQ(point.kind, JOINT_POINT);
        EXPECT_EQ(link.kind, JOINT_ROTATION_LINK);
        for (const Joint* j : {&point, &link}) {
            EXPECT_EQ(j->lifetime, LIFETIME_PERMANENT_JOINT);
            EXPECT_EQ(j->group, 0);
            EXPECT_EQ(j->human, -1);
            EXPECT_EQ(j->bodyA, a) << k;
            EXPECT_EQ(j->bodyB, b) << k;
        }
        EXPECT_EQ(point.gains[0], 0.25f);
        EXPECT_EQ(point.gains[1], 0.375f);
        // The anchors meet halfway between the pieces: for the lowest pair 3.0 + 0.25 = 3.5 - 0.25
        // = 3.25, which agrees with the rest length of 0.
        EXPECT_EQ(point.anchorA.y, 0.25f);
        EXPECT_EQ(point.anchorB.y, -0.25f);
        EXPECT_EQ(point.restLength, 0.0f);
        EXPECT_EQ(link.gains[0], 0.0f);
        EXPECT_EQ(link.gains[1], 0.00390625f);
    }
}

TEST_F(StagedScenesTest, RopeStopsAtTheFirstMissingJointOrPiece)
{
    struct Case { int freeJoints, freeItems, pieces, joints; } cases[] = {
        {5, MAX_ITEMS, 4, 5},  // the third pair gets its point joint only
        {0, MAX_ITEMS, 2, 0},  // the second piece stays, unjoined
        {100, 3, 3, 4},
        {100, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ResetEverything();
        vl_SetupItemTypes();
        // Fills the tables from the low end, so everything the rope makes lies in the last free
        // records, where the counts below begin.
        for (int j = 0; j < MAX_JOINTS - c.freeJoints; j++)
            joints[j].inUse = 1;
        for (int i = 0; i < MAX_ITEMS - c.freeItems; i++)
            items[i].inUse = 1;
        SpawnRope(Vec3{0.0f, 0.0f, 0.0f});
        int pieces = 0, made = 0;
        for (int i = MAX_ITEMS - c.freeItems; i < MAX_ITEMS; i++)
            pieces += items[i].inUse && items[i].type == ITEM_ROPE;
        for (int j = MAX_JOINTS - c.freeJoints; j < MAX_JOINTS; j++)
            made += joints[j].inUse;
        // With 5 free joints, two pairs use 4 and the third gets 1, leaving 4 pieces; with 3 free
        // items there are two pairs and so 4 joints.
        EXPECT_EQ(pieces, c.pieces) << c.freeJoints << " " << c.freeItems;
        EXPECT_EQ(made, c.joints) << c.freeJoints << " " << c.freeItems;
    }
}

TEST_F(StagedScenesTest, TheSampleDataSetHasAGuardPostMap)
{
    const char* data = std::getenv("VELMORA_DATA_DIR");
    ASSERT_NE(data, nullptr) << "VELMORA_DATA_DIR names the sample data set";
    ASSERT_EQ(chdir(data), 0);
    const int loaded = LoadGuardPostFile();
    // Goes back before the results are checked, because TearDown expects the working folder to be
    // the temporary one.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(worldFileProblemCount, 0);
    EXPECT_GT(missionMaps[0].guardCount, 0);
}
