// The in-game computer: a 32-line text screen with attribute bytes kept in
// the computer's Item record, a DOS-like shell over the computer's drives
// (C: its own file system, A: the disk inserted into it), and three
// programs (the DECRYPTER, MISSION.EXE and SNAKE). Only the game server runs
// computers; every changed screen line is published as a data stream record
// so that clients hold the same screen and only draw it.
//
// Where the state lives. The Item record holds what clients and the
// renderer read: screenText, screenAttributes, topLine, cursor,
// screenUpToDate, fileSystem, currentDrive, program, and for a computer
// Item.channel is the ring line being written and Item.officeLink the
// office corporation (-1 none). The DECRYPTER's cipher, letter counts,
// guesses and auto timer use Item.decrypterKey, decrypterUsed,
// decrypterGuess and hintTimer. Everything only the server's shell needs
// sits in computerStates[item], cleared when the computer boots.
//
// Sections: [SECTION] Screen, [SECTION] Drives, [SECTION] Shell,
// [SECTION] Programs, [SECTION] Documents, [SECTION] Set-up.
#pragma once

#include <cstdint>

#include "computer/file_system.h"
#include "items/item.h"
#include "items/item_documents.h"
#include "sim/data_streams.h"

constexpr int COMPUTER_LINES = ITEM_SCREEN_LINES;         // the ring of lines
constexpr int COMPUTER_COLUMNS = ITEM_SCREEN_COLUMNS;     // bytes per line, terminator included
constexpr int COMPUTER_LINE_TEXT = 63;                    // characters a line holds
constexpr int COMPUTER_VISIBLE_LINES = 23;
constexpr int COMPUTER_PROGRAM_LINES = 24;                // programs draw lines 0..23
constexpr int COMPUTER_COMMAND_MAX = 62;                  // typed characters kept
constexpr int COMPUTER_KEY_QUEUE = 64;
constexpr int DRIVE_PATH_MAX_DEPTH = 8;
constexpr int DRIVE_PATH_SLOTS = 17;
constexpr int COMPUTER_DRIVES = 3;                        // A:, B: (never used), C:
constexpr int DRIVE_A = 0;
constexpr int DRIVE_C = 2;
constexpr int DISK_CAPACITY_LIMIT = 400;                  // below it a drive takes 3 files
constexpr int DISK_MAX_FILES = 3;
constexpr uint8_t ATTRIBUTE_NORMAL = 0x0F;
constexpr char CURSOR_BLOCK = 127;                        // block glyph (cursor, progress bar)
constexpr int DOCUMENT_TEXT_BYTES = ITEM_DOCUMENT_BYTES;
constexpr int DOCUMENT_CHUNK = ITEM_DOCUMENT_CHUNK;

// Item.program values.
constexpr int32_t COMPUTER_SHELL = 0;
constexpr int32_t COMPUTER_DECRYPTER = 1;
constexpr int32_t COMPUTER_MISSION = 2;
constexpr int32_t COMPUTER_SNAKE = 3;

// ComputerState.commandKind values.
constexpr int32_t SHELL_COPY = 0;
constexpr int32_t SHELL_DIR = 1;

// Key codes a computer receives.
constexpr int KEY_BACKSPACE = 8;
constexpr int KEY_ENTER = 10;
constexpr int KEY_UP = 16;
constexpr int KEY_DOWN = 17;
constexpr int KEY_LEFT = 18;
constexpr int KEY_RIGHT = 19;
constexpr int KEY_CTRL = 0x100;

// The current directory of one drive: element 0 is the root, elements
// 1..depth the directories down to the current one.
struct DrivePath
{
    int32_t depth;
    int32_t elements[DRIVE_PATH_SLOTS];
};

constexpr int DECRYPTER_TEXT_LINES = 8;
constexpr int DECRYPTER_TEXT_CHARACTERS = 256;

struct DecrypterState
{
    char lines[DECRYPTER_TEXT_LINES][COMPUTER_COLUMNS];   // plain text, upper-cased and wrapped
    int32_t contentId;                                   // the FileContent being decrypted
    int32_t selectedLetter;                              // cipher letter 0..25, -1 none
};

constexpr int MISSION_PROJECTS = 7;

struct MissionState
{
    int32_t phase;             // what busyTimer counts: 0 connecting, 1 uploading
    int32_t busyTimer;         // above 0 every key is ignored
    int32_t screen;            // 0 main menu, 1 project, 2 upload list
    int32_t menuSelection;     // -2 intel, -1 upload, 0..6 project, 7 exit
    int32_t projectSelection;  // 0 = BACK
    int32_t uploadSelection;   // uploadCount = CANCEL
    int32_t uploadDirectory;
    int32_t uploadCount;
    int32_t uploadFiles[FILE_SYSTEM_MAX_FILES];
};

constexpr int SNAKE_BODY = 64;
constexpr int SNAKE_FIELD_ROWS = 24;
constexpr int SNAKE_FIELD_COLUMNS = 32;

struct SnakeCell
{
    int32_t x;
    int32_t y;
};

struct SnakeState
{
    int32_t score;             // modulo 65536
    int32_t foodLeft;
    int32_t level;             // 1 for the first
    int32_t moveTimer;
    int32_t gameOver;
    int32_t direction;         // 0 right, 1 down, 2 left, 3 up
    int32_t headIndex;
    int32_t tailIndex;
    SnakeCell body[SNAKE_BODY];
    uint8_t field[SNAKE_FIELD_ROWS][SNAKE_FIELD_COLUMNS];   // 0 empty 1 wall 2 body 3 head 4 food
};

// The shell's own state of one computer (server only).
struct ComputerState
{
    char promptText[COMPUTER_COLUMNS];
    char commandLine[COMPUTER_COLUMNS];      // at most 62 characters
    DrivePath drivePaths[COMPUTER_DRIVES];
    int32_t commandKind;                     // SHELL_COPY or SHELL_DIR
    int32_t commandTimer;                    // above 0 the shell is busy
    int32_t commandDrive;
    int32_t commandDirectory;
    int32_t listDirectory;                   // next directory DIR examines
    int32_t listFile;                        // next file DIR examines
    char copyName[32];
    int32_t copyContent;
    int32_t keyCount;                        // 0..64
    int32_t keyQueue[COMPUTER_KEY_QUEUE];
    union {
        DecrypterState decrypter;
        MissionState mission;
        SnakeState snake;
    } program;                               // the running program's state
};

extern ComputerState computerStates[MAX_ITEMS];

// Sound slots of the disk drive and the modem, filled by the sound loader;
// -1 plays nothing.
struct ComputerSoundSlots
{
    int32_t floppy;
    int32_t modem;
};
extern ComputerSoundSlots computerSounds;
// Takes the disk-drive and modem slots from the loaded sound set.
void TakeComputerSounds();

// [SECTION] Screen

// True for an item in use of type ITEM_COMPUTER.
bool IsComputer(int item);
// Finishes the current line and moves to the next; returns the new cursor.
int32_t EndComputerLine(int item);
// The boot text of a new computer (the record freshly cleared).
void BootComputer(int item);
// Empties lines 0..23 (attributes 0x0F) and publishes each.
void ClearComputerScreen(int item);
// Writes width cells of a line: the text, then spaces, each with the
// attribute; the terminator goes at column width (at most 63).
void FillScreenLine(int item, int line, const char* text, uint8_t attribute, int width);
// Copies text (cut at 63) into a line and terminates it; attributes kept.
void WriteScreenLine(int item, int line, const char* text);
// Publishes lines 0..23.
void PublishProgramScreen(int item);

// [SECTION] Drives

// Adds a file record; its index, -1 when the table is full or the record invalid.
int AddComputerFile(int fileSystem, int directory, const char* name, int32_t contentId);
// The first directory 1..count-1 under parent with this name; -1 none.
int FindComputerDirectory(int fileSystem, int parent, const char* name);
// The first file in directory with this name; -1 none.
int FindComputerFile(int fileSystem, int directory, const char* name);
// The last file in directory with this name (COPY and DECRYPT take it); -1 none.
int FindLastComputerFile(int fileSystem, int directory, const char* name);
// A drive's file system: C: the computer's, A: its first child's; -1 none
// (also for a record out of range or not in use).
int GetDriveFileSystem(int item, int drive);
// Points the drive's path at the directory; nothing without a file system.
void SetDrivePath(int item, int drive, int directory);
// "C:\DIR\SUB" into out (at most 63 characters and the terminator).
void FormatDrivePath(int item, int drive, char* out, int size);
// The drive's current directory (its path's last element).
int CurrentDirectory(int item, int drive);
// Parses drive and path from *position: 1 a directory, 0 stopped at a name
// that is no directory (position at that name), -1 malformed or not ready.
int ParseDrivePath(int item, int* drive, int* directory, const char* line, int* position);

// [SECTION] Shell

// One key for a computer (the rules pass the keys typed into a held one).
void ComputerKeyInput(int item, int key);
// Parses and starts the command line.
void RunShellCommand(int item);
// Per-tick step of a running COPY or DIR.
void StepComputerCommand(int item);
// Per-tick step of a computer: the shell command, then the running program.
void StepComputer(int item);
// Token readers over a command line (a word and a drive stop at column 62, a
// file name at column 61); true when the text is non-empty.
bool ReadWordToken(const char* line, int* position, char* out, int size);
bool ReadFileNameToken(const char* line, int* position, char* out, int size);
bool ReadDriveToken(const char* line, int* position, char* out, int size);

// [SECTION] Programs

void StartDecrypter(int item);                       // builds the puzzle and draws it
void DecrypterKeyInput(int item, int key);           // one key (Ctrl 0x100)
void StepAutoDecrypt(int item);                      // the auto timer, each tick
void DrawDecrypterText(int item);                    // cipher and guess lines and the table
void DrawDecrypterLine(int item, int screenLine, const char* text, int guessForm);  // one text line
void DrawDecrypterLetterTable(int item);             // lines 17..21
float ScoreDecrypterGuesses(int item);               // the solved fraction
void PrintComputerScreen(int documentItem, int computer);  // the 23 visible lines as a document
// Ctrl-P: a memo with the screen; the memo item, or -1 when refused or failed.
int PrintDecrypterScreen(int item);

void StartMissionProgram(int item);                  // the CONNECTING screen
void MissionKeyInput(int item, int key);             // one key
void StepMissionProgram(int item);                   // each tick
void DrawMissionMenu(int item);
void DrawMissionProject(int item);
void DrawMissionUpload(int item);

void StartSnakeLevel(int item);                      // the next level, drawn
void StartSnakeGame(int item);                       // lines and state cleared, then the first level
void SnakeKeyInput(int item, int key);               // arrows and Ctrl-X
void StepSnakeGame(int item);                        // each tick
void DrawSnakeGame(int item);                        // lines 0..23, published

// [SECTION] Set-up

// Clears the computer tables and the file systems.
void ResetComputerState();
// Every entry of itemsComputerCalls at its real function (the program's
// start-up calls it).
void InstallComputerCalls();
