/*
 * Checks the command ring that each player record carries. Queue calls fill the entry at
 * commandWrite and move it on, PendingCommandCount tells how many entries still wait, and
 * UpdatePlayerRules consumes them until commandRead has caught up. The tests set the indices by
 * hand to force a wrap, and change an entry after queuing to imitate bad input.
 */
#include <cstring>
#include <string>

#include "rules/player_commands.h"
#include "rules_fixture.h"
#include "sim/game_events.h"
#include "sim/player.h"

TEST_F(RulesTest, CommandsWrapAroundTheRingInOrder)
{
    Player* p = &players[3];
    // Starting at 60 puts the wrap inside the batch: four entries fill 60 to 63 and six fill 0 to
    // 5, so commandWrite ends at 70 - 64 = 6.
    p->commandWrite = 60;
    p->commandRead = 60;
    for (int k = 0; k < 10; k++)
        QueueActionCommand(3, 100 + k, k, -1);
    EXPECT_EQ(p->commandWrite, 6);
    EXPECT_EQ(PendingCommandCount(3), 10);
    const int expected[10] = {60, 61, 62, 63, 0, 1, 2, 3, 4, 5};
    for (int k = 0; k < 10; k++) {
        EXPECT_EQ(p->commands[expected[k]].kind, COMMAND_ACTION);
        EXPECT_EQ(p->commands[expected[k]].a, 100 + k) << k;
        EXPECT_EQ(p->commands[expected[k]].c, -1);
    }
    p->inUse = 1;
    UpdatePlayerRules(3);
    EXPECT_EQ(p->commandRead, 6);
    EXPECT_EQ(PendingCommandCount(3), 0);
}

TEST_F(RulesTest, TextCommandsKeepLengthRangeAndUpToSixtyThreeCharacters)
{
    const std::string exact(63, 'x');
    const std::string longer(80, 'y');
    speechRange = 2;
    QueueTextCommand(0, exact.c_str());
    QueueTextCommand(0, longer.c_str());
    QueueTextCommand(0, "");
    const PlayerCommand* c = players[0].commands;
    EXPECT_EQ(c[0].kind, COMMAND_TEXT);
    EXPECT_EQ(c[0].a, 63);
    EXPECT_EQ(c[0].b, 2);
    EXPECT_EQ(std::memcmp(c[0].text, exact.data(), 63), 0);
    EXPECT_EQ(c[1].a, 63);  // cut to what the entry holds
    EXPECT_EQ(c[2].a, 0);
    // Players outside the table are ignored.
    QueueTextCommand(-1, "a");
    // MAX_PLAYERS is the first index past the table, the counterpart of -1 at the other end.
    QueueTextCommand(MAX_PLAYERS, "a");
    QueueActionCommand(-1, 1, 0, 0);
    EXPECT_EQ(players[0].commandWrite, 3);
}

TEST_F(RulesTest, ATextWithoutALivingHumanBecomesAChatLine)
{
    players[0].inUse = 1;
    players[0].humanIndex = -1;
    QueueTextCommand(0, "hello");
    // A length from the network past the entry is bounded, not read past.
    players[0].commands[0].a = 1000;
    const int before = gameEventWrite;
    UpdatePlayerRules(0);
    EXPECT_EQ(gameEventWrite, before + 1);
    EXPECT_EQ(players[0].commandRead, 1);
}
