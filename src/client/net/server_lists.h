// The operator's two list files, read from the start-up folder:
// "serveradmin.txt" names admins by phone number ("adminphone=555-0101" or
// "adminphone=5550101"), "serversteamban.txt" bans platform ids
// ("steamban=76561198000000000"). Keys count anywhere in the text; there is
// no comment syntax. The lists themselves are the roster's. LoadServerAdmins
// (account_roster.h) also reads the chat filter's word list.
#pragma once

#include <cstdint>

constexpr char ADMIN_LIST_FILE[] = "serveradmin.txt";
constexpr char BAN_LIST_FILE[] = "serversteamban.txt";
constexpr char ADMIN_LIST_KEY[] = "adminphone=";
constexpr char BAN_LIST_KEY[] = "steamban=";

// Reads every "adminphone=" entry of the text in the shared text buffer
// (from textCursor): numbers are appended to phones while fewer than
// capacity are held, and every number, kept or not, is handed to mark (may
// be null). An entry without a digit, or naming phone 0, is skipped (it
// would make every account without a number an admin). Returns the count.
int32_t ReadAdminPhoneList(int32_t* phones, int32_t count, int32_t capacity, void (*mark)(uint32_t phone));
// Reads every "steamban=" entry of the text in the shared text buffer:
// ids are appended while fewer than capacity are held; entries without a
// digit or naming id 0 are skipped. Returns the count.
int32_t ReadBannedIdList(uint64_t* ids, int32_t count, int32_t capacity);
