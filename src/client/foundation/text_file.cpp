// The settings text reader and writer, and the whole-file copies that append
// their names to the shader output text.
//
// Sections:
//   STATE            the shared buffers
//   LOADING          LoadTextFile, the direct fill
//   SEARCH AND READ  key search and the number readers
//   SERIALISATION    SerializeConfigInt / SerializeConfigString
//   FILE COPIES      LoadFileCopy and the shader output text
#include "foundation/text_file.h"

#include "foundation/clear_table.h"
#include "foundation/safe_file.h"
#include "foundation/scan.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// ============================================================================
// STATE
// ============================================================================

char textBuffer[TEXT_BUFFER_SIZE];
int textLength = 0;
int textCursor = 0;
int textLoadError = 0;
int textKeyLine = 0;
char textNumberScratch[TEXT_NUMBER_SCRATCH_SIZE];
char fileCopyBuffer[FILE_COPY_BUFFER_SIZE];
char shaderOutputText[SHADER_OUTPUT_TEXT_SIZE];

static_assert(TEXT_NUMBER_SCRATCH_SIZE == SCAN_TOKEN_MAX + 1, "number token sizes must agree");

namespace {

// textLength as a safe bound: callers may fill the buffer themselves.
int TextEnd()
{
    if (textLength < 0)
        return 0;
    return textLength > TEXT_MAX_LENGTH ? TEXT_MAX_LENGTH : textLength;
}

// Copies the next number token into textNumberScratch.
void ReadNumberToken(bool withPoint)
{
    ZDTextReadToken(textBuffer, TextEnd(), &textCursor, textNumberScratch, withPoint);
}

} // namespace

// ============================================================================
// LOADING
// ============================================================================

int LoadTextFile(const char* fileName)
{
    textLength = 0;
    textCursor = 0;
    textLoadError = 0;
    // Regular files only: a FIFO under a settings name would block here.
    FILE* file = fileName && fileName[0] ? ZDOpenRegularFile(fileName) : nullptr;
    if (!file) {
        if (!fileName || !fileName[0] || errno == ENOENT)
            return TEXT_FILE_MISSING;
        textLoadError = errno;
        return errno == EISDIR || errno == EINVAL ? TEXT_FILE_NOT_REGULAR : TEXT_FILE_UNREADABLE;
    }
    // A file beyond the buffer is cut at its capacity, never overrun.
    const size_t count = ZDReadFileBytes(file, textBuffer, (size_t)TEXT_MAX_LENGTH);
    int status = TEXT_FILE_READ;
    if (std::ferror(file)) {
        textLoadError = EIO;
        status = TEXT_FILE_UNREADABLE;
    } else if (count == (size_t)TEXT_MAX_LENGTH) {
        char extra;
        if (std::fread(&extra, 1, 1, file) == 1)
            status = TEXT_FILE_CUT;
    }
    fclose(file);
    textBuffer[count] = '\0';
    textLength = (int)count;
    return status;
}

void SetTextBufferText(const char* text)
{
    const size_t length = text ? strnlen(text, (size_t)TEXT_MAX_LENGTH) : 0;
    if (length > 0)
        memmove(textBuffer, text, length);
    textBuffer[length] = '\0';
    textLength = (int)length;
    textCursor = 0;
}

// ============================================================================
// SEARCH AND READ
// ============================================================================

int TextMatchesAtCursor(const char* key)
{
    return ZDTextMatchAt(textBuffer, TextEnd(), textCursor, key);
}

int SeekTextKey(const char* key)
{
    return ZDTextSkipTo(textBuffer, TextEnd(), &textCursor, key);
}

int TextStartsWithByteOrderMark()
{
    return TextEnd() >= TEXT_BYTE_ORDER_MARK_SIZE && (unsigned char)textBuffer[0] == 0xEF &&
           (unsigned char)textBuffer[1] == 0xBB && (unsigned char)textBuffer[2] == 0xBF;
}

int SeekTextLineKey(const char* key)
{
    const int end = TextEnd();
    while (true) {
        const int found = ZDTextSkipTo(textBuffer, end, &textCursor, key);
        const int64_t start = (int64_t)textCursor - (int64_t)(key ? strlen(key) : 0);
        if (start >= end)
            return 0;  // the cursor is past the end: nothing further
        if (start <= 0 || textBuffer[start - 1] == '\n' || textBuffer[start - 1] == '\r' ||
            (start == TEXT_BYTE_ORDER_MARK_SIZE && TextStartsWithByteOrderMark()))
            return found;
        // Inside a line: search on from the byte after this occurrence.
        textCursor = (int)start + 1;
    }
}

int TextLineAt(int offset)
{
    const int end = TextEnd();
    int line = 1;
    for (int i = 0; i < offset && i < end; i++) {
        if (textBuffer[i] == '\n')
            line++;
        else if (textBuffer[i] == '\r' && (i + 1 >= end || textBuffer[i + 1] != '\n'))
            line++;
    }
    return line;
}

int ReadTextInt()
{
    ReadNumberToken(false);
    int value = 0;
    ZDConvertInt(textNumberScratch, &value);
    return value;
}

uint32_t ReadTextUnsigned()
{
    ReadNumberToken(false);
    return ParseDigitsUnsigned(textNumberScratch);
}

uint32_t ParseDigitsUnsigned(const char* text)
{
    // Only the first 16 characters count; of them only the digits, so a
    // phone number written "555-1234" reads as 5551234.
    constexpr int DIGIT_WINDOW = 16;
    char digits[DIGIT_WINDOW + 1];
    int count = 0;
    for (int i = 0; text && i < DIGIT_WINDOW && text[i] != '\0'; ++i) {
        if (text[i] >= '0' && text[i] <= '9')
            digits[count++] = text[i];
    }
    digits[count] = '\0';
    uint32_t value = 0;
    ZDConvertUInt32(digits, &value);
    return value;
}

uint64_t ReadTextUInt64()
{
    ReadNumberToken(false);
    uint64_t value = 0;
    ZDConvertUInt64(textNumberScratch, &value);
    return value;
}

float ReadTextFloat()
{
    ReadNumberToken(true);
    float value = 0.0f;
    ZDConvertFloat(textNumberScratch, &value);
    return value;
}

// ============================================================================
// SERIALISATION
// ============================================================================

void SerializeConfigInt(int* value, const char* key, FILE* file, int writing)
{
    if (!value || !key)
        return;
    if (writing) {
        if (file)
            fprintf(file, "%s%d\r\n", key, *value);
        return;
    }
    textKeyLine = 0;
    textNumberScratch[0] = '\0';
    if (SeekTextLineKey(key)) {
        textKeyLine = TextLineAt(textCursor - (int)strlen(key));
        *value = ReadTextInt();
    }
    textCursor = 0;
}

void SerializeConfigString(char* text, const char* key, int size, FILE* file, int writing)
{
    if (!text || !key || size <= 0)
        return;
    if (writing) {
        if (file)
            fprintf(file, "%s%.*s\r\n", key, (int)strnlen(text, (size_t)size), text);
        return;
    }
    textKeyLine = 0;
    if (SeekTextLineKey(key)) {
        textKeyLine = TextLineAt(textCursor - (int)strlen(key));
        const int end = TextEnd();
        int c = textCursor;
        int k = 0;
        while (k < size - 1 && c < end && textBuffer[c] != '\r' && textBuffer[c] != '\n')
            text[k++] = textBuffer[c++];
        text[k] = '\0';
    }
    textCursor = 0;
}

// ============================================================================
// FILE COPIES
// ============================================================================

int ShaderOutputTextLength()
{
    return (int)strnlen(shaderOutputText, SHADER_OUTPUT_TEXT_SIZE - 1);
}

void AppendShaderOutputText(const char* text)
{
    if (!text)
        return;
    // A text without its NUL inside the buffer is ended at the last byte.
    shaderOutputText[SHADER_OUTPUT_TEXT_SIZE - 1] = '\0';
    const size_t used = strlen(shaderOutputText);
    const size_t room = (size_t)SHADER_OUTPUT_TEXT_SIZE - 1 - used;
    const size_t take = strnlen(text, room);
    memcpy(shaderOutputText + used, text, take);
    shaderOutputText[used + take] = '\0';
}

char* LoadFileCopy(const char* fileName)
{
    // The name line keeps its CR LF even when a long name has to be cut.
    char line[FILE_COPY_LINE_SIZE];
    const char* name = fileName ? fileName : "";
    const size_t nameLength = strnlen(name, FILE_COPY_LINE_SIZE - 3);
    memcpy(line, name, nameLength);
    memcpy(line + nameLength, "\r\n", 3);
    AppendShaderOutputText(line);

    FILE* file = fileName ? ZDOpenRegularFile(fileName) : nullptr;
    if (!file)
        return nullptr;
    const size_t count = ZDReadFileBytes(file, fileCopyBuffer, (size_t)FILE_COPY_BUFFER_SIZE - 1);
    char extra;
    const bool tooLong = fread(&extra, 1, 1, file) == 1;
    fclose(file);
    fileCopyBuffer[count] = '\0';
    if (tooLong)
        return nullptr;

    char* copy = (char*)malloc(count + 1);
    if (copy)
        memcpy(copy, fileCopyBuffer, count + 1);
    return copy;
}

void ClearTextFileState()
{
    ZDClearTable(textBuffer, sizeof textBuffer);
    textLength = 0;
    textCursor = 0;
    textLoadError = 0;
    textKeyLine = 0;
    memset(textNumberScratch, 0, sizeof textNumberScratch);
    memset(fileCopyBuffer, 0, sizeof fileCopyBuffer);
    ZDClearTable(shaderOutputText, sizeof shaderOutputText);
}
