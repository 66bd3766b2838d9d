// MISSION.EXE: the office computer's view of the day's seven file-trade
// projects. The player requests intel for the corporation and uploads a
// file from drive C:; a file that a project wants closes that project in
// the corporation's favour.

#include <cstdio>
#include <cstring>

#include "computer/computer.h"
#include "rules/corporation.h"
#include "rules/file_trades.h"
#include "sim/game_events.h"
#include "sim/game_state.h"

namespace {

constexpr int CONNECT_TICKS = 256;
constexpr int UPLOAD_TICKS = 255;
constexpr int REDRAW_PERIOD = 16;
constexpr int PHASE_CONNECTING = 0;
constexpr int PHASE_UPLOADING = 1;
constexpr int SCREEN_MENU = 0;
constexpr int SCREEN_PROJECT = 1;
constexpr int SCREEN_UPLOAD = 2;
// Entries below zero and above the projects are commands; 0 to 6 index fileTradeProjects directly,
// so the menu selection doubles as the project number.
constexpr int ENTRY_INTEL = -2;
constexpr int ENTRY_UPLOAD = -1;
constexpr int ENTRY_EXIT = 7;
constexpr int MENU_FIRST_LINE = 3;
constexpr int MENU_LAST_LINE = 12;
constexpr int MENU_ENTRY_OFFSET = 5;       // entry = line - 5
constexpr int MENU_WIDTH = 32;
constexpr int MENU_STATUS_COLUMN = 24;
constexpr int TITLE_WIDTH = 20;
constexpr int STATUS_LINES_SHOWN = 4;
constexpr int STATUS_FIRST_LINE = 4;
constexpr int STATUS_WIDTH = 60;
constexpr int BACK_LINE = 12;
constexpr int BUTTON_WIDTH = 16;
constexpr int UPLOAD_FIRST_LINE = 4;
constexpr int UPLOAD_PAGE = 16;
constexpr int BAR_CELLS = 16;
constexpr int32_t INTEL_REQUESTED = 0;
constexpr int32_t INTEL_REQUESTABLE_BELOW = 9;
constexpr int32_t INTEL_FAXED = 11;
constexpr uint8_t ATTRIBUTE_MENU_SELECTED = 0xE8;
constexpr uint8_t ATTRIBUTE_BUTTON_SELECTED = 0xB8;
constexpr uint8_t ATTRIBUTE_TITLE = 0xF0;

MissionState* State(int item)
{
    return &computerStates[item].program.mission;
}

// The computer's own drive, -1 when it has none.
int OwnFileSystem(int item)
{
    return GetDriveFileSystem(item, DRIVE_C);
}

// The program needs a corporation and a drive C:. The tick and key handlers test this before they
// index corporationPools and fileSystems with the results.
bool Ready(int item)
{
    return IsCorporationIndex(items[item].officeLink) && OwnFileSystem(item) >= 0;
}

void EmptyProgramLines(int item)
{
    for (int line = 0; line < COMPUTER_PROGRAM_LINES; line++)
        items[item].screenText[line][0] = 0;
}

void ExitMission(int item)
{
    items[item].program = COMPUTER_SHELL;
    ClearComputerScreen(item);
}

void RedrawMission(int item)
{
    switch (State(item)->screen) {
    case SCREEN_PROJECT:
        DrawMissionProject(item);
        break;
    case SCREEN_UPLOAD:
        DrawMissionUpload(item);
        break;
    default:
        DrawMissionMenu(item);
        break;
    }
}

// The countdown word carries states as well as numbers: 0 is requested, 1 to 8 can be requested
// and 11 is faxed. Other values, such as 9, 10 or a negative one, read as no intel.
const char* IntelText(int32_t v)
{
    if (v == INTEL_REQUESTED)
        return "INTEL REQUESTED";
    if (v > 0 && v < INTEL_REQUESTABLE_BELOW)
        return "REQUEST INTEL";
    if (v == INTEL_FAXED)
        return "INTEL FAXED";
    return "NO INTEL AVAILABLE";
}

// A project is known once the rules have made it.
bool ProjectKnown(int project)
{
    return fileTradeProjects[project].inUse != 0;
}

// officeLink must be a valid corporation here, since it indexes the pools and the project's desks;
// DrawMissionMenu tests it before calling.
void MenuEntryText(int item, int entry, char* out, int size)
{
    const int corporation = items[item].officeLink;
    if (entry == ENTRY_INTEL) {
        std::snprintf(out, (size_t)size, "%s", IntelText(corporationPools[corporation].words[POOL_INTEL_COUNTDOWN]));
    } else if (entry == ENTRY_UPLOAD) {
        std::snprintf(out, (size_t)size, "UPLOAD FILE");
    } else if (entry == ENTRY_EXIT) {
        std::snprintf(out, (size_t)size, "EXIT");
    } else {
        const FileTradeProject* p = &fileTradeProjects[entry];
        char text[2 * COMPUTER_COLUMNS + PROJECT_TEXT_SIZE];
        if (ProjectKnown(entry))
            std::snprintf(text, sizeof text, "%d. PROJECT %.*s                ", entry + 1,
                          (int)strnlen(p->name, PROJECT_TEXT_SIZE), p->name);
        else
            std::snprintf(text, sizeof text, "%d. UNKNOWN                   ", entry + 1);
        // The padding carries even a short name past column 24, so cutting there makes the status
        // start in the same column on each project row.
        text[MENU_STATUS_COLUMN] = 0;
        const char* status = p->corporations[corporation].status;
        std::snprintf(out, (size_t)size, "%s%.*s", text, (int)strnlen(status, PROJECT_TEXT_SIZE), status);
    }
}

} // namespace

// Puts the program into its connecting state. Clearing the record selects the menu screen and
// directory 0 for uploads; the menu selection must be set afterwards, since 0 would be the first
// project. StepMissionProgram draws the menu once the timer runs out.
void StartMissionProgram(int item)
{
    Item* it = &items[item];
    MissionState* m = State(item);
    it->channel = 0;
    it->topLine = 0;
    std::memset(m, 0, sizeof *m);
    m->menuSelection = ENTRY_UPLOAD;
    EmptyProgramLines(item);
    WriteScreenLine(item, 0, "CONNECTING...");
    for (int line = 0; line < COMPUTER_PROGRAM_LINES; line++)
        std::memset(it->screenAttributes[line], ATTRIBUTE_NORMAL, COMPUTER_LINE_TEXT);
    PublishProgramScreen(item);
    m->busyTimer = CONNECT_TICKS;
    m->phase = PHASE_CONNECTING;
    if (isHost && computerSounds.modem >= 0)
        PostItemSoundEvent(computerSounds.modem, item, 1.0f, 1.0f);
}

// Advances the program by one tick. While busyTimer runs it counts down and, for an upload, moves
// the bar; at zero it opens the menu or settles the upload. When idle it just refreshes the
// screen. A computer that is not Ready keeps its timer where it is.
void StepMissionProgram(int item)
{
    if (!Ready(item))
        return;
    MissionState* m = State(item);
    if (m->busyTimer <= 0) {
        // True when the low four bits of tick and item agree: item 5 redraws on ticks 5, 21 and
        // 37. This spreads the work of several computers and lets changed project data reach an
        // idle screen.
        if ((((uint32_t)gameTick ^ (uint32_t)item) % REDRAW_PERIOD) == 0)
            RedrawMission(item);
        return;
    }
    m->busyTimer -= 1;
    if (m->phase == PHASE_UPLOADING && m->busyTimer % REDRAW_PERIOD == 0)
        DrawMissionUpload(item);
    if (m->busyTimer != 0)
        return;
    if (m->phase == PHASE_CONNECTING) {
        DrawMissionMenu(item);
        return;
    }
    // The menu is the result when no project wants the file; a match below replaces it.
    m->screen = SCREEN_MENU;
    const int fs = OwnFileSystem(item);
    const int selection = m->uploadSelection;
    int file = -1;
    if (selection >= 0 && selection < m->uploadCount && selection < FILE_SYSTEM_MAX_FILES)
        file = m->uploadFiles[selection];
    // The index was taken when the upload list was built, and the file table may have changed
    // during the wait, so it is checked again.
    if (file >= 0 && file < fileSystems[fs].fileCount && file < FILE_SYSTEM_MAX_FILES) {
        const int32_t content = fileSystems[fs].files[file].contentId;
        for (int p = 0; p < MISSION_PROJECTS; p++) {
            // Program files carry content 0, which names no secret file.
            if (!ProjectKnown(p) || content == 0 || fileTradeProjects[p].fileContent != content)
                continue;
            // The loop does not stop at a match, so each project wanting this file is completed
            // and the screen shows the last one. menuSelection has to name it because
            // DrawMissionProject reads its project from there.
            CompleteFileTrade(p, items[item].officeLink);
            m->menuSelection = p;
            m->screen = SCREEN_PROJECT;
            m->projectSelection = 0;
        }
    }
    RedrawMission(item);
}

// Handles one key by changing the state, then redraws the current screen. Keys, Ctrl-X too, are
// ignored while connecting or uploading, so the upload selection cannot move before
// StepMissionProgram uses it.
void MissionKeyInput(int item, int key)
{
    MissionState* m = State(item);
    if (m->busyTimer > 0)
        return;
    if (!Ready(item)) {
        ExitMission(item);
        return;
    }
    if (key & KEY_CTRL) {
        const int c = key & 0xFF;
        if (c == 'X' || c == 'x')
            ExitMission(item);
        return;
    }
    const int code = key & 0xFF;
    if (m->screen == SCREEN_MENU) {
        if (code == KEY_DOWN && m->menuSelection < ENTRY_EXIT)
            m->menuSelection++;
        else if (code == KEY_UP && m->menuSelection > ENTRY_INTEL)
            m->menuSelection--;
        else if (code == KEY_ENTER) {
            const int s = m->menuSelection;
            if (s >= 0 && s < MISSION_PROJECTS) {
                m->screen = SCREEN_PROJECT;
                m->projectSelection = 0;
            } else if (s == ENTRY_UPLOAD) {
                const FileSystem* fs = &fileSystems[OwnFileSystem(item)];
                const int files = fs->fileCount < FILE_SYSTEM_MAX_FILES ? fs->fileCount : FILE_SYSTEM_MAX_FILES;
                m->uploadCount = 0;
                // Collects the file indices of one directory; uploadSelection then counts in this
                // list, not in the file table.
                for (int f = 0; f < files; f++)
                    if (fs->files[f].directory == m->uploadDirectory)
                        m->uploadFiles[m->uploadCount++] = f;
                m->screen = SCREEN_UPLOAD;
                m->uploadSelection = 0;
            } else if (s == ENTRY_EXIT) {
                ExitMission(item);
                return;
            } else if (s == ENTRY_INTEL) {
                int32_t* intel = &corporationPools[items[item].officeLink].words[POOL_INTEL_COUNTDOWN];
                // Values 1 to 8 become 0; 9 and above stay, so faxed intel is not requested again.
                if (*intel < INTEL_REQUESTABLE_BELOW)
                    *intel = INTEL_REQUESTED;
            }
        }
    } else if (m->screen == SCREEN_PROJECT) {
        // BACK, selection 0, is the one entry, so the arrows do not move.
        if (code == KEY_UP && m->projectSelection > 0)
            m->projectSelection--;
        else if (code == KEY_DOWN && m->projectSelection < 0)
            m->projectSelection++;
        else if (code == KEY_ENTER && m->projectSelection == 0)
            m->screen = SCREEN_MENU;
    } else {
        // The selection runs from 0 to uploadCount, which stands for CANCEL: three files give 0,
        // 1, 2 and CANCEL at 3, an empty directory CANCEL at 0.
        if (code == KEY_UP && m->uploadSelection > 0)
            m->uploadSelection--;
        else if (code == KEY_DOWN && m->uploadSelection < m->uploadCount)
            m->uploadSelection++;
        else if (code == KEY_ENTER) {
            if (m->uploadSelection < m->uploadCount) {
                // This just starts the wait; StepMissionProgram matches the file against the
                // projects when it ends.
                m->phase = PHASE_UPLOADING;
                m->busyTimer = UPLOAD_TICKS;
            } else {
                m->screen = SCREEN_MENU;
            }
        } else if (code == KEY_BACKSPACE) {
            m->screen = SCREEN_MENU;
        }
    }
    RedrawMission(item);
}

void DrawMissionMenu(int item)
{
    MissionState* m = State(item);
    if (!IsCorporationIndex(items[item].officeLink)) {
        m->screen = SCREEN_MENU;
        return;
    }
    EmptyProgramLines(item);
    FillScreenLine(item, 1, "MISSION SELECT  ", ATTRIBUTE_NORMAL, 16);
    for (int line = MENU_FIRST_LINE; line <= MENU_LAST_LINE; line++) {
        // Rows 3 and 4 give -2 and -1, intel and upload; rows 5 to 11 give projects 0 to 6, and
        // row 12 gives 7, exit.
        const int entry = line - MENU_ENTRY_OFFSET;
        char text[4 * COMPUTER_COLUMNS];
        MenuEntryText(item, entry, text, sizeof text);
        FillScreenLine(item, line, text, entry == m->menuSelection ? ATTRIBUTE_MENU_SELECTED : ATTRIBUTE_NORMAL,
                       MENU_WIDTH);
    }
    PublishProgramScreen(item);
}

// Shows the project in menuSelection as this corporation's desk sees it, with up to four status
// lines. An invalid selection or corporation turns the state back to the menu, which the next
// redraw shows.
void DrawMissionProject(int item)
{
    MissionState* m = State(item);
    const int corporation = items[item].officeLink;
    const int p = m->menuSelection;
    if (!IsCorporationIndex(corporation) || p < 0 || p >= MISSION_PROJECTS) {
        m->screen = SCREEN_MENU;
        return;
    }
    const FileTradeProject* project = &fileTradeProjects[p];
    const ProjectDesk* desk = &project->corporations[corporation];
    EmptyProgramLines(item);
    char text[2 * COMPUTER_COLUMNS];
    if (ProjectKnown(p))
        std::snprintf(text, sizeof text, "PROJECT %.*s", (int)strnlen(project->name, PROJECT_TEXT_SIZE), project->name);
    else
        std::snprintf(text, sizeof text, "UNKNOWN                     ");
    FillScreenLine(item, 0, text, ATTRIBUTE_NORMAL, TITLE_WIDTH);
    FillScreenLine(item, 3, "STATUS", ATTRIBUTE_NORMAL, TITLE_WIDTH);
    for (int k = 0; k < STATUS_LINES_SHOWN; k++) {
        if (k < desk->lineCount && k < PROJECT_LINES) {
            char status[COMPUTER_COLUMNS];
            std::snprintf(status, sizeof status, "%.*s", (int)strnlen(desk->lines[k], PROJECT_LINE_SIZE),
                          desk->lines[k]);
            FillScreenLine(item, STATUS_FIRST_LINE + k, status, ATTRIBUTE_NORMAL, STATUS_WIDTH);
        }
    }
    FillScreenLine(item, BACK_LINE, "BACK", m->projectSelection == 0 ? ATTRIBUTE_BUTTON_SELECTED : ATTRIBUTE_NORMAL,
                   BUTTON_WIDTH);
    PublishProgramScreen(item);
}

// Shows the file list when busyTimer is idle and the progress bar while it runs, so the same call
// serves the key handler and the tick.
void DrawMissionUpload(int item)
{
    const MissionState* m = State(item);
    EmptyProgramLines(item);
    if (m->busyTimer <= 0) {
        FillScreenLine(item, 0, "UPLOAD FILE", ATTRIBUTE_TITLE, TITLE_WIDTH);
        const int fs = OwnFileSystem(item);
        // Rounds down to a page of 16: selection 18 gives 16, so the rows hold entries 16 to 31,
        // and those past CANCEL stay empty.
        const int first = m->uploadSelection - m->uploadSelection % UPLOAD_PAGE;
        for (int k = 0; k < UPLOAD_PAGE; k++) {
            const int e = first + k;
            char text[COMPUTER_COLUMNS];
            if (e < m->uploadCount && fs >= 0) {
                const int f = m->uploadFiles[e];
                if (f < 0 || f >= FILE_SYSTEM_MAX_FILES)
                    continue;
                std::snprintf(text, sizeof text, " %.*s", (int)strnlen(fileSystems[fs].files[f].name, COMPUTER_FILE_NAME_SIZE),
                              fileSystems[fs].files[f].name);
            } else if (e == m->uploadCount) {
                std::snprintf(text, sizeof text, " CANCEL");
            } else {
                continue;
            }
            FillScreenLine(item, UPLOAD_FIRST_LINE + k, text,
                           e == m->uploadSelection ? ATTRIBUTE_BUTTON_SELECTED : ATTRIBUTE_NORMAL, BUTTON_WIDTH);
        }
    } else {
        FillScreenLine(item, 0, "UPLOADING", ATTRIBUTE_TITLE, BUTTON_WIDTH);
        char bar[BAR_CELLS + 1];
        // With the timer at 255 this is 0, at 128 it is 7 and at 1 it is 15. The test below
        // includes that cell, so one cell is lit from the start and all 16 by the end.
        const int filled = (UPLOAD_TICKS - m->busyTimer) / 16;
        for (int c = 0; c < BAR_CELLS; c++)
            bar[c] = c <= filled ? CURSOR_BLOCK : ' ';
        bar[BAR_CELLS] = 0;
        FillScreenLine(item, 1, bar, ATTRIBUTE_TITLE, BAR_CELLS);
    }
    PublishProgramScreen(item);
}
