// Arbitrary formats and arguments through the text formatter: the output
// must stay within the buffer size the formatter asks of its callers
// (limit + 1,024 bytes) and be terminated; fewer than `limit` characters
// are written before the last expansion begins.
#include "foundation/format.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // First byte: the limit (0..255, scaled); the rest is split into a format
    // and a string argument at the first NUL.
    const int limit = data[0] * 8;
    std::vector<char> format(data + 1, data + size);
    format.push_back('\0');
    const char* text = format.data() + strlen(format.data());
    text = text < format.data() + format.size() - 1 ? text + 1 : text;

    // Slots: numbers from the input bytes; every "/s" gets the text after
    // the NUL (the formatter cannot tell pointers from numbers, so string
    // codes must be given real strings).
    std::vector<ZDFormatSlot> slots;
    for (size_t i = 0; format[i] != '\0'; ++i) {
        if (format[i] != '/')
            continue;
        const char letter = format[i + 1];
        if (letter == '\0')
            break;
        // Not a code: the formatter reads the letter as ordinary text.
        if (letter != 's' && letter != '/' && !strchr("iuxIlLfhbc", letter))
            continue;
        ++i;
        if (letter == '/')
            continue;
        if (letter == 's') {
            slots.push_back(ZDArgString(text));
        } else {
            uint64_t value = 0;
            memcpy(&value, data + (i % size), size - (i % size) < 8 ? size - (i % size) : 8);
            slots.push_back(value);
        }
    }
    if ((int)slots.size() != ZDCountFormatArgs(format.data()))
        __builtin_trap();
    // Exactly the contract's size, so that AddressSanitizer sees any write
    // past it.
    std::vector<char> out((size_t)ZDFormatBufferSize(limit));
    const int n = ZDFormatTextCounted(out.data(), format.data(), limit, slots.data(), (int)slots.size());
    if (n < 0 || n >= ZDFormatBufferSize(limit) || out[(size_t)n] != '\0' || strlen(out.data()) != (size_t)n)
        __builtin_trap();
    // Past the limit only by one expansion (at most 1,023 characters) that
    // began with at most limit - 1 characters written.
    if (n > (limit > 0 ? limit - 1 + FORMAT_SCRATCH_SIZE - 1 : 0))
        __builtin_trap();

    char thousands[FORMAT_THOUSANDS_SIZE];
    int value = 0;
    memcpy(&value, data, size < sizeof value ? size : sizeof value);
    ZDFormatThousands(thousands, value);
    if (strlen(thousands) >= sizeof thousands)
        __builtin_trap();
    return 0;
}
