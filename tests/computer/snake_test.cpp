// SNAKE: levels and obstacles, food, move timers, collisions, the score and
// the screen.

#include <cstring>

#include "computer_fixture.h"
#include "foundation/game_random.h"
#include "rules/game_spawn.h"

namespace {

// Starts each test inside a running game on level 1 and gives it direct access to the game's
// state, so that a test can set up a position instead of playing to it.
class SnakeTest : public ComputerTest
{
protected:
    void SetUp() override
    {
        ComputerTest::SetUp();
        // The seed has to come before SNAKE starts, because starting the game already draws the
        // places of the food.
        vl_srand(99);
        c = MakeComputer();
        Type(c, "SNAKE\n");
    }

    SnakeState& S() { return computerStates[c].program.snake; }

    // Runs ticks until the snake has moved once more.
    void Move()
    {
        // A new head index is the sign of a move. The limit of 100 ticks covers the longest wait,
        // 64 at the start of a level, and a finished game ends the loop early.
        const int head = S().headIndex;
        for (int k = 0; k < 100 && S().headIndex == head && !S().gameOver; k++)
            StepComputer(c);
    }

    int c = -1;
};

// Field cells hold 1 for a wall, 2 for the body, 3 for the head and 4 for food. The snake is a
// ring of positions from tailIndex to headIndex, here 0 to 2.
TEST_F(SnakeTest, TheFirstLevelHasWallsFoodAndAThreeCellSnake)
{
    EXPECT_EQ(items[c].program, COMPUTER_SNAKE);
    EXPECT_EQ(items[c].cursor, -1);
    EXPECT_EQ(S().level, 1);
    EXPECT_EQ(S().moveTimer, 64);
    EXPECT_EQ(S().direction, 0);
    EXPECT_EQ(S().headIndex, 2);
    EXPECT_EQ(S().tailIndex, 0);
    EXPECT_EQ(S().field[10][15], 3);
    int walls = 0, food = 0;
    for (int y = 0; y < 24; y++)
        for (int x = 0; x < 32; x++) {
            walls += S().field[y][x] == 1;
            if (S().field[y][x] == 4) {
                food++;
                EXPECT_TRUE((x >= 1 && x <= 12) || (x >= 17 && x <= 28)) << x;
                EXPECT_TRUE((y >= 1 && y <= 9) || (y >= 11 && y <= 19)) << y;
            }
        }
    // Two rows of 31 and two columns of the 20 cells between them make 102. The field in play is
    // thus 31 by 22, smaller than the array.
    EXPECT_EQ(walls, 2 * 31 + 2 * 20);   // rows 0 and 21, columns 0 and 30
    EXPECT_EQ(food, S().foodLeft);
    EXPECT_GE(food, 7);
    EXPECT_LE(food, 8);

    // The screen: the title, then two cells per field column.
    EXPECT_EQ(Visible(c, 0), "  SNAKE    SCORE:00000  LEVEL:001    Ctrl-X EXIT" + std::string(14, ' '));
    EXPECT_EQ(items[c].screenAttributes[0][61], 0x70);
    EXPECT_EQ(Visible(c, 10).size(), 62u);
    // Field column x covers screen cells 2x and 2x + 1, so column 15 is drawn in cells 30 and 31.
    // The 31 columns give the full row of 62.
    EXPECT_EQ(items[c].screenAttributes[10][30], 0x9F);   // the head at column 15
    EXPECT_EQ(items[c].screenAttributes[10][31], 0x9F);
    EXPECT_EQ(items[c].screenAttributes[10][0], 0x7F);
    EXPECT_EQ(items[c].screenAttributes[10][2], 0x0F);
    EXPECT_EQ(items[c].screenAttributes[21][40], 0x7F);
    EXPECT_EQ(items[c].screenAttributes[22][40], 0x0F);
}

// The level before the call, modulo 8, picks the obstacles, and the groups add up: 3 shows groups
// 1 and 3, and 7 shows all four. With 8 the remainder is 0 and the field must be bare again, so it
// also has to be cleared of the walls from the case before.
TEST_F(SnakeTest, ObstaclesFollowTheLevelNumberModulo8)
{
    struct Case
    {
        int levelBefore;
        bool g1, g3, g5, g7;   // a cell of groups 1, 3, 5 and 7
    };
    const Case cases[] = {
        {0, false, false, false, false}, {1, true, false, false, false}, {3, true, true, false, false},
        {5, true, true, true, false},    {7, true, true, true, true},    {8, false, false, false, false},
        {15, true, true, true, true},
    };
    for (const Case& k : cases) {
        S().level = k.levelBefore;
        S().foodLeft = 0;
        StartSnakeLevel(c);
        EXPECT_EQ(S().level, k.levelBefore + 1);
        EXPECT_EQ(S().field[5][8] == 1, k.g1) << k.levelBefore;
        EXPECT_EQ(S().field[16][22] == 1, k.g1) << k.levelBefore;
        EXPECT_EQ(S().field[11][4] == 1, k.g3) << k.levelBefore;
        EXPECT_EQ(S().field[4][15] == 1, k.g5) << k.levelBefore;
        EXPECT_EQ(S().field[12][22] == 1, k.g7) << k.levelBefore;
        EXPECT_EQ(S().field[1][8] == 1, k.g7) << k.levelBefore;
    }
}

// The wait starts at 16 ticks and drops by 4 every 8 levels down to 4: level 15 gives 16 - 4 = 12,
// level 24 gives 4, and level 100 stays there.
TEST_F(SnakeTest, MoveTimersShortenEvery8Levels)
{
    const int levels[][2] = {{1, 16}, {7, 16}, {8, 12}, {15, 12}, {16, 8}, {23, 8}, {24, 4}, {100, 4}};
    for (const auto& k : levels) {
        // The snake really moves in every case and may run into something, which would stop the
        // timer for the next one. A timer of 1 makes the very next step a move.
        S().gameOver = 0;
        S().level = k[0];
        S().foodLeft = 5;
        S().moveTimer = 1;
        StepSnakeGame(c);
        EXPECT_EQ(S().moveTimer, k[1]) << k[0];
    }
}

TEST_F(SnakeTest, TheFirstMoveComesAfter64TicksAndWrapsAtTheEdges)
{
    Ticks(c, 63);
    EXPECT_EQ(S().headIndex, 2);
    Ticks(c, 1);
    EXPECT_EQ(S().headIndex, 3);
    EXPECT_EQ(S().body[3].x, 16);
    EXPECT_EQ(S().field[10][16], 3);
    // The old head turns into a body cell when the new one is set.
    EXPECT_EQ(S().field[10][15], 2);

    // Wrapping: right from 30 to 0, down from 21 to 0, left to 30, up to 21.
    struct Case
    {
        int x, y, direction, nx, ny;
    };
    // Directions are 0 right, 1 down, 2 left and 3 up.
    const Case cases[] = {{30, 5, 0, 0, 5}, {5, 21, 1, 5, 0}, {0, 5, 2, 30, 5}, {5, 0, 3, 5, 21}};
    for (const Case& k : cases) {
        // The cells across the edge are border walls, so each of these moves also ends the game.
        // The new position is stored even so, which is what the test reads.
        S().gameOver = 0;
        S().body[S().headIndex] = {k.x, k.y};
        S().direction = k.direction;
        S().moveTimer = 1;
        StepSnakeGame(c);
        EXPECT_EQ(S().body[S().headIndex].x, k.nx);
        EXPECT_EQ(S().body[S().headIndex].y, k.ny);
    }
}

TEST_F(SnakeTest, TurningBackOntoItselfEndsTheGame)
{
    for (int k = 0; k < 3; k++)
        Move();
    EXPECT_EQ(S().gameOver, 0);
    // Only the exact opposite of the current direction is refused.
    ComputerKeyInput(c, KEY_LEFT);   // refused while moving right
    EXPECT_EQ(S().direction, 0);
    ComputerKeyInput(c, KEY_UP);
    // The check looks at the direction last set, not the one last moved in. After up, left is
    // accepted although the snake hasn't moved yet, and its next cell is its own neck.
    ComputerKeyInput(c, KEY_LEFT);   // up then left: back onto the body
    EXPECT_EQ(S().direction, 2);
    Move();
    EXPECT_EQ(S().gameOver, 1);
    EXPECT_EQ(Visible(c, 1), "                           GAME OVER!" + std::string(25, ' '));
    EXPECT_EQ(items[c].screenAttributes[1][30], 0x0F);

    // Arrows are taken, nothing moves.
    const SnakeState before = S();
    ComputerKeyInput(c, KEY_DOWN);
    Ticks(c, 100);
    EXPECT_EQ(S().headIndex, before.headIndex);
    EXPECT_EQ(std::memcmp(S().field, before.field, sizeof before.field), 0);

    ComputerKeyInput(c, 'X' | KEY_CTRL);
    EXPECT_EQ(items[c].program, COMPUTER_SHELL);
    EXPECT_EQ(Transcript(c), (std::vector<std::string>{"C:\\>"}));
}

// The snake forms a closed square: the head at (10, 11) moves up to (10, 10), where the tail still
// is. The hit is tested before the tail moves away, so following closely behind it is fatal.
TEST_F(SnakeTest, MovingIntoTheCellTheTailLeavesEndsTheGame)
{
    std::memset(S().field, 0, sizeof S().field);
    S().body[0] = {10, 10};
    S().body[1] = {11, 10};
    S().body[2] = {11, 11};
    S().body[3] = {10, 11};
    S().tailIndex = 0;
    S().headIndex = 3;
    S().field[10][10] = 2;
    S().field[10][11] = 2;
    S().field[11][11] = 2;
    S().field[11][10] = 3;
    S().direction = 3;
    S().moveTimer = 1;
    S().foodLeft = 1;
    StepSnakeGame(c);
    EXPECT_EQ(S().gameOver, 1);
}

TEST_F(SnakeTest, FoodScoresFiveGrowsThreeAndTheScoreWraps)
{
    // The score wraps at 16 bits: 65535 + 5 = 65540, which leaves 4.
    S().score = 65535;
    S().foodLeft = 2;
    S().field[10][16] = 4;
    S().moveTimer = 1;
    const int tail = S().tailIndex;
    StepSnakeGame(c);
    EXPECT_EQ(S().score, 4);
    EXPECT_EQ(S().foodLeft, 1);
    EXPECT_EQ(S().gameOver, 0);
    // Three entries added behind the tail, one taken by the move.
    EXPECT_EQ(S().tailIndex, (tail - 3 + 1) & 63);
    EXPECT_EQ(((S().headIndex - S().tailIndex) & 63) + 1, 6);
    EXPECT_EQ(Visible(c, 0).substr(0, 22), "  SNAKE    SCORE:00004");

    // The last food: the next level 32 ticks later, score kept.
    S().field[10][17] = 4;
    S().moveTimer = 1;
    StepSnakeGame(c);
    EXPECT_EQ(S().foodLeft, 0);
    // With no food left the same timer counts down to the next level instead of the next move.
    EXPECT_EQ(S().moveTimer, 32);
    Ticks(c, 31);
    EXPECT_EQ(S().level, 1);
    Ticks(c, 1);
    EXPECT_EQ(S().level, 2);
    EXPECT_EQ(S().score, 9);
    EXPECT_EQ(S().moveTimer, 64);
}

TEST_F(SnakeTest, FoodLandsOnlyOnEmptyCellsAndIsCounted)
{
    // Many seeds are tried so that some draws fall on obstacles. Such a draw must neither replace
    // the wall nor be counted, or foodLeft could never reach 0.
    for (uint32_t seed = 1; seed <= 40; seed++) {
        vl_srand(seed);
        S().level = 7;   // every obstacle
        S().foodLeft = 0;
        StartSnakeLevel(c);
        int food = 0;
        for (int y = 0; y < 24; y++)
            for (int x = 0; x < 32; x++)
                food += S().field[y][x] == 4;
        EXPECT_EQ(food, S().foodLeft) << seed;
        EXPECT_LE(food, 8);
        // The obstacles stay whole under the food draws.
        for (int y = 2; y <= 8; y++)
            EXPECT_EQ(S().field[y][8], 1) << seed;
        for (int x = 11; x <= 19; x++)
            EXPECT_EQ(S().field[4][x], 1) << seed;
    }
}

TEST_F(ComputerTest, ThePracticeComputerHasADriveWithSnake)
{
    const int c = MakeComputer(0);
    GivePracticeComputerDrive(c);
    const int fs = items[c].fileSystem;
    ASSERT_GE(fs, 0);
    EXPECT_EQ(fileSystems[fs].capacity, 20000);
    Type(c, "DIR\n");
    // One file and the closing step take 4 ticks each.
    Ticks(c, 8);
    EXPECT_EQ(Visible(c, 5), "SNAKE.EXE");
    // The program also starts when its name is typed with the extension.
    Type(c, "SNAKE.EXE\n");
    EXPECT_EQ(items[c].program, COMPUTER_SNAKE);
    // Indices outside the item table must be ignored.
    GivePracticeComputerDrive(-1);
    GivePracticeComputerDrive(MAX_ITEMS);
}

} // namespace
