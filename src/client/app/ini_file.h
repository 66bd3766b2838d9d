#pragma once

// A small reader and writer of INI files ("[Section]" lines and "key=value"
// lines), enough for the window-mode file: section and key names match
// without regard to letter case, blanks around names and values are ignored,
// and writing replaces a value in place, keeping every other line as it was,
// or adds the key (and its section) when missing. Lines end with CR LF or LF;
// added lines follow the file's own style (CR LF for a new file).

constexpr int INI_FILE_MAX = 65536;   // bytes; a longer file is not read or written

// The integer of key in section of the file at path, or defaultValue when the
// file, the section or the key is missing. The value is read like a Windows
// profile integer: optional blanks, an optional '-', then decimal digits
// (none gives 0).
int IniReadInt(const char* path, const char* section, const char* key, int defaultValue);

// Writes key=value into section of the file at path, creating the file, the
// section or the key when missing. Returns 1 when written, 0 when the file
// could not be read or written (then nothing is changed).
int IniWriteString(const char* path, const char* section, const char* key, const char* value);

// The same two operations on text in memory (text NUL-terminated).
int IniReadIntFromText(const char* text, const char* section, const char* key, int defaultValue);
// Writes the edited text into out (outSize bytes); returns its length, or -1
// when it does not fit.
int IniSetValueInText(const char* text, const char* section, const char* key, const char* value, char* out,
                      int outSize);
