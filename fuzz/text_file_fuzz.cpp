// Arbitrary bytes as a settings file and as a scanner text: every search and
// number read must stay inside the buffers and end.
#include "foundation/scan.h"
#include "foundation/text_file.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

const char* const SETTINGS_KEYS[] = {"name=", "screenwidth=", "adminphone=", "steamban=", "=", ""};

void ReadSettings()
{
    for (const char* key : SETTINGS_KEYS) {
        int value = 0;
        SerializeConfigInt(&value, key, nullptr, 0);
        char text[30];
        strcpy(text, "x");
        SerializeConfigString(text, key, sizeof text, nullptr, 0);
        if (strlen(text) >= sizeof text)
            __builtin_trap();
    }
    // The list readers walk every occurrence from the cursor on.
    textCursor = 0;
    for (int k = 0; k < 64 && SeekTextKey("adminphone="); ++k)
        ReadTextUnsigned();
    textCursor = 0;
    for (int k = 0; k < 64 && SeekTextKey("steamban="); ++k)
        ReadTextUInt64();
    textCursor = 0;
    for (int k = 0; k < 64 && textCursor < textLength; ++k) {
        ReadTextInt();
        ReadTextFloat();
        TextMatchesAtCursor("=");
    }
}

void ReadFontTable()
{
    if (ZDScanSkipTo("Cell Height,"))
        ZDScanInt();
    for (int c = 0; c < 256 && ZDScanSkipTo("Base Width,"); ++c) {
        float width = 0.0f;
        ZDScanFloat(&width);
        ZDScanInt();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The chat commands' direct fill stops at a NUL; the whole input is used
    // for the scanner, whose text may hold NUL bytes.
    char* text = new char[size + 1];
    memcpy(text, data, size);
    text[size] = '\0';
    SetTextBufferText(text);
    ReadSettings();
    ParseDigitsUnsigned(text);

    ZDScanSetText(text, (int)(size > (size_t)SCAN_TEXT_MAX ? SCAN_TEXT_MAX : size));
    ReadFontTable();
    delete[] text;
    return 0;
}
