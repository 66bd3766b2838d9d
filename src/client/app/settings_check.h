#pragma once

// Reading the settings files whole: config.txt and the game-mode rule files.
//
// Each file is loaded into the shared text buffer and walked line by line.
// A line that is no key of the file, a second line of a key (the first one
// counts), bytes that are not text, a file cut at the buffer's size or one
// that cannot be read to its end would all be lost when the file is saved at
// exit; each is told in the log with the file and the line, and a copy of
// the file is first kept aside as "<name>.damaged-N" (as the account
// roster's is), so that nothing of it is lost. The file itself stays until
// the save at exit replaces it whole: a run stopped before then (killed, a
// crash, a full disk) leaves every setting it held on disk. A file that
// cannot be kept aside, and a folder, FIFO or device under the file's name,
// is not saved over this run.
//
// Values are told the same way: one that is refused (no number, or one that
// does not fit an int) keeps its default, and one that would break the
// program is brought into range; each with the file and the line:
//   config.txt line 11: port=99999999999 does not fit a number; 27584 is kept

constexpr int SETTINGS_FILE_CONFIG = 0;
constexpr int SETTINGS_FILE_WORLD = 1;
constexpr int SETTINGS_FILE_ROUND = 2;
constexpr int SETTINGS_FILE_VERSUS = 3;
constexpr int SETTINGS_FILE_COUNT = 4;
constexpr int SETTINGS_ASIDE_NAMES = 99;       // "<name>.damaged-1" .. "-99"
constexpr int SETTINGS_LINE_NOTES_MAX = 20;    // problem lines told per file; the rest are counted

// Loads path into the text buffer (an empty text when it cannot be read)
// and checks it against its keys (each ends with "="): lines that would be
// lost at the next save are logged with label (the file's name) and their
// line, and such a file is kept aside before anything is saved over it.
// Sets whether the file may be saved over at exit. path may be null (no
// usable name): an empty text, nothing to keep.
void LoadSettingsFile(int file, const char* path, const char* label, const char* const* keys, int keyCount);

// 1 when the file may be saved over at exit (it was read whole, or kept aside).
int SettingsFileMaySave(int file);

// 1 when the file was missing or read whole at its last load (no line lost,
// nothing refused): saving it before the exit loses nothing of it.
int SettingsFileReadWhole(int file);

// Every file may be saved again (the start-up state).
void ResetSettingsFiles();

// One log line "<label> line <line>: <text>" ("<label>: <text>" when line is 0).
void NoteSettingsLine(const char* label, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Reads an integer key of the loaded text (the rule of SerializeConfigInt).
// A value with no number, or one that does not fit an int, is refused:
// *value keeps what it held and a line says so. Returns the key's line, 0
// when the key is absent.
int ReadSettingInt(const char* label, const char* key, int* value);

// Reads a text key (the rule of SerializeConfigString, size bytes with the
// NUL). A value cut to size - 1 characters is told (its text is not: it may
// be a password). Returns the key's line, 0 when absent.
int ReadSettingText(const char* label, const char* key, char* text, int size);

// Brings *value into low..high when it lies outside, with a line naming the
// file, the line, the value read and the one used, and why (a phrase). For
// the values that would break the program as read.
void LimitSetting(const char* label, int line, const char* key, int* value, int low, int high, const char* why);
