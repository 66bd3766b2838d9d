// The top-ten announcement of the server's richest accounts at the end of a
// Round game, one line per call.
#include <cstdio>

#include "foundation/format.h"
#include "foundation/hash_sort.h"
#include "rules/mode_services.h"
#include "rules/settlement.h"
#include "sim/game_events.h"

void AnnounceTopTenLine(int n)
{
    if (n < 0) {
        PostTextEvent(TEXT_CHANNEL_NOTICE, "Top 10 list", -1, 0);
        return;
    }
    int count = rosterCalls.accountCount();
    if (count > SORT_KEY_CAPACITY)
        count = SORT_KEY_CAPACITY;
    if (n >= count)
        return;
    // Descending money as ascending keys; taken in 64 bits so that no amount
    // wraps past another (the whole int32 range maps onto 0..2^32 - 1).
    sortCount = count;
    for (int i = 0; i < count; i++)
        sortKeys[i] = (uint32_t)(0x7FFFFFFFLL - (int64_t)rosterCalls.accountMoney(i));
    ZDRadixSortKeys();
    const int a = sortOrder[n];
    const char* name = rosterCalls.accountName(a);
    char amount[FORMAT_THOUSANDS_SIZE];
    ZDFormatThousands(amount, rosterCalls.accountMoney(a));
    char line[128];
    std::snprintf(line, sizeof line, "%d. %s   $%s", n + 1, name ? name : "", amount);
    PostTextEvent(TEXT_CHANNEL_NOTICE, line, -1, 0);
}
