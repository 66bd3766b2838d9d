// Chat lines on the host: the word filter, the administrator password login
// and the hand-over to the admin commands.
#include "net/chat_filter.h"

#include <cstdio>
#include <cstring>

#include "foundation/debug_console.h"
#include "foundation/safe_file.h"
#include "foundation/settings_values.h"
#include "net/admin_commands.h"
#include "net/client_state.h"
#include "rules/pending_calls.h"
#include "sim/game_events.h"
#include "sim/player.h"

char chatFilterWords[CHAT_FILTER_CAPACITY][CHAT_FILTER_WORD_SIZE];
int32_t chatFilterWordCount;

namespace {

// Failed password tries per roster account, over every player record that
// account had since the server started.
uint8_t accountLoginTries[ADMIN_TRY_ACCOUNTS];

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Compares every byte of both texts whatever the first difference, so the
// time taken does not tell how much of a guess was right.
bool SecretEquals(const char* guess, const char* secret)
{
    const size_t g = std::strlen(guess);
    const size_t s = std::strlen(secret);
    unsigned difference = (unsigned)(g != s);
    for (size_t k = 0; k < g; k++)
        difference |= (unsigned char)guess[k] ^ (unsigned char)(k < s ? secret[k] : 0);
    return difference == 0;
}

// Counts a try of player (and of his account); true while he may still log in.
bool CountLoginTry(Player* p)
{
    p->adminAttempts += 1;
    bool allowed = p->adminAttempts <= ADMIN_LOGIN_TRIES;
    const int account = p->accountIndex;
    if (account >= 0 && account < ADMIN_TRY_ACCOUNTS) {
        if (accountLoginTries[account] < 255)
            accountLoginTries[account] += 1;
        allowed = allowed && accountLoginTries[account] <= ADMIN_LOGIN_TRIES;
    }
    return allowed;
}

void AdminLogin(int player, const char* text)
{
    Player* p = &players[player];
    if (!CountLoginTry(p))
        return;
    const char* guess = text + std::strlen(ADMIN_LOGIN_PREFIX);
    if (adminPassword[0] == '\0' || !SecretEquals(guess, adminPassword))
        return;
    int client = -1;
    for (int c = 0; c < clientCount && c < CLIENT_STATE_COUNT - 1; c++)
        if (clientStates[c].playerIndex == player)
            client = c;
    p->isAdmin = 1;
    if (client != -1)
        clientStates[client].isAdmin = 1;
    if (p->accountIndex >= 0 && p->accountIndex < ADMIN_TRY_ACCOUNTS)
        accountLoginTries[p->accountIndex] = 0;
    char reply[CHAT_LINE_SIZE];
    std::snprintf(reply, sizeof reply, "%.31s admin", p->name);
    PostTextEvent(TEXT_CHANNEL_ADMIN, reply, -1, 0);
}

} // namespace

int AddChatFilterWord(const char* word)
{
    if (word == nullptr || chatFilterWordCount >= CHAT_FILTER_CAPACITY)
        return 0;
    const size_t n = std::strlen(word);
    if (n == 0 || n >= CHAT_FILTER_WORD_SIZE)
        return 0;
    for (size_t k = 0; k < n; k++)
        if (!IsLetter(word[k]))
            return 0;
    char* out = chatFilterWords[chatFilterWordCount++];
    for (size_t k = 0; k < n; k++)
        out[k] = LowerAscii(word[k]);
    out[n] = '\0';
    return 1;
}

int LoadChatFilterWords(const char* path)
{
    FILE* f = ZDOpenRegularFile(path);
    if (f == nullptr)
        return 0;
    int taken = 0, refused = 0;
    char line[256];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        size_t n = std::strlen(line);
        while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r' || line[n - 1] == ' '))
            line[--n] = '\0';
        if (n == 0)
            continue;
        if (AddChatFilterWord(line))
            taken++;
        else
            refused++;
    }
    std::fclose(f);
    if (refused > 0)
        vl_debug_log("Chat filter list: %d entries refused (letters only, at most %d, up to %d words)", refused,
                     CHAT_FILTER_WORD_SIZE - 1, CHAT_FILTER_CAPACITY);
    return taken;
}

int FilterChatLine(int player, char* text)
{
    text[CHAT_LINE_SIZE - 1] = '\0';
    const int n = (int)std::strlen(text);
    char lower[CHAT_LINE_SIZE];
    for (int k = 0; k <= n; k++)
        lower[k] = LowerAscii(text[k]);
    Player* p = player >= 0 && player < MAX_PLAYERS ? &players[player] : nullptr;
    if (p != nullptr)
        p->echoText[0] = '\0';
    int replaced = 0;
    for (int w = 0; w < chatFilterWordCount; w++) {
        const char* word = chatFilterWords[w];
        const int k = (int)std::strlen(word);
        for (int at = 0; at + k <= n; at++) {
            if (std::memcmp(lower + at, word, (size_t)k) != 0)
                continue;
            if (p != nullptr && p->echoText[0] == '\0')
                std::memcpy(p->echoText, text, sizeof p->echoText < CHAT_LINE_SIZE ? sizeof p->echoText : CHAT_LINE_SIZE);
            std::memcpy(text, CHAT_FILTER_REPLACEMENT, sizeof CHAT_FILTER_REPLACEMENT);
            replaced = 1;
        }
    }
    if (p != nullptr)
        p->echoText[sizeof p->echoText - 1] = '\0';
    return replaced;
}

int RunChatCommand(int player, char* text)
{
    if (player < 0 || player >= MAX_PLAYERS || text == nullptr)
        return 0;
    text[CHAT_LINE_SIZE - 1] = '\0';
    // Any line that begins with the command word may carry the password
    // (also a mistyped one without the blank): it is never broadcast, and
    // the typed line is not kept. Only an unfiltered line with the blank is
    // a login try.
    const size_t word = std::strlen(ADMIN_LOGIN_PREFIX) - 1;
    if (std::strncmp(text, ADMIN_LOGIN_PREFIX, word) == 0) {
        const int filtered = FilterChatLine(player, text);
        if (!filtered && text[word] == ' ') {
            const int wasAdmin = players[player].isAdmin;
            AdminLogin(player, text);
            // What follows the command word is the password: never logged.
            vl_debug_log("game: %.*s: %.*s<password not logged> (%s)", PLAYER_NAME_SIZE, players[player].name,
                         (int)word + 1, ADMIN_LOGIN_PREFIX,
                         wasAdmin ? "already an admin" : players[player].isAdmin ? "now an admin" : "refused");
        }
        players[player].echoText[0] = '\0';
        return 1;
    }
    FilterChatLine(player, text);
    if (text[0] != '/' || !players[player].isAdmin)
        return 0;
    vl_debug_log("game: admin %.*s: %.*s", PLAYER_NAME_SIZE, players[player].name, CHAT_LINE_SIZE, text);
    RunAdminCommands(player, text);
    return 1;
}

void ResetChatFilter()
{
    std::memset(chatFilterWords, 0, sizeof chatFilterWords);
    chatFilterWordCount = 0;
    std::memset(accountLoginTries, 0, sizeof accountLoginTries);
}
