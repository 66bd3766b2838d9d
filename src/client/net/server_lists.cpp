// The operator's admin and ban lists, parsed from the shared text buffer.
#include "net/server_lists.h"

#include <cstring>

#include "foundation/text_file.h"

namespace {

bool ScratchHasDigit()
{
    return std::strpbrk(textNumberScratch, "0123456789") != nullptr;
}

} // namespace

int32_t ReadAdminPhoneList(int32_t* phones, int32_t count, int32_t capacity, void (*mark)(uint32_t phone))
{
    if (count < 0)
        count = 0;
    while (SeekTextKey(ADMIN_LIST_KEY)) {
        const uint32_t phone = ReadTextUnsigned();
        if (!ScratchHasDigit() || phone == 0)
            continue;
        if (count < capacity)
            phones[count++] = (int32_t)phone;
        if (mark != nullptr)
            mark(phone);
    }
    return count;
}

int32_t ReadBannedIdList(uint64_t* ids, int32_t count, int32_t capacity)
{
    if (count < 0)
        count = 0;
    while (count < capacity && SeekTextKey(BAN_LIST_KEY)) {
        const uint64_t id = ReadTextUInt64();
        if (!ScratchHasDigit() || id == 0)
            continue;
        ids[count++] = id;
    }
    return count;
}
