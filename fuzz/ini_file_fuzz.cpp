// Arbitrary bytes as a window-mode file: reading stays inside the text, and
// writing a value either fits the output or is refused, and the edited text
// reads back the value written.
#include "app/ini_file.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > INI_FILE_MAX)
        return 0;
    std::vector<char> text(data, data + size);
    text.push_back(0);
    IniReadIntFromText(text.data(), "Window", "Mode", 1);
    IniReadIntFromText(text.data(), "Window", "FullscreenMode", 1);

    static char out[INI_FILE_MAX + 64];
    int n = IniSetValueInText(text.data(), "Window", "Mode", "2", out, sizeof out);
    if (n >= 0) {
        if ((size_t)n >= sizeof out || out[n] != 0)
            __builtin_trap();
        // The written key is found again unless a NUL in the input cut the text short
        // before an earlier Mode line of the section.
        if (std::strlen(text.data()) == size && IniReadIntFromText(out, "Window", "Mode", 1) != 2)
            __builtin_trap();
    }
    return 0;
}
