// INI reader and writer for the window-mode file.
#include "app/ini_file.h"

#include "foundation/safe_file.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

char iniText[INI_FILE_MAX + 1];
char iniEdited[INI_FILE_MAX + 1];

struct Span {
    const char* start;
    int length;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

Span Trim(const char* start, int length)
{
    while (length > 0 && IsBlank(*start)) {
        start++;
        length--;
    }
    while (length > 0 && IsBlank(start[length - 1]))
        length--;
    return {start, length};
}

bool SpanEquals(Span span, const char* name)
{
    int n = (int)std::strlen(name);
    if (n != span.length)
        return false;
    for (int i = 0; i < n; i++)
        if (std::tolower((unsigned char)span.start[i]) != std::tolower((unsigned char)name[i]))
            return false;
    return true;
}

// One line without its end: [start, start + length); next is the start of the
// following line; ending is the line's end marker length (0, 1 or 2).
struct Line {
    const char* start;
    int length;
    int ending;
};

Line NextLine(const char* p)
{
    Line line = {p, 0, 0};
    while (p[line.length] && p[line.length] != '\n')
        line.length++;
    if (p[line.length] == '\n') {
        line.ending = 1;
        if (line.length > 0 && p[line.length - 1] == '\r') {
            line.length--;
            line.ending = 2;
        }
    }
    return line;
}

// Section name of a "[name]" line, or length -1 when the line is no header.
Span SectionOf(Line line)
{
    Span t = Trim(line.start, line.length);
    if (t.length < 2 || t.start[0] != '[')
        return {nullptr, -1};
    const char* close = (const char*)std::memchr(t.start, ']', (size_t)t.length);
    if (!close)
        return {nullptr, -1};
    return Trim(t.start + 1, (int)(close - t.start - 1));
}

// Key of a "key=value" line (length -1 when the line has no '='), and its value.
Span KeyOf(Line line, Span* value)
{
    const char* eq = (const char*)std::memchr(line.start, '=', (size_t)line.length);
    if (!eq)
        return {nullptr, -1};
    if (value)
        *value = Trim(eq + 1, (int)(line.start + line.length - eq - 1));
    return Trim(line.start, (int)(eq - line.start));
}

int ParseProfileInt(Span value)
{
    int i = 0;
    int negative = 0;
    if (i < value.length && value.start[i] == '-') {
        negative = 1;
        i++;
    }
    long long n = 0;
    for (; i < value.length && value.start[i] >= '0' && value.start[i] <= '9'; i++) {
        if (n < 10000000000LL)
            n = n * 10 + (value.start[i] - '0');
    }
    if (negative)
        n = -n;
    if (n > 2147483647LL)
        n = 2147483647LL;
    if (n < -2147483647LL - 1)
        n = -2147483647LL - 1;
    return (int)n;
}

// Reads the whole file into iniText; 0 when missing (iniText empty), -1 when
// it cannot be read, is too long or is not a regular file (a FIFO would
// block the reader, and a save must not replace it), else 1.
int LoadIni(const char* path)
{
    iniText[0] = 0;
    FILE* file = ZDOpenRegularFile(path);
    if (!file)
        return errno == ENOENT ? 0 : -1;
    const size_t length = std::fread(iniText, 1, (size_t)INI_FILE_MAX + 1, file);
    const int failed = std::ferror(file);
    std::fclose(file);
    if (failed || length > (size_t)INI_FILE_MAX) {
        iniText[0] = 0;
        return -1;
    }
    iniText[length] = 0;
    // A NUL inside the file ends the text there.
    return 1;
}

struct Writer {
    char* out;
    int size;
    int length;
    bool overflow;
};

void Put(Writer* w, const char* bytes, int n)
{
    if (w->overflow || w->length + n > w->size - 1) {
        w->overflow = true;
        return;
    }
    std::memcpy(w->out + w->length, bytes, (size_t)n);
    w->length += n;
    w->out[w->length] = 0;
}

void PutText(Writer* w, const char* text) { Put(w, text, (int)std::strlen(text)); }

// Inserts the line "key=value" and its line end at byte `at` of the output,
// moving what follows; the output's own capacity is the only bound.
void InsertKeyLine(Writer* w, int at, const char* key, const char* value, const char* eol)
{
    int keyLength = (int)std::strlen(key);
    int valueLength = (int)std::strlen(value);
    int eolLength = (int)std::strlen(eol);
    int n = keyLength + 1 + valueLength + eolLength;
    if (w->overflow || at < 0 || at > w->length || w->length + n > w->size - 1) {
        w->overflow = true;
        return;
    }
    char* p = w->out + at;
    std::memmove(p + n, p, (size_t)(w->length - at));
    std::memcpy(p, key, (size_t)keyLength);
    p[keyLength] = '=';
    std::memcpy(p + keyLength + 1, value, (size_t)valueLength);
    std::memcpy(p + keyLength + 1 + valueLength, eol, (size_t)eolLength);
    w->length += n;
    w->out[w->length] = 0;
}

} // namespace

int IniReadIntFromText(const char* text, const char* section, const char* key, int defaultValue)
{
    if (!text || !section || !key)
        return defaultValue;
    bool inSection = false;
    const char* p = text;
    while (*p) {
        Line line = NextLine(p);
        Span name = SectionOf(line);
        if (name.length >= 0) {
            inSection = SpanEquals(name, section);
        } else if (inSection) {
            Span value;
            Span k = KeyOf(line, &value);
            if (k.length >= 0 && SpanEquals(k, key))
                return ParseProfileInt(value);
        }
        p += line.length + line.ending;
    }
    return defaultValue;
}

int IniSetValueInText(const char* text, const char* section, const char* key, const char* value, char* out,
                      int outSize)
{
    if (!text || !section || !key || !value || !out || outSize < 1)
        return -1;
    Writer w = {out, outSize, 0, false};
    out[0] = 0;

    // Follow the file's line ends; a new file gets CR LF.
    const char* eol = "\r\n";
    {
        Line first = NextLine(text);
        if (first.ending == 1)
            eol = "\n";
    }

    bool inSection = false;
    bool sectionSeen = false;
    bool done = false;
    // Where the target section's last non-blank line ended in the output, so
    // a missing key goes right behind it.
    int sectionEndOut = -1;
    int lastLineEnding = 2;
    const char* p = text;
    while (*p) {
        Line line = NextLine(p);
        lastLineEnding = line.ending;
        Span name = SectionOf(line);
        if (name.length >= 0) {
            if (inSection && !done && sectionEndOut >= 0) {
                // Leaving the target section without the key: insert it there.
                InsertKeyLine(&w, sectionEndOut, key, value, eol);
                done = true;
            }
            inSection = SpanEquals(name, section);
            if (inSection) {
                sectionSeen = true;
                Put(&w, line.start, line.length + line.ending);
                if (line.ending == 0)
                    PutText(&w, eol);
                sectionEndOut = w.length;
                p += line.length + line.ending;
                continue;
            }
        } else if (inSection && !done) {
            Span k = KeyOf(line, nullptr);
            if (k.length >= 0 && SpanEquals(k, key)) {
                // Replace the value, keeping the key as written in the file.
                Put(&w, line.start, (int)(k.start - line.start) + k.length);
                PutText(&w, "=");
                PutText(&w, value);
                Put(&w, line.start + line.length, line.ending);
                if (line.ending == 0)
                    PutText(&w, eol);
                done = true;
                sectionEndOut = w.length;
                p += line.length + line.ending;
                continue;
            }
        }
        Put(&w, line.start, line.length + line.ending);
        if (inSection && Trim(line.start, line.length).length > 0) {
            if (line.ending == 0)
                PutText(&w, eol);
            sectionEndOut = w.length;
        }
        p += line.length + line.ending;
    }
    if (!done) {
        if (sectionSeen && inSection && sectionEndOut >= 0) {
            InsertKeyLine(&w, sectionEndOut, key, value, eol);
        } else {
            if (w.length > 0 && lastLineEnding == 0)
                PutText(&w, eol);
            PutText(&w, "[");
            PutText(&w, section);
            PutText(&w, "]");
            PutText(&w, eol);
            PutText(&w, key);
            PutText(&w, "=");
            PutText(&w, value);
            PutText(&w, eol);
        }
    }
    if (w.overflow)
        return -1;
    return w.length;
}

int IniReadInt(const char* path, const char* section, const char* key, int defaultValue)
{
    if (!path || !path[0])
        return defaultValue;
    if (LoadIni(path) <= 0)
        return defaultValue;
    return IniReadIntFromText(iniText, section, key, defaultValue);
}

int IniWriteString(const char* path, const char* section, const char* key, const char* value)
{
    if (!path || !path[0])
        return 0;
    if (LoadIni(path) < 0)
        return 0;
    int length = IniSetValueInText(iniText, section, key, value, iniEdited, sizeof iniEdited);
    if (length < 0 || length > INI_FILE_MAX)
        return 0;
    // Saved whole: a failed write never leaves a cut file behind.
    return ZDSaveFile(path, iniEdited, (size_t)length, SAVE_MODE_SHARED);
}
