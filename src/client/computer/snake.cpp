// SNAKE: the snake moves on a walled field drawn as coloured blocks, eats
// food to score and grow, and clears a level when the food is gone; later
// levels add obstacles and move faster. Every move redraws lines 0..23.

#include <cstdio>
#include <cstring>

#include "computer/computer.h"
#include "foundation/game_random.h"

namespace {

// These values also index ATTRIBUTE_OF_CELL, so their order and that table must change together.
constexpr uint8_t CELL_EMPTY = 0;
constexpr uint8_t CELL_WALL = 1;
constexpr uint8_t CELL_BODY = 2;
constexpr uint8_t CELL_HEAD = 3;
constexpr uint8_t CELL_FOOD = 4;
constexpr int FIELD_LAST_ROW = 21;        // rows 0 and 21 are walls
constexpr int FIELD_LAST_COLUMN = 30;     // columns 0 and 30 are walls
constexpr int START_X = 15;
constexpr int START_Y = 10;
constexpr int START_TICKS = 64;
constexpr int CLEARED_TICKS = 32;
constexpr int FOOD_PER_QUADRANT = 2;
// With the origins below, food falls in columns 1..12 or 17..28 and rows 1..9 or 11..19. The start
// cell (15, 10) lies outside all four areas, so the snake never starts on food.
constexpr int FOOD_SPAN_X = 12;
constexpr int FOOD_SPAN_Y = 9;
constexpr int FOOD_MORE_DRAWS = 512;
constexpr int FOOD_SCORE = 5;
constexpr int GROWTH = 3;
// Keeps the score within the five digits of the title: 65535 + 5 wraps to 4.
constexpr int SCORE_MODULUS = 65536;
constexpr int OBSTACLE_CYCLE = 8;
constexpr int DRAW_COLUMNS = 62;
constexpr uint8_t ATTRIBUTE_TITLE = 0x70;
constexpr uint8_t ATTRIBUTE_OF_CELL[5] = {0x0F, 0x7F, 0x1F, 0x9F, 0x2F};

struct Segment
{
    int group;      // added when level mod 8 is at least this
    int row0, row1; // rows, both ends included
    int col0, col1; // columns, both ends included
};

// The groups add up: at level mod 8 = 3 the groups 1, 2 and 3 stand, five segments in all, and at
// 0 there are none.
const Segment OBSTACLES[] = {
    {1, 2, 8, 8, 8},     {1, 13, 19, 22, 22},
    {2, 2, 8, 22, 22},   {2, 13, 19, 8, 8},
    {3, 11, 11, 1, 8},   {4, 11, 11, 22, 29},
    {5, 4, 4, 11, 19},   {6, 17, 17, 11, 19},
    {7, 12, 12, 22, 22}, {7, 1, 1, 8, 8},
};

const int QUADRANT_ORIGINS[4][2] = {{1, 1}, {17, 1}, {17, 11}, {1, 11}};

SnakeState* State(int item)
{
    return &computerStates[item].program.snake;
}

// Also wraps backwards: -1 becomes SNAKE_BODY - 1, which the growth step relies on. The mask needs
// SNAKE_BODY to be a power of two.
int Wrap64(int i)
{
    return i & (SNAKE_BODY - 1);
}

// Outside the field the caller gets a spare cell, set to wall again on each call. Reads there see
// a wall and writes leave the field untouched.
uint8_t* Cell(SnakeState* s, int x, int y)
{
    static uint8_t outside;
    if (x < 0 || x >= SNAKE_FIELD_COLUMNS || y < 0 || y >= SNAKE_FIELD_ROWS) {
        outside = CELL_WALL;
        return &outside;
    }
    return &s->field[y][x];
}

} // namespace

void StartSnakeLevel(int item)
{
    SnakeState* s = State(item);
    std::memset(s->field, CELL_EMPTY, sizeof s->field);
    for (int x = 0; x <= FIELD_LAST_COLUMN; x++) {
        s->field[0][x] = CELL_WALL;
        s->field[FIELD_LAST_ROW][x] = CELL_WALL;
    }
    for (int y = 0; y <= FIELD_LAST_ROW; y++) {
        s->field[y][0] = CELL_WALL;
        s->field[y][FIELD_LAST_COLUMN] = CELL_WALL;
    }
    // The level is still the old number here and is raised further down, so the first level, shown
    // as 001, uses 0 and has no obstacles. The second modulo keeps the result in 0..7 for a
    // negative level.
    const int n = ((s->level % OBSTACLE_CYCLE) + OBSTACLE_CYCLE) % OBSTACLE_CYCLE;
    for (const Segment& g : OBSTACLES) {
        if (n < g.group)
            continue;
        for (int y = g.row0; y <= g.row1; y++)
            for (int x = g.col0; x <= g.col1; x++)
                s->field[y][x] = CELL_WALL;
    }
    for (const auto& origin : QUADRANT_ORIGINS) {
        for (int k = 0; k < FOOD_PER_QUADRANT; k++) {
            int x = origin[0] + vl_rand() % FOOD_SPAN_X;
            int y = origin[1] + vl_rand() % FOOD_SPAN_Y;
            // The redraws are capped, so a crowded area cannot hang the loop. Food that finds no
            // empty cell is left out, and foodLeft counts only what was placed. The count must be
            // 0 on entry, as it is after a new game or a cleared level.
            for (int redraw = 0; redraw < FOOD_MORE_DRAWS && s->field[y][x] != CELL_EMPTY; redraw++) {
                x = origin[0] + vl_rand() % FOOD_SPAN_X;
                y = origin[1] + vl_rand() % FOOD_SPAN_Y;
            }
            if (s->field[y][x] == CELL_EMPTY) {
                s->field[y][x] = CELL_FOOD;
                s->foodLeft += 1;
            }
        }
    }
    s->headIndex = 0;
    s->tailIndex = 0;
    s->body[0] = {START_X, START_Y};
    // The ring starts with three entries on the same cell, head index 2 and tail index 0. The
    // snake unfolds to its length over the first moves.
    for (int k = 0; k < 2; k++) {
        s->headIndex = Wrap64(s->headIndex + 1);
        s->body[s->headIndex] = {START_X, START_Y};
    }
    s->field[START_Y][START_X] = CELL_HEAD;
    s->direction = 0;
    s->level += 1;
    s->moveTimer = START_TICKS;
    DrawSnakeGame(item);
}

void StartSnakeGame(int item)
{
    Item* it = &items[item];
    it->channel = 0;
    it->topLine = 0;
    // Clears score, level and the game-over mark. StartSnakeLevel resets none of these, which is
    // how the score carries over between levels.
    std::memset(&computerStates[item].program, 0, sizeof computerStates[item].program);
    StartSnakeLevel(item);
}

void SnakeKeyInput(int item, int key)
{
    SnakeState* s = State(item);
    if (key & KEY_CTRL) {
        const int c = key & 0xFF;
        if (c == 'X' || c == 'x') {
            // ComputerKeyInput notices the changed program number and draws the prompt on the
            // cleared screen.
            items[item].program = COMPUTER_SHELL;
            ClearComputerScreen(item);
        }
        return;
    }
    // Directions are 0 right, 1 down, 2 left and 3 up. A key opposite to the direction now set is
    // ignored.
    switch (key & 0xFF) {
    case KEY_RIGHT:
        if (s->direction != 2)
            s->direction = 0;
        break;
    case KEY_DOWN:
        if (s->direction != 3)
            s->direction = 1;
        break;
    case KEY_LEFT:
        if (s->direction != 0)
            s->direction = 2;
        break;
    case KEY_UP:
        if (s->direction != 1)
            s->direction = 3;
        break;
    default:
        break;
    }
}

void StepSnakeGame(int item)
{
    SnakeState* s = State(item);
    if (s->gameOver)
        return;
    s->moveTimer -= 1;
    if (s->moveTimer > 0)
        return;
    // Reached only once the timer has run out, so the cleared field stays visible for
    // CLEARED_TICKS before the next level.
    if (s->foodLeft == 0) {
        StartSnakeLevel(item);
        return;
    }
    // Speed rises every eight levels: levels 1 to 7 move every 16 ticks, level 8 gives 8 / 2 = 4
    // and so 12 ticks, and from level 24 on it stays at 4.
    const int faster = (s->level / 2) & ~3;
    s->moveTimer = 16 - faster < 4 ? 4 : 16 - faster;

    s->headIndex = Wrap64(s->headIndex);
    s->tailIndex = Wrap64(s->tailIndex);
    int x = s->body[s->headIndex].x;
    int y = s->body[s->headIndex].y;
    s->headIndex = Wrap64(s->headIndex + 1);
    switch (s->direction) {
    case 0:
        x = x + 1 >= 31 ? 0 : x + 1;
        break;
    case 1:
        y = y + 1 >= 22 ? 0 : y + 1;
        break;
    case 2:
        x = x - 1 < 0 ? 30 : x - 1;
        break;
    default:
        y = y - 1 < 0 ? 21 : y - 1;
        break;
    }
    s->body[s->headIndex] = {x, y};
    uint8_t* cell = Cell(s, x, y);
    // The food cell is emptied first, or the collision test below would take it for an obstacle.
    // The longer pause for a cleared level replaces the move time set above.
    if (*cell == CELL_FOOD) {
        *cell = CELL_EMPTY;
        s->score = (s->score + FOOD_SCORE) % SCORE_MODULUS;
        s->foodLeft -= 1;
        if (s->foodLeft < 1) {
            s->moveTimer = CLEARED_TICKS;
            s->foodLeft = 0;
        }
        const SnakeCell tail = s->body[s->tailIndex];
        // Puts three copies of the tail position in front of the tail. Each move uses up one
        // entry, so the tail stays in place for three moves, this one included, while the head
        // goes on.
        for (int k = 0; k < GROWTH; k++) {
            s->tailIndex = Wrap64(s->tailIndex - 1);
            s->body[s->tailIndex] = tail;
        }
    }
    if (*cell != CELL_EMPTY)
        s->gameOver = 1;
    const SnakeCell tail = s->body[s->tailIndex];
    *Cell(s, tail.x, tail.y) = CELL_EMPTY;
    s->tailIndex = Wrap64(s->tailIndex + 1);
    // Repaints the body after the tail cell was cleared, which restores that cell while copies of
    // it remain and turns the old head into body. The collision test came before the clearing, so
    // running into the cell the tail is about to leave also ends the game.
    for (int k = s->tailIndex; k != s->headIndex; k = Wrap64(k + 1))
        *Cell(s, s->body[k].x, s->body[k].y) = CELL_BODY;
    *Cell(s, x, y) = CELL_HEAD;
    DrawSnakeGame(item);
}

void DrawSnakeGame(int item)
{
    Item* it = &items[item];
    const SnakeState* s = State(item);
    char text[2 * COMPUTER_COLUMNS];
    std::snprintf(text, sizeof text, "  SNAKE    SCORE:%05d  LEVEL:%03d    Ctrl-X EXIT", s->score, s->level);
    FillScreenLine(item, 0, text, ATTRIBUTE_TITLE, DRAW_COLUMNS);
    for (int line = 1; line < COMPUTER_PROGRAM_LINES; line++) {
        for (int x = 0; x <= FIELD_LAST_COLUMN; x++) {
            const uint8_t v = s->field[line][x];
            // A value beyond the table is drawn as wall, which keeps the index in range.
            const uint8_t attribute = ATTRIBUTE_OF_CELL[v <= CELL_FOOD ? v : CELL_WALL];
            it->screenText[line][2 * x] = ' ';
            it->screenText[line][2 * x + 1] = ' ';
            it->screenAttributes[line][2 * x] = attribute;
            it->screenAttributes[line][2 * x + 1] = attribute;
        }
        it->screenText[line][DRAW_COLUMNS] = 0;
    }
    if (s->gameOver)
        FillScreenLine(item, 1, "                           GAME OVER!", ATTRIBUTE_NORMAL, DRAW_COLUMNS);
    PublishProgramScreen(item);
}
