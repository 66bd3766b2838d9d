// The info text and the statistics file of the host's roster. The roster
// itself is the listen server's; these read it through its queries.
#include "rules/server_texts.h"

#include <algorithm>
#include <cstring>

#include "foundation/format.h"
#include "foundation/platform.h"
#include "foundation/safe_file.h"
#include "foundation/text_file.h"
#include "items/bullets.h"
#include "records/server_roster.h"
#include "rules/missions.h"
#include "rules/mode_services.h"
#include "rules/pending_calls.h"

namespace {

// Every account of the roster: the ranking and the statistics cover them all.
constexpr int MAX_LISTED_ACCOUNTS = MAX_SERVER_ACCOUNTS;
// Subtracting money from this base in unsigned arithmetic gives a sort key that is smallest for
// the richest. Negative money wraps to a key above the base and so ranks behind 0; this order
// holds for money down to -0x70000000.
constexpr uint32_t RANK_KEY_BASE = 0x8FFFFFFFu;
// Must stay larger than README_LINE_LENGTH, since a full readme line is stored here with its
// terminator.
constexpr int INFO_LINE_SIZE = 160;

// A cursor over the caller's buffer, which it does not own. length counts the characters written
// without the terminator.
struct TextBuilder
{
    char* out;
    int size;
    int length;
};

// Whole lines only: one that would pass the limit is skipped, later shorter
// ones still go in.
void AppendLine(TextBuilder* b, const char* line)
{
    const int n = (int)std::strlen(line);
    // The 2 leaves room for the line break and the terminator. With size 100 the text may reach 98
    // characters; the break then lands at index 98 and the terminator at 99.
    const int limit = std::min(SERVER_INFO_TEXT_LIMIT, b->size - 2);
    if (b->length + n > limit)
        return;
    std::memcpy(b->out + b->length, line, (size_t)n);
    b->length += n;
    b->out[b->length++] = '\n';
    b->out[b->length] = '\0';
}

bool IsLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

// Scratch tables at file scope, since one entry per roster account would be a lot for the stack.
// They are refilled on every build, and the names are borrowed pointers into the roster.
int32_t accountMoney[MAX_LISTED_ACCOUNTS];
const char* accountNames[MAX_LISTED_ACCOUNTS];
StatsAccount statsAccounts[MAX_LISTED_ACCOUNTS];

int ListedAccountCount()
{
    return std::clamp(ServerAccountCount(), 0, MAX_LISTED_ACCOUNTS);
}

} // namespace

// Writes the readme, an empty line, the heading and the ranking into out. It works from its
// arguments alone and does not touch the roster, so money and names must both hold accountCount
// entries.
void BuildInfoText(const char* readme, int readmeLength, const int32_t* money, const char* const* names,
                   int accountCount, char* out, int outSize)
{
    if (out == nullptr || outSize < 2)
        return;
    TextBuilder b{out, outSize, 0};
    out[0] = '\0';

    char line[INFO_LINE_SIZE];
    int at = 0;
    for (int lines = 0; at < readmeLength && lines < README_MAX_LINES; lines++) {
        int n = 0;
        // A line longer than README_LINE_LENGTH is cut, and the rest becomes the next line, which
        // counts towards README_MAX_LINES too.
        while (at < readmeLength && !IsLineBreak(readme[at]) && n < README_LINE_LENGTH)
            line[n++] = readme[at++];
        line[n] = '\0';
        // Skips a whole run of break characters, so \r\n counts as one break and empty lines
        // between paragraphs disappear.
        while (at < readmeLength && IsLineBreak(readme[at]))
            at++;
        AppendLine(&b, line);
    }
    AppendLine(&b, "");
    AppendLine(&b, "Top 10 list");

    // Richest first: the key falls as money rises; ties keep roster order.
    const int count = std::clamp(accountCount, 0, MAX_LISTED_ACCOUNTS);
    // Indices are sorted instead of the accounts, so money and names keep matching. Being static,
    // the table is shared between calls, and two builds must not overlap.
    static int order[MAX_LISTED_ACCOUNTS];
    for (int i = 0; i < count; i++)
        order[i] = i;
    std::stable_sort(order, order + count, [money](int a, int c) {
        // Money 500 gives the key 2415918603 and money 0 gives 2415919103, so the account with 500
        // comes first.
        return RANK_KEY_BASE - (uint32_t)money[a] < RANK_KEY_BASE - (uint32_t)money[c];
    });
    for (int place = 0; place < TOP_TEN_PLACES && place < count; place++) {
        const int a = order[place];
        char amount[FORMAT_THOUSANDS_SIZE];
        ZDFormatThousands(amount, money[a]);
        std::snprintf(line, sizeof line, "%d. %.31s   $%s", place + 1, names[a] ? names[a] : "", amount);
        AppendLine(&b, line);
    }
}

// Loads the readme first, because textBuffer and textLength are read afterwards, then copies the
// roster's money and names into the flat tables that BuildInfoText expects.
void BuildServerInfoText()
{
    LoadTextFile("readme.txt");
    const int count = ListedAccountCount();
    for (int a = 0; a < count; a++) {
        accountMoney[a] = ServerAccountMoney(a);
        accountNames[a] = ServerAccountName(a);
    }
    BuildInfoText(textBuffer, std::clamp(textLength, 0, (int)TEXT_BUFFER_SIZE), accountMoney, accountNames, count,
                  serverInfoText, (int)sizeof serverInfoText);
}

// Play time is divided by 10 for each account before summing, so fractions are dropped one by one:
// two accounts at 19 add 1 each, for a total of 2 and an average of 1.
void FormatServerStats(FILE* out, int32_t missions, int32_t shots, const StatsAccount* accounts, int count)
{
    if (out == nullptr)
        return;
    count = std::max(count, 0);
    uint32_t total = 0;
    for (int a = 0; a < count; a++)
        total += (uint32_t)accounts[a].playTime / 10u;
    // An empty roster reports 0 instead of dividing by zero.
    const uint32_t average = count > 0 ? total / (uint32_t)count : 0u;
    std::fprintf(out, "numofmissions=%d\r\n", missions);
    std::fprintf(out, "numofbullets=%d\r\n", shots);
    std::fprintf(out, "users=%d\r\n", count);
    std::fprintf(out, "totaltime=%d\r\n", (int)total);
    std::fprintf(out, "averagetime=%d\r\n", (int)average);
    std::fprintf(out, "\r\n");
    for (int a = 0; a < count; a++) {
        const StatsAccount& s = accounts[a];
        const int minutes = (int)((uint32_t)s.playTime / 10u);
        const char* name = s.name ? s.name : "";
        if (s.banCountdown != 0)
            std::fprintf(out, "%d:%.31s:%d (%d) BANNED %d\r\n", a, name, minutes, s.accountId, s.banCountdown);
        else
            std::fprintf(out, "%d:%.31s:%d (%d)\r\n", a, name, minutes, s.accountId);
    }
}

void WriteServerStats()
{
    const int count = ListedAccountCount();
    for (int a = 0; a < count; a++)
        statsAccounts[a] = StatsAccount{ServerAccountName(a), ServerAccountPlayTime(a), ServerAccountId(a),
                                        ServerAccountBanCountdown(a)};
    if (profileDir[0] == '\0')
        return;  // no per-user folder (tests, a failed start-up): nowhere to write
    // The extra 16 bytes cover the 10 characters of /stats.txt and the terminator.
    char path[PATH_TEXT_SIZE + 16];
    std::snprintf(path, sizeof path, "%s/stats.txt", profileDir);
    SaveStream stream;
    // The result is passed on untested, because FormatServerStats returns at once on a null
    // stream.
    FILE* out = ZDBeginSaveStream(&stream);
    FormatServerStats(out, missionCount, shotCount, statsAccounts, count);
    // An unwritable folder skips the statistics; the game goes on.
    ZDFinishSaveStream(&stream, path, SAVE_MODE_PRIVATE);
}
