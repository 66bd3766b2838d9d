// The operator's admin and ban lists, parsed from the shared text buffer.
#include "net/server_lists.h"

#include <cstring>

#include "foundation/text_file.h"
#include "net/account_roster.h"
#include "net/chat_filter.h"
#include "net/server_roster.h"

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

namespace {

// The first account with the phone number becomes an admin.
void MarkAdminAccount(uint32_t phone)
{
    const int count = serverAccountCount < MAX_SERVER_ACCOUNTS ? serverAccountCount : MAX_SERVER_ACCOUNTS;
    for (int a = 0; a < count; a++)
        if ((uint32_t)serverAccounts[a].phoneNumber == phone) {
            serverAccounts[a].isAdmin = 1;
            return;
        }
}

} // namespace

void LoadServerAdmins()
{
    // The operator's word list for the chat filter is read with his admin
    // list, at start-up and whenever the admins are read again.
    chatFilterWordCount = 0;
    LoadChatFilterWords(CHAT_FILTER_FILE);
    adminPhoneCount = 0;
    LoadTextFile(ADMIN_LIST_FILE);
    adminPhoneCount = ReadAdminPhoneList(adminPhones, 0, MAX_ADMIN_PHONES, MarkAdminAccount);
}

void LoadServerBans()
{
    bannedPlatformIdCount = 0;
    LoadTextFile(BAN_LIST_FILE);
    bannedPlatformIdCount = ReadBannedIdList(bannedPlatformIds, 0, MAX_BANNED_IDS);
}
