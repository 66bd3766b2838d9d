// The computer's text screen: the ring of 32 lines, line endings and the
// scrolling window, the boot text, the clearing and filling that programs
// share, and the set-up of the calls
// the items and the rules make into the computer.

#include <cstring>

#include "audio/game_sounds.h"
#include "computer/computer.h"
#include "foundation/clear_table.h"
#include "foundation/debug_console.h"
#include "foundation/invariant.h"
#include "items/computer_calls.h"
#include "net/data_stream.h"
#include "net/snapshot_schedule.h"
#include "sim/data_streams.h"

ComputerState computerStates[MAX_ITEMS];
// Filled from the program's start: nothing has to run first for items to
// boot and step their computers.
ComputerSoundSlots computerSounds = {-1, -1};

void TakeComputerSounds()
{
    computerSounds.floppy = gameSounds.floppy;
    computerSounds.modem = gameSounds.modem;
}

namespace {

const char BOOT_TEXT[] = "STARTING VO-DEV...";
constexpr int BOOT_FIRST_PUBLISHED = 2;

int Ring(int line)
{
    return line & (COMPUTER_LINES - 1);
}

} // namespace

// [SECTION] Screen

bool IsComputer(int item)
{
    return item >= 0 && item < MAX_ITEMS && items[item].inUse && items[item].type == ITEM_COMPUTER;
}

int32_t EndComputerLine(int item)
{
    VL_ASSERT_INDEX(item, MAX_ITEMS);
    Item* it = &items[item];
    const int line = Ring(it->channel);
    // The 64th byte keeps its value: only the 63 character cells are reset.
    std::memset(it->screenAttributes[line], ATTRIBUTE_NORMAL, COMPUTER_LINE_TEXT);
    StreamScreenLine(item, line);
    if (Ring(it->topLine) == Ring(line + 10))
        it->topLine = Ring(it->topLine + 1);
    it->channel = Ring(line + 1);
    itemChangeCounter[item] += 1;
    it->cursor = it->channel * COMPUTER_COLUMNS;
    return it->cursor;
}

void BootComputer(int item)
{
    VL_ASSERT_INDEX(item, MAX_ITEMS);
    Item* it = &items[item];
    ComputerState* s = &computerStates[item];
    std::memset(s, 0, sizeof *s);
    it->currentDrive = DRIVE_C;
    it->officeLink = -1;
    // The creator gives the drive; a computer nobody gave one has none
    // rather than sharing the first record with whoever claimed it.
    it->fileSystem = -1;
    it->program = COMPUTER_SHELL;
    it->channel = 0;
    it->topLine = 0;
    std::memcpy(it->screenText[0], BOOT_TEXT, sizeof BOOT_TEXT);
    EndComputerLine(item);
    EndComputerLine(item);
    ComputerKeyInput(item, 0);
    for (int line = BOOT_FIRST_PUBLISHED; line < COMPUTER_PROGRAM_LINES; line++)
        StreamScreenLine(item, line);
    // Every cell white on black, the never-shown 64th of each line too.
    std::memset(it->screenAttributes, ATTRIBUTE_NORMAL, sizeof it->screenAttributes);
}

void ClearComputerScreen(int item)
{
    VL_ASSERT_INDEX(item, MAX_ITEMS);
    Item* it = &items[item];
    for (int line = 0; line < COMPUTER_PROGRAM_LINES; line++) {
        it->screenText[line][0] = 0;
        std::memset(it->screenAttributes[line], ATTRIBUTE_NORMAL, COMPUTER_LINE_TEXT);
        StreamScreenLine(item, line);
    }
}

void FillScreenLine(int item, int line, const char* text, uint8_t attribute, int width)
{
    VL_ASSERT_INDEX(item, MAX_ITEMS);
    VL_ASSERT_INDEX(line, COMPUTER_LINES);
    if (width > COMPUTER_LINE_TEXT)
        width = COMPUTER_LINE_TEXT;
    if (width < 0)
        width = 0;
    Item* it = &items[item];
    bool ended = false;
    for (int c = 0; c < width; c++) {
        if (!ended && text[c] == 0)
            ended = true;
        it->screenText[line][c] = ended ? ' ' : text[c];
        it->screenAttributes[line][c] = attribute;
    }
    it->screenText[line][width] = 0;
}

void WriteScreenLine(int item, int line, const char* text)
{
    VL_ASSERT_INDEX(item, MAX_ITEMS);
    VL_ASSERT_INDEX(line, COMPUTER_LINES);
    char* out = items[item].screenText[line];
    const size_t n = strnlen(text, COMPUTER_LINE_TEXT);
    std::memcpy(out, text, n);
    out[n] = 0;
}

void PublishProgramScreen(int item)
{
    for (int line = 0; line < COMPUTER_PROGRAM_LINES; line++)
        StreamScreenLine(item, line);
}

// [SECTION] Set-up

void ResetComputerState()
{
    ZDClearTable(computerStates, sizeof computerStates);
    computerSounds = {-1, -1};
    ResetFileSystems();
}

void InstallComputerCalls()
{
    itemsComputerCalls.boot = BootComputer;
    itemsComputerCalls.step = StepComputer;
}
