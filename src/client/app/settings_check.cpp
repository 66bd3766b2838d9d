// Reading the settings files whole: the line check, keeping a damaged file
// aside, and the lines about refused and limited values.
#include "app/settings_check.h"

#include "foundation/debug_console.h"
#include "foundation/profile_lock.h"
#include "foundation/safe_file.h"
#include "foundation/text_file.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// 1 for a file that must not be saved over this run.
int settingsSaveRefused[SETTINGS_FILE_COUNT];
// 1 for a file that lost lines or could not be read whole at its load.
int settingsDamaged[SETTINGS_FILE_COUNT];

constexpr int SETTINGS_PATH_SIZE = 1100;
constexpr int SETTINGS_NOTE_SIZE = 512;
constexpr int KEY_SHOWN_MAX = 32;   // longest name of an unknown key shown in a line

// The key of keys that starts the line at offset start, -1 none.
int KeyOfLine(int start, int end, const char* const* keys, int keyCount)
{
    for (int k = 0; k < keyCount; k++) {
        const int length = (int)std::strlen(keys[k]);
        if (length <= end - start && std::memcmp(textBuffer + start, keys[k], (size_t)length) == 0)
            return k;
    }
    return -1;
}

// Writes the name of an unknown "name=..." line into out when it looks like
// a key (lower-case letters and digits); else out is empty. Never more: the
// line may be a misspelt password key.
void UnknownKeyName(int start, int end, char* out, int size)
{
    out[0] = '\0';
    int n = 0;
    while (start + n < end && n < KEY_SHOWN_MAX) {
        const char c = textBuffer[start + n];
        if (c == '=')
            break;
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return;
        n++;
    }
    if (n == 0 || start + n >= end || textBuffer[start + n] != '=' || n + 2 > size)
        return;
    std::memcpy(out, textBuffer + start, (size_t)n + 1);
    out[n + 1] = '\0';
}

// Walks the lines of the loaded text; logs each line the next save would
// lose. Returns the number of such lines.
int CheckLines(const char* label, const char* const* keys, int keyCount)
{
    constexpr int KEYS_TRACKED = 64;
    int firstLine[KEYS_TRACKED] = {};
    const int end = textLength < 0 ? 0 : (textLength > TEXT_MAX_LENGTH ? TEXT_MAX_LENGTH : textLength);
    int problems = 0;
    int line = 1;
    // An editor's byte order mark is no part of the first line.
    int start = TextStartsWithByteOrderMark() ? TEXT_BYTE_ORDER_MARK_SIZE : 0;
    while (start < end) {
        int stop = start;
        bool binary = false;
        while (stop < end && textBuffer[stop] != '\r' && textBuffer[stop] != '\n') {
            if (textBuffer[stop] == '\0')
                binary = true;
            stop++;
        }
        bool blank = true;
        for (int i = start; i < stop && blank; i++)
            blank = textBuffer[i] == ' ' || textBuffer[i] == '\t';
        char note[SETTINGS_NOTE_SIZE];
        note[0] = '\0';
        if (binary) {
            std::snprintf(note, sizeof note, "it holds bytes that are not text");
        } else if (!blank) {
            const int k = KeyOfLine(start, stop, keys, keyCount);
            if (k < 0) {
                char name[KEY_SHOWN_MAX + 2];
                UnknownKeyName(start, stop, name, (int)sizeof name);
                if (name[0])
                    std::snprintf(note, sizeof note, "%s is not a setting of this file", name);
                else
                    std::snprintf(note, sizeof note, "it is not a setting of this file");
            } else if (k < KEYS_TRACKED && firstLine[k] != 0) {
                std::snprintf(note, sizeof note, "a second %s line; the one on line %d counts", keys[k],
                              firstLine[k]);
            } else if (k < KEYS_TRACKED) {
                firstLine[k] = line;
            }
        }
        if (note[0]) {
            problems++;
            if (problems <= SETTINGS_LINE_NOTES_MAX)
                NoteSettingsLine(label, line, "%s", note);
        }
        // CR LF, LF and CR each end one line.
        if (stop < end && textBuffer[stop] == '\r' && stop + 1 < end && textBuffer[stop + 1] == '\n')
            stop++;
        start = stop + 1;
        line++;
    }
    if (problems > SETTINGS_LINE_NOTES_MAX)
        NoteSettingsLine(label, 0, "%d more lines that are not its settings", problems - SETTINGS_LINE_NOTES_MAX);
    return problems;
}

// Keeps a copy of the file as the first free "<path>.damaged-N"; the file
// itself stays until the save at exit replaces it whole, so that a stop
// before then loses none of its settings. Returns 1 when kept; 0 (logged)
// when it cannot be, and the file must then not be saved over.
int KeepAside(const char* path, const char* label)
{
    if (IsInClosedProfileFolder(path)) {
        // Another copy's folder is not ours to change; nothing is saved there.
        NoteSettingsLine(label, 0, "not read whole; it stays as it is (%s)", profileClosedReason);
        return 0;
    }
    char aside[SETTINGS_PATH_SIZE];
    const int error = ZDKeepCopyAside(path, SETTINGS_ASIDE_NAMES, aside, sizeof aside);
    if (error == 0) {
        NoteSettingsLine(label, 0, "not read whole; it is kept as %s", aside);
        return 1;
    }
    NoteSettingsLine(label, 0, "not read whole, and it cannot be kept aside (%s): it is not saved over this run",
                     std::strerror(error));
    return 0;
}

// 1 when the number token just read is a whole int.
bool TokenFitsInt(const char* token, const char** why)
{
    // The reader's own conversion: an optional sign, then digits.
    const char* p = token;
    if (*p == '-' || *p == '+')
        p++;
    if (*p < '0' || *p > '9') {
        *why = "has no number";
        return false;
    }
    errno = 0;
    const long long v = std::strtoll(token, nullptr, 10);
    if (errno == ERANGE || v > 2147483647LL || v < -2147483647LL - 1) {
        *why = "does not fit a number";
        return false;
    }
    return true;
}

} // namespace

void NoteSettingsLine(const char* label, int line, const char* format, ...)
{
    char text[SETTINGS_NOTE_SIZE];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (line > 0)
        vl_debug_log("%s line %d: %s", label, line, text);
    else
        vl_debug_log("%s: %s", label, text);
}

void LoadSettingsFile(int file, const char* path, const char* label, const char* const* keys, int keyCount)
{
    const bool known = file >= 0 && file < SETTINGS_FILE_COUNT;
    if (known) {
        settingsSaveRefused[file] = 0;
        settingsDamaged[file] = 0;
    }
    const int status = LoadTextFile(path ? path : "");
    bool damaged = false;
    switch (status) {
    case TEXT_FILE_MISSING:
        return;
    case TEXT_FILE_NOT_REGULAR:
        // Nothing to keep, and nothing may take its place: a save would
        // replace the FIFO or fail on the folder.
        NoteSettingsLine(label, 0, "%s: it is not read, nor saved over this run",
                         textLoadError == EISDIR ? "it is a folder" : "it is not a regular file");
        if (known)
            settingsSaveRefused[file] = 1;
        return;
    case TEXT_FILE_UNREADABLE:
        NoteSettingsLine(label, 0, "it cannot be read (%s)", std::strerror(textLoadError));
        // What was read before the failure is not used: it may end halfway.
        textLength = 0;
        damaged = true;
        break;
    case TEXT_FILE_CUT:
        NoteSettingsLine(label, 0, "it is longer than %d bytes; the rest is not read", TEXT_MAX_LENGTH);
        damaged = true;
        break;
    default:
        break;
    }
    if (CheckLines(label, keys, keyCount) > 0)
        damaged = true;
    if (damaged && known)
        settingsDamaged[file] = 1;
    if (damaged && !KeepAside(path, label) && known)
        settingsSaveRefused[file] = 1;
    textCursor = 0;
}

int SettingsFileMaySave(int file)
{
    if (file < 0 || file >= SETTINGS_FILE_COUNT)
        return 0;
    return settingsSaveRefused[file] == 0;
}

int SettingsFileReadWhole(int file)
{
    if (file < 0 || file >= SETTINGS_FILE_COUNT)
        return 0;
    return settingsDamaged[file] == 0 && settingsSaveRefused[file] == 0;
}

void ResetSettingsFiles()
{
    std::memset(settingsSaveRefused, 0, sizeof settingsSaveRefused);
    std::memset(settingsDamaged, 0, sizeof settingsDamaged);
}

int ReadSettingInt(const char* label, const char* key, int* value)
{
    const int before = *value;
    SerializeConfigInt(value, key, nullptr, 0);
    const int line = textKeyLine;
    const char* why = nullptr;
    if (line > 0 && !TokenFitsInt(textNumberScratch, &why)) {
        *value = before;
        NoteSettingsLine(label, line, "%s%.40s %s; %d is kept", key, textNumberScratch, why, before);
    }
    return line;
}

int ReadSettingText(const char* label, const char* key, char* text, int size)
{
    SerializeConfigString(text, key, size, nullptr, 0);
    const int line = textKeyLine;
    if (line > 0 && size > 0 && (int)std::strlen(text) == size - 1) {
        // Was there more on the line than was kept?
        textCursor = 0;
        if (SeekTextLineKey(key)) {
            const int at = textCursor + size - 1;
            if (at < textLength && textBuffer[at] != '\r' && textBuffer[at] != '\n')
                NoteSettingsLine(label, line, "%s is longer than %d characters; its first %d are used", key,
                                 size - 1, size - 1);
        }
        textCursor = 0;
    }
    return line;
}

void LimitSetting(const char* label, int line, const char* key, int* value, int low, int high, const char* why)
{
    if (*value >= low && *value <= high)
        return;
    const int used = *value < low ? low : high;
    NoteSettingsLine(label, line, "%s%d is outside %d..%d (%s); %d is used", key, *value, low, high, why, used);
    *value = used;
}
