// The shell: the key entry point of a computer (a running program first,
// otherwise the command line with its prompt), the commands (drive
// changes, CD, DIR, COPY, MISSION, DECRYPT, SNAKE), the per-tick steps of
// COPY and DIR with the keys typed meanwhile, and the per-tick dispatch.

#include <cstdio>
#include <cstring>

#include "computer/computer.h"
#include "foundation/debug_console.h"
#include "rules/file_contents.h"
#include "sim/game_events.h"

namespace {

// The file is stored when this countdown ends, not when it starts, so a COPY holds the shell for
// 256 steps and can still fail on the last one.
constexpr int COPY_TICKS = 256;
constexpr int DIR_TICKS = 4;
constexpr int DIR_NAME_COLUMNS = 11;

const char MSG_DRIVE_NOT_READY[] = "DRIVE NOT READY";
const char MSG_INVALID_DIRECTORY[] = "INVALID DIRECTORY";
const char MSG_PATH_NOT_FOUND[] = "THE SYSTEM CANNOT FIND THE PATH SPECIFIED";
const char MSG_FILE_NOT_FOUND[] = "THE SYSTEM CANNOT FIND THE FILE SPECIFIED";
const char MSG_FILE_EXISTS[] = "FILE ALREADY EXISTS";
const char MSG_DISK_FULL[] = "INSUFFICIENT DISK SPACE";
const char MSG_BAD_COMMAND[] = "BAD COMMAND OR FILE NAME";
const char MSG_WRONG_TYPE[] = "INCORRECT FILE TYPE";
const char MSG_DECRYPT_USAGE[] = "USAGE: DECRYPT \"filename\"";
const char MSG_COPIED[] = "  1 FILE(S) COPIED.";
const char MSG_DISK_ERROR[] = "DISK ERROR";

bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsLetterOrDigit(char c)
{
    return IsLetter(c) || IsDigit(c);
}

// The mask keeps the result within 0..COMPUTER_LINES - 1 whatever the channel holds, so it can
// index screenText directly. It reaches every line only while COMPUTER_LINES is a power of two.
int CurrentLine(int item)
{
    return items[item].channel & (COMPUTER_LINES - 1);
}

void EmptyCurrentLine(int item)
{
    items[item].screenText[CurrentLine(item)][0] = 0;
}

// One line of shell output: written into the current line, then ended.
void Message(int item, const char* text)
{
    WriteScreenLine(item, CurrentLine(item), text);
    EndComputerLine(item);
}

// A positive commandTimer is the one mark of a running COPY or DIR. While it holds,
// ComputerKeyInput queues keys instead of typing them and draws no prompt.
bool ShellBusy(int item)
{
    return computerStates[item].commandTimer > 0;
}

// A drive that would take no more files: a full file table, or a small
// (disk) capacity that already holds three.
bool DriveFull(int fileSystem)
{
    const FileSystem* fs = &fileSystems[fileSystem];
    if (fs->fileCount >= FILE_SYSTEM_MAX_FILES)
        return true;
    return fs->capacity < DISK_CAPACITY_LIMIT && fs->fileCount >= DISK_MAX_FILES;
}

// Rebuilds the whole input line from the drive path and the command typed so far, so the caller
// only has to change commandLine first. Typing, deleting and returning from a program all end
// here.
void DrawPrompt(int item)
{
    Item* it = &items[item];
    ComputerState* s = &computerStates[item];
    char path[COMPUTER_COLUMNS];
    FormatDrivePath(item, it->currentDrive, path, sizeof path);
    // A path that fills the line loses its tail to the ">".
    std::snprintf(s->promptText, sizeof s->promptText, "%.*s>", (int)sizeof s->promptText - 2, path);
    const int line = CurrentLine(item);
    char text[2 * COMPUTER_COLUMNS];
    std::snprintf(text, sizeof text, "%s%s", s->promptText, s->commandLine);
    // The buffer has room for a long prompt plus a long command; the cut brings the joined text
    // down to what one line may show. The command itself stays whole in commandLine even when its
    // end is not visible.
    text[COMPUTER_COMMAND_MAX] = 0;
    WriteScreenLine(item, line, text);
    it->cursor = line * COMPUTER_COLUMNS + (int)std::strlen(it->screenText[line]);
    std::memset(it->screenAttributes[line], ATTRIBUTE_NORMAL, COMPUTER_LINE_TEXT);
    StreamScreenLine(item, line);
    it->screenUpToDate = 0;
}

// Types the keys that were queued while a command ran, through the same entry point as live keys.
// They reach the command line only if commandTimer is 0 by then; a busy shell would queue them
// again.
void ReplayKeys(int item)
{
    ComputerState* s = &computerStates[item];
    // With nothing queued the prompt must still come back. The command line is empty at this
    // point, so a backspace deletes nothing and only makes ComputerKeyInput draw the prompt.
    if (s->keyCount <= 0) {
        ComputerKeyInput(item, KEY_BACKSPACE);
        return;
    }
    // The loop reads a copy, so whatever a replayed key does to the queue in the state cannot
    // change the keys still to come.
    int queue[COMPUTER_KEY_QUEUE];
    std::memcpy(queue, s->keyQueue, sizeof queue);
    // The live count bounds the loop: an Enter that starts COPY or DIR sets
    // it to 0, and the keys after it are dropped.
    for (int k = 0; k < s->keyCount && k < COMPUTER_KEY_QUEUE; k++)
        ComputerKeyInput(item, queue[k]);
    s->keyCount = 0;
}

// One entry of a running DIR (or its end).
void StepDirectoryListing(int item)
{
    // Each call prints at most one entry: first the subdirectories of the listed directory, then
    // its files. listDirectory and listFile remember where the next call resumes, and the timer is
    // armed again after each entry, which keeps the shell busy until nothing is left.
    ComputerState* s = &computerStates[item];
    const int f = GetDriveFileSystem(item, s->commandDrive);
    bool finished = false;
    if (f < 0) {
        Message(item, MSG_DISK_ERROR);
        finished = true;
    } else {
        const FileSystem* fs = &fileSystems[f];
        // Both counts are capped at the table sizes, so a count that is too large cannot lead the
        // searches past the arrays.
        const int directories = fs->directoryCount < FILE_SYSTEM_MAX_DIRECTORIES ? fs->directoryCount
                                                                                 : FILE_SYSTEM_MAX_DIRECTORIES;
        const int files = fs->fileCount < FILE_SYSTEM_MAX_FILES ? fs->fileCount : FILE_SYSTEM_MAX_FILES;
        // The search starts at 1 at the lowest, so directory entry 0 is never listed.
        int d = s->listDirectory < 1 ? 1 : s->listDirectory;
        while (d < directories && fs->directories[d].parent != s->commandDirectory)
            d++;
        int k = s->listFile < 0 ? 0 : s->listFile;
        if (d < directories) {
            char name[COMPUTER_DIRECTORY_NAME_SIZE + 1];
            // The name is copied by its full field size and terminated in the extra byte, so a
            // name that fills the field without a terminator still prints correctly.
            std::memcpy(name, fs->directories[d].name, COMPUTER_DIRECTORY_NAME_SIZE);
            name[COMPUTER_DIRECTORY_NAME_SIZE] = 0;
            char text[64];
            std::snprintf(text, sizeof text, "%s            ", name);
            // Padding and then cutting lines up the column: "GAMES" becomes 5 letters and 6
            // spaces, and "<DIR>" starts at column 11. A name longer than 11 characters loses its
            // tail.
            text[DIR_NAME_COLUMNS] = 0;
            std::strcat(text, "<DIR>");
            Message(item, text);
            EmptyCurrentLine(item);
            s->listDirectory = d + 1;
            s->commandTimer = DIR_TICKS;
            return;
        }
        // Stores the position past the last directory, so later calls go straight on to the files.
        s->listDirectory = d;
        while (k < files && fs->files[k].directory != s->commandDirectory)
            k++;
        if (k < files) {
            char name[COMPUTER_FILE_NAME_SIZE + 1];
            std::memcpy(name, fs->files[k].name, COMPUTER_FILE_NAME_SIZE);
            name[COMPUTER_FILE_NAME_SIZE] = 0;
            Message(item, name);
            EmptyCurrentLine(item);
            s->listFile = k + 1;
            s->commandTimer = DIR_TICKS;
            return;
        }
        finished = true;
    }
    if (finished) {
        EndComputerLine(item);
        EmptyCurrentLine(item);
        // The command line has to be empty before the replay, or the queued keys would be added to
        // old text.
        s->commandLine[0] = 0;
        ReplayKeys(item);
    }
}

// Arms the copy and records all that its end needs: target drive, directory, name and content.
// StepComputerCommand adds the file when the timer reaches 0.
void StartCopy(int item, int sourceFileSystem, int sourceFile, const char* name, int drive, int directory)
{
    ComputerState* s = &computerStates[item];
    s->commandKind = SHELL_COPY;
    s->commandTimer = COPY_TICKS;
    s->keyCount = 0;
    s->commandDrive = drive;
    s->commandDirectory = directory;
    std::snprintf(s->copyName, sizeof s->copyName, "%.*s", (int)sizeof s->copyName - 1, name);
    // The content number is taken now, so the end of the copy does not look at the source drive
    // again.
    s->copyContent = fileSystems[sourceFileSystem].files[sourceFile].contentId;
    EmptyCurrentLine(item);
    items[item].cursor = CurrentLine(item) * COMPUTER_COLUMNS;
    if (computerSounds.floppy >= 0)
        PostItemSoundEvent(computerSounds.floppy, item, 1.0f, 1.0f);
}

// Reads the line in the order source path, file name, target path, with p carrying the position
// from one reader to the next. Each check prints its message and returns, so StartCopy is reached
// only with a source that exists and a target that has room and no file of that name.
void RunCopy(int item, int position)
{
    const Item* it = &items[item];
    const char* line = computerStates[item].commandLine;
    // The current drive and directory go in as starting values, and ParseDrivePath may replace
    // them. The result 0 is wanted where a file name must follow, as here and in DECRYPT; 1 is
    // wanted where the path ends the argument, as in CD and the copy target.
    int drive = it->currentDrive;
    int directory = CurrentDirectory(item, drive);
    int p = position;
    if (ParseDrivePath(item, &drive, &directory, line, &p) != 0) {
        Message(item, MSG_PATH_NOT_FOUND);
        Message(item, MSG_FILE_NOT_FOUND);
        return;
    }
    char name[COMPUTER_COLUMNS];
    const int source = GetDriveFileSystem(item, drive);
    if (!ReadFileNameToken(line, &p, name, sizeof name)) {
        Message(item, MSG_FILE_NOT_FOUND);
        return;
    }
    const int file = FindLastComputerFile(source, directory, name);
    if (file < 0) {
        Message(item, MSG_FILE_NOT_FOUND);
        return;
    }
    // The target starts again from the current drive and directory, not from where the source path
    // led.
    int targetDrive = it->currentDrive;
    int targetDirectory = CurrentDirectory(item, targetDrive);
    if (ParseDrivePath(item, &targetDrive, &targetDirectory, line, &p) != 1) {
        Message(item, MSG_PATH_NOT_FOUND);
        return;
    }
    const int target = GetDriveFileSystem(item, targetDrive);
    // The copy keeps the name of its source, so copying a file into its own directory ends here.
    if (FindComputerFile(target, targetDirectory, name) >= 0) {
        Message(item, MSG_FILE_EXISTS);
        return;
    }
    // An early answer for the user; the same test runs again when the copy ends.
    if (DriveFull(target)) {
        Message(item, MSG_DISK_FULL);
        return;
    }
    StartCopy(item, source, file, name, targetDrive, targetDirectory);
}

void RunDecrypt(int item, int position)
{
    Item* it = &items[item];
    const char* line = computerStates[item].commandLine;
    int drive = it->currentDrive;
    int directory = CurrentDirectory(item, drive);
    int p = position;
    if (ParseDrivePath(item, &drive, &directory, line, &p) != 0) {
        Message(item, MSG_DECRYPT_USAGE);
        return;
    }
    char name[COMPUTER_COLUMNS];
    const int fs = GetDriveFileSystem(item, drive);
    // A missing name and an unknown file both give -1 and lead to the usage line.
    const int file = ReadFileNameToken(line, &p, name, sizeof name) ? FindLastComputerFile(fs, directory, name) : -1;
    if (file < 0) {
        Message(item, MSG_DECRYPT_USAGE);
        return;
    }
    const int32_t content = fileSystems[fs].files[file].contentId;
    // The range test must come first, because content is then used as an index into fileContents.
    if (content < 0 || content >= FILE_CONTENTS || !fileContents[content].coded) {
        Message(item, MSG_WRONG_TYPE);
        return;
    }
    it->program = COMPUTER_DECRYPTER;
    it->cursor = -1;
    // StartDecrypter receives only the item, so the content number has to be in the state before
    // the call.
    computerStates[item].program.decrypter.contentId = content;
    StartDecrypter(item);
}

void RunDriveChange(int item, const char* word, int position)
{
    // Only a colon that ends the line changes the drive ("A:"); a letter or
    // digit after the word (an empty token) or more text does nothing.
    char token[3];
    int p = position;
    ReadDriveToken(computerStates[item].commandLine, &p, token, sizeof token);
    if (std::strcmp(token, ":") != 0)
        return;
    // The word has at most one character here. "B:" gives drive 1, while "D:", "b:" and a lone ":"
    // give -1 and the not-ready message.
    const int drive = word[0] >= 'A' && word[0] <= 'C' && word[1] == 0 ? word[0] - 'A' : -1;
    if (drive >= 0 && GetDriveFileSystem(item, drive) >= 0)
        items[item].currentDrive = drive;
    else
        Message(item, MSG_DRIVE_NOT_READY);
}

} // namespace

// [SECTION] Token readers

bool ReadWordToken(const char* line, int* position, char* out, int size)
{
    // Skips everything up to the first letter or digit and stops after the last one in a row.
    // "CD\X" gives "CD" and leaves the position on the backslash for the path parser.
    int p = *position;
    while (p < COMPUTER_COMMAND_MAX && line[p] != 0 && !IsLetterOrDigit(line[p]))
        p++;
    int n = 0;
    while (p < COMPUTER_COMMAND_MAX && IsLetterOrDigit(line[p])) {
        // A word too long for the buffer is cut, but the position still moves past all of it, so
        // the rest is not read as another token.
        if (n < size - 1)
            out[n++] = line[p];
        p++;
    }
    out[n] = 0;
    *position = p;
    return n > 0;
}

// A file name ends one column earlier than a word: the last column of the
// command line is never part of a name. A skip that reaches that column
// finds no name.
bool ReadFileNameToken(const char* line, int* position, char* out, int size)
{
    constexpr int LAST = COMPUTER_COMMAND_MAX - 1;
    int p = *position;
    while (p < LAST && line[p] != 0 && !IsLetterOrDigit(line[p]))
        p++;
    if (p >= LAST && line[p] != 0 && !IsLetterOrDigit(line[p])) {
        out[0] = 0;
        *position = p;
        return false;
    }
    int n = 0;
    // A period counts only inside a name: "A.TXT" is read whole, but ".TXT" gives "TXT", since the
    // skip above passes a leading period.
    while (p < LAST && (IsLetterOrDigit(line[p]) || line[p] == '.')) {
        if (n < size - 1)
            out[n++] = line[p];
        p++;
    }
    out[n] = 0;
    *position = p;
    return n > 0;
}

bool ReadDriveToken(const char* line, int* position, char* out, int size)
{
    int p = *position;
    while (p < COMPUTER_COMMAND_MAX && line[p] == ' ')
        p++;
    int n = 0;
    // Takes up to two characters, and only if the first is no letter or digit. The second may be
    // anything, which lets the caller tell ":" from ":X".
    if (!(p < COMPUTER_COMMAND_MAX && IsLetterOrDigit(line[p]))) {
        while (n < 2 && p < COMPUTER_COMMAND_MAX && line[p] != 0) {
            if (n < size - 1)
                out[n] = line[p];
            n++;
            p++;
        }
    }
    out[n < size ? n : size - 1] = 0;
    *position = p;
    return n > 0;
}

// [SECTION] Keys and commands

void ComputerKeyInput(int item, int key)
{
    if (!IsComputer(item))
        return;
    Item* it = &items[item];
    ComputerState* s = &computerStates[item];
    // A running program sees the key first. If it is still running afterwards the key is used up;
    // if it has ended, the key becomes a backspace, so the shell code below draws the prompt
    // without typing the key that closed the program.
    if (it->program == COMPUTER_DECRYPTER) {
        it->cursor = -1;
        DecrypterKeyInput(item, key & 0xFFFF);
        if (it->program == COMPUTER_DECRYPTER)
            return;
        key = KEY_BACKSPACE;
    }
    if (it->program == COMPUTER_MISSION) {
        it->cursor = -1;
        MissionKeyInput(item, key);
        if (it->program == COMPUTER_MISSION)
            return;
        key = KEY_BACKSPACE;
    }
    if (it->program == COMPUTER_SNAKE) {
        it->cursor = -1;
        SnakeKeyInput(item, key);
        if (it->program == COMPUTER_SNAKE)
            return;
        key = KEY_BACKSPACE;
    }
    if (it->program != COMPUTER_SHELL)
        it->program = COMPUTER_SHELL;  // an unknown program number runs nothing
    // Terminating at the last index bounds strlen, so n is at most COMPUTER_COMMAND_MAX.
    s->commandLine[COMPUTER_COMMAND_MAX] = 0;
    const int n = (int)std::strlen(s->commandLine);
    // Keys typed during COPY or DIR wait for ReplayKeys. Only the low byte is kept, and keys
    // beyond a full queue are dropped.
    if (ShellBusy(item)) {
        if (s->keyCount >= 0 && s->keyCount < COMPUTER_KEY_QUEUE)
            s->keyQueue[s->keyCount++] = key & 0xFF;
        return;
    }
    const int code = key & 0xFF;
    if (code == KEY_ENTER) {
        // The typed line is ended first so that output starts below it. commandLine is cleared
        // only after the run, because the command reads its arguments from there.
        EndComputerLine(item);
        RunShellCommand(item);
        s->commandLine[0] = 0;
        // No prompt yet: a running command brings it back through ReplayKeys, and a program owns
        // the screen until it ends.
        if (ShellBusy(item) || it->program != COMPUTER_SHELL)
            return;
    } else if (code == KEY_BACKSPACE) {
        if (n > 0)
            s->commandLine[n - 1] = 0;
    } else if (n < COMPUTER_COMMAND_MAX) {
        // n is below COMPUTER_COMMAND_MAX, so the new terminator lands at that index at the
        // furthest. On a full line the key is ignored and the prompt is merely redrawn.
        s->commandLine[n] = (char)code;
        s->commandLine[n + 1] = 0;
    }
    DrawPrompt(item);
}

void RunShellCommand(int item)
{
    if (!IsComputer(item))
        return;
    Item* it = &items[item];
    ComputerState* s = &computerStates[item];
    s->commandLine[COMPUTER_COMMAND_MAX] = 0;
    const int drive = it->currentDrive;
    const int fs = GetDriveFileSystem(item, drive);
    char word[COMPUTER_COLUMNS];
    int p = 0;
    ReadWordToken(s->commandLine, &p, word, sizeof word);
    // Handled before the drive test below, so "B:" still works when the current drive is not
    // ready. An empty line comes here too and prints nothing.
    if (std::strlen(word) < 2) {
        RunDriveChange(item, word, p);
        return;
    }
    if (fs < 0) {
        Message(item, MSG_DRIVE_NOT_READY);
        return;
    }
    // The comparisons are exact, so "cd" in lower case is a bad command.
    if (std::strcmp(word, "CD") == 0) {
        int d = drive;
        int directory = CurrentDirectory(item, drive);
        if (ParseDrivePath(item, &d, &directory, s->commandLine, &p) == 1)
            SetDrivePath(item, d, directory);
        else
            Message(item, MSG_INVALID_DIRECTORY);
    } else if (std::strcmp(word, "DIR") == 0) {
        // Only prepares the listing and prints its heading. The entries follow from
        // StepDirectoryListing, the first one when DIR_TICKS steps have passed.
        s->commandKind = SHELL_DIR;
        s->commandTimer = DIR_TICKS;
        s->keyCount = 0;
        s->listDirectory = 1;
        s->listFile = 0;
        s->commandDrive = drive;
        s->commandDirectory = CurrentDirectory(item, drive);
        EmptyCurrentLine(item);
        EndComputerLine(item);
        char path[COMPUTER_COLUMNS];
        FormatDrivePath(item, drive, path, sizeof path);
        char text[2 * COMPUTER_COLUMNS];
        std::snprintf(text, sizeof text, "Directory of %s", path);
        Message(item, text);
        EmptyCurrentLine(item);
    } else if (std::strcmp(word, "COPY") == 0) {
        RunCopy(item, p);
    } else if (std::strcmp(word, "MISSION") == 0) {
        // Without an office link the command answers as if it did not exist.
        if (it->officeLink == -1) {
            Message(item, MSG_BAD_COMMAND);
            return;
        }
        it->program = COMPUTER_MISSION;
        it->cursor = -1;
        StartMissionProgram(item);
    } else if (std::strcmp(word, "DECRYPT") == 0) {
        RunDecrypt(item, p);
    } else if (std::strcmp(word, "SNAKE") == 0) {
        it->program = COMPUTER_SNAKE;
        it->cursor = -1;
        StartSnakeGame(item);
    } else if (s->commandLine[0] != 0) {
        Message(item, MSG_BAD_COMMAND);
    }
}

void StepComputerCommand(int item)
{
    if (!IsComputer(item))
        return;
    ComputerState* s = &computerStates[item];
    if (s->commandTimer <= 0) {
        s->commandTimer = 0;
        return;
    }
    s->commandTimer -= 1;
    // Work happens only on the step that brings the timer to exactly 0; the steps before it just
    // count.
    if (s->commandTimer != 0)
        return;
    if (s->commandKind == SHELL_COPY) {
        // The drive is looked up afresh, since its file system may differ from the one found when
        // the copy began.
        const int f = GetDriveFileSystem(item, s->commandDrive);
        // The drive may have filled (or lost its disk) while the copy ran;
        // a copy that stores nothing never reports that it did.
        if (f < 0)
            Message(item, MSG_DISK_ERROR);
        else if (DriveFull(f) || AddComputerFile(f, s->commandDirectory, s->copyName, s->copyContent) < 0)
            Message(item, MSG_DISK_FULL);
        else
            Message(item, MSG_COPIED);
        ReplayKeys(item);
        // A DIR that the replayed keys started lists its first entry now.
        if (items[item].program == COMPUTER_SHELL && s->commandKind == SHELL_DIR && s->commandTimer > 0)
            StepDirectoryListing(item);
        return;
    }
    StepDirectoryListing(item);
}

void StepComputer(int item)
{
    if (!IsComputer(item))
        return;
    Item* it = &items[item];
    if (it->program == COMPUTER_SHELL)
        StepComputerCommand(item);
    // The program is read again after the shell step, because a replayed key may just have started
    // one. That program then gets its first step in this same tick.
    switch (it->program) {
    case COMPUTER_DECRYPTER:
        StepAutoDecrypt(item);
        break;
    case COMPUTER_MISSION:
        StepMissionProgram(item);
        break;
    case COMPUTER_SNAKE:
        StepSnakeGame(item);
        break;
    default:
        break;
    }
}
