// Player names cleaned before others see them.
#include <gtest/gtest.h>

#include <cstring>

#include "net/session.h"
#include "sim/player.h"

namespace {

TEST(PlayerNameTest, CleaningTable)
{
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"Alice", "Alice"},
        {"  Bob  ", "Bob"},
        {"a/b/c", "a b c"},
        {"/ /", "Noname"},
        {"", "Noname"},
        {"   ", "Noname"},
        {" Mid dle ", "Mid dle"},
    };
    for (const Case& c : cases) {
        std::memset(players[3].name, 'x', PLAYER_NAME_SIZE);
        std::strcpy(players[3].name, c.in);
        SanitizePlayerName(3);
        EXPECT_STREQ(players[3].name, c.out) << '"' << c.in << '"';
    }
    // A full name without its NUL is cut at byte 31.
    std::memset(players[3].name, 'y', PLAYER_NAME_SIZE);
    players[3].name[0] = ' ';
    SanitizePlayerName(3);
    EXPECT_EQ(std::strlen(players[3].name), 30u);
    SanitizePlayerName(-1);
    SanitizePlayerName(MAX_PLAYERS);
}

}  // namespace
