// The host's handling of every chat line a player sends: the word filter,
// the administrator password login and, for administrators, the admin
// commands. Runs on the host inside the player rules step.
#pragma once

#include <cstdint>

constexpr int CHAT_LINE_SIZE = 64;            // 63 characters and a NUL
constexpr int CHAT_FILTER_WORD_SIZE = 32;     // a filtered word, NUL included
constexpr int CHAT_FILTER_CAPACITY = 64;
// The text a line containing a filtered word is replaced with.
constexpr char CHAT_FILTER_REPLACEMENT[] = "i'm an idiot";
// The file of filtered words (one per line, letters only) in the start-up folder.
constexpr char CHAT_FILTER_FILE[] = "chatfilter.txt";
// "/admin " and the password; only the first tries of a player can log in.
constexpr char ADMIN_LOGIN_PREFIX[] = "/admin ";
constexpr int ADMIN_LOGIN_TRIES = 4;
// Login tries are also counted per roster account, so that rejoining (a new
// player record) does not give fresh guesses.
constexpr int ADMIN_TRY_ACCOUNTS = 32768;

extern char chatFilterWords[CHAT_FILTER_CAPACITY][CHAT_FILTER_WORD_SIZE];   // lower case
extern int32_t chatFilterWordCount;

// Adds a filtered word (letters only, compared without case); 0 when it is
// refused (empty, too long, not letters, list full).
int AddChatFilterWord(const char* word);
// Reads the filtered words from a file; a missing file leaves the list empty.
// Returns the number of words taken.
int LoadChatFilterWords(const char* path);

// Replaces text (63 characters and a NUL, changed in place) by the
// replacement when it contains a filtered word in any case; the line as
// typed goes to the player's echoText, which every line clears first.
// Returns 1 when the line was replaced.
int FilterChatLine(int player, char* text);

// The whole handling of one chat line of player (filter, login, admin
// commands). Non-zero when the line must not be broadcast: every line that
// begins with "/admin" (it may carry the password) and every command line
// of an administrator. Lines of other players that begin with "/" return 0.
int RunChatCommand(int player, char* text);

// An empty filter list and no counted tries (start-up state).
void ResetChatFilter();
