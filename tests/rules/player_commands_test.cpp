#include <cstring>
#include <vector>

#include "humans/hand_actions.h"
#include "items/item_data_streams.h"
#include "items/item_logic.h"
#include "rules/game_rules.h"
#include "records/effect_sounds.h"
#include "player_rules_fixture.h"
#include "records/server_roster.h"
#include "rules/pending_calls.h"
#include "rules/player_commands.h"
#include "sim/entity_delete.h"
#include "sim/game_events.h"

namespace {

class CommandRulesTest : public PlayerRulesTest
{
protected:
    static void Queue(int player, int kind, int a, int b)
    {
        Player* p = &players[player];
        PlayerCommand* c = &p->commands[p->commandWrite];
        std::memset(c, 0, sizeof *c);
        c->kind = kind;
        c->a = a;
        c->b = b;
        p->commandWrite = (p->commandWrite + 1) % PLAYER_COMMAND_RING_SIZE;
    }

    static int CountEvents(int type)
    {
        int n = 0;
        for (int i = 0; i < gameEventWrite; i++)
            n += gameEvents[i].type == type;
        return n;
    }
};

} // namespace

TEST_F(CommandRulesTest, HandActionsQueueTheirKindsAndParameters)
{
    const int h = MakePlayerHuman(0);
    ASSERT_NE(h, -1);
    players[0].inputs[7] = 0.5f;
    struct Case
    {
        int action, kind, param;
    } cases[] = {
        {3, 2, 0}, {5, 2, 2}, {7, 2, 4}, {8, 3, 0}, {1, 1, 0},
    };
    for (const Case& c : cases) {
        const int w = humans[h].handActionWrite;
        Queue(0, COMMAND_ACTION, c.action, 1);
        UpdatePlayerRules(0);
        ASSERT_EQ(humans[h].handActionWrite, (w + 1) % HAND_ACTION_QUEUE_SIZE) << c.action;
        EXPECT_EQ(humans[h].handActions[w].kind, c.kind) << c.action;
        EXPECT_EQ(humans[h].handActions[w].param, c.param) << c.action;
        EXPECT_EQ(humans[h].handActions[w].hand, 1) << c.action;
    }
    // The throw carries 8 x input 7 as float bits.
    const int w = humans[h].handActionWrite;
    Queue(0, COMMAND_ACTION, 2, 0);
    UpdatePlayerRules(0);
    EXPECT_EQ(humans[h].handActions[w].kind, 0);
    float strength;
    std::memcpy(&strength, &humans[h].handActions[w].param, sizeof strength);
    EXPECT_EQ(strength, 4.0f);
    // Unknown actions queue nothing.
    const int before = humans[h].handActionWrite;
    Queue(0, COMMAND_ACTION, 9, 0);
    Queue(0, COMMAND_ACTION, 0, 0);
    UpdatePlayerRules(0);
    EXPECT_EQ(humans[h].handActionWrite, before);
}

// The hand a command names: 0 and 1 are the hands, 2 and 3 let the action
// choose (or, for a pick-up, name worn slot 2, which takes guns only).
// Anything else is refused by the host whatever action it comes with: a
// hand of 3 to 7 would name a worn slot.
TEST_F(CommandRulesTest, AHandActionNamesOnlyTheHandsOrAChoice)
{
    const int h = MakePlayerHuman(0);
    ASSERT_NE(h, -1);
    const int actions[] = {1, 2, 3, 7, 8};
    const int hands[] = {-1, 0, 1, 2, 3, 4, 5, 7, 65535};
    for (int action : actions) {
        for (int hand : hands) {
            SCOPED_TRACE(testing::Message() << "action " << action << " hand " << hand);
            humans[h].handActionRead = humans[h].handActionWrite;
            const int w = humans[h].handActionWrite;
            Queue(0, COMMAND_ACTION, action, hand);
            UpdatePlayerRules(0);
            EXPECT_EQ(players[0].commandRead, players[0].commandWrite);
            if (hand >= 0 && hand <= 3) {
                ASSERT_EQ(humans[h].handActionWrite, (w + 1) % HAND_ACTION_QUEUE_SIZE);
                EXPECT_EQ(humans[h].handActions[w].hand, hand);
            } else {
                EXPECT_EQ(humans[h].handActionWrite, w);
            }
        }
    }
}

// What the commands then do with an item: a pick-up puts it into the hand
// named, and into worn slot 2 only when it is a gun; it never reaches a
// worn slot named as the hand. Into worn slots 3..7 an item goes only by the
// worn-slot action, which keeps its type rule (a bandage may be worn, a
// melon may not).
TEST_F(CommandRulesTest, ACommandPutsAnItemIntoAWornSlotOnlyByTheWornSlotRule)
{
    struct Case
    {
        const char* what;
        int action;
        int hand;
        int type;
        bool inHand1;  // held in hand 1 before, else lying in view
        int slotAfter; // -1: not held
    };
    const Case cases[] = {
        {"melon picked up into hand 0", 8, 0, ITEM_WATERMELON, false, 0},
        {"melon picked up into slot 2", 8, 2, ITEM_WATERMELON, false, -1},
        {"gun picked up into slot 2", 8, 2, ITEM_9MM, false, 2},
        {"melon picked up into slot 5", 8, 5, ITEM_WATERMELON, false, -1},
        {"gun picked up into slot 7", 8, 7, ITEM_9MM, false, -1},
        {"bandage worn in slot 3", 4, 3, ITEM_BANDAGE, true, 3},
        {"melon kept from slot 3", 4, 3, ITEM_WATERMELON, true, 1},
        {"melon with slot 5 named as the hand", 4, 5, ITEM_WATERMELON, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int h = MakePlayerHuman(0);
        ASSERT_NE(h, -1);
        const Vec3 head = humans[h].bones[BONE_HEAD].position;
        const Vec3 inView{head.x, head.y, head.z - 1.0f};
        const Mat3 r = Identity();
        const int item = vl_CreateItem(c.type, &inView, nullptr, &r);
        ASSERT_NE(item, -1);
        if (c.inHand1) {
            ASSERT_EQ(PutItem(item, -1, h, 1), 1);
        }
        Queue(0, COMMAND_ACTION, c.action, c.hand);
        UpdatePlayerRules(0);
        for (int tick = 0; tick < 20; tick++)
            ProcessHandActions(h);
        if (c.slotAfter == -1) {
            EXPECT_EQ(items[item].holderHuman, -1);
        } else {
            EXPECT_EQ(items[item].holderHuman, h);
            EXPECT_EQ(items[item].slot, c.slotAfter);
        }
        items[item].lifetime = 0;
        RemoveItemFromPlace(item);
        items[item].inUse = 0;
        DeleteHuman(h);
        players[0].humanIndex = -1;
    }
}

TEST_F(CommandRulesTest, AFullRingIsEmptiedInOneCall)
{
    const int h = MakePlayerHuman(1);
    players[1].commandRead = 5;
    players[1].commandWrite = 5;
    for (int k = 0; k < 63; k++)
        Queue(1, COMMAND_ACTION, 3, 0);
    UpdatePlayerRules(1);
    EXPECT_EQ(players[1].commandRead, players[1].commandWrite);
    EXPECT_EQ(humans[h].handActionWrite, 63 % HAND_ACTION_QUEUE_SIZE);
}

TEST_F(CommandRulesTest, CashSelectionStaysOnTheBills)
{
    const int h = MakePlayerHuman(0);
    const int stack = GiveItem(h, ITEM_CASH_STACK, 0);
    items[stack].cashTop = 2;
    items[stack].cashBills = 1u | (2u << 3) | (3u << 6);
    struct Step
    {
        int input, selected;
    } steps[] = {{1, 0}, {0, 1}, {0, 2}, {0, 2}, {1, 1}};
    for (const Step& s : steps) {
        Queue(0, COMMAND_ITEM_KEY, stack, s.input);
        UpdatePlayerRules(0);
        EXPECT_EQ(items[stack].cashSelected, s.selected);
    }
}

TEST_F(CommandRulesTest, ABillMovesIntoAnEmptyHandAsANewStack)
{
    const int h = MakePlayerHuman(0);
    const int stack = GiveItem(h, ITEM_CASH_STACK, 1);
    items[stack].cashTop = 0;
    items[stack].cashBills = 5u;
    Queue(0, COMMAND_ITEM_KEY, stack, 2);
    UpdatePlayerRules(0);
    const int moved = SlotItem(h, 0);
    ASSERT_NE(moved, -1);
    ASSERT_NE(moved, stack);
    EXPECT_EQ(items[moved].type, ITEM_CASH_STACK);
    EXPECT_EQ(items[moved].cashTop, 0);
    EXPECT_EQ(items[moved].cashBills, 5u);
    EXPECT_EQ(GetCashValue(moved), CashBillValue(5));
    // The emptied stack goes (its last bill makes it expire).
    EXPECT_TRUE(!items[stack].inUse || items[stack].lifetime == 0);
}

TEST_F(CommandRulesTest, ABillIntoAFullStackChangesNothing)
{
    const int h = MakePlayerHuman(0);
    const int full = GiveItem(h, ITEM_CASH_STACK, 0);
    items[full].cashTop = 9;
    items[full].cashBills = 01111111111u;
    const int stack = GiveItem(h, ITEM_CASH_STACK, 1);
    items[stack].cashTop = 1;
    items[stack].cashBills = 2u | (3u << 3);
    Queue(0, COMMAND_ITEM_KEY, stack, 3);
    UpdatePlayerRules(0);
    EXPECT_EQ(items[full].cashTop, 9);
    EXPECT_EQ(items[full].cashBills, 01111111111u);
    EXPECT_EQ(items[stack].cashTop, 1);
    EXPECT_EQ(items[stack].cashBills, 2u | (3u << 3));
}

TEST_F(CommandRulesTest, DiallingFourOnesCallsElevenEleven)
{
    const int h = MakePlayerHuman(0);
    const int phone = GiveItem(h, ITEM_CELL_PHONE, 0);
    items[phone].phoneState = 1;
    items[phone].cooldown = 0;
    for (int d = 0; d < 10; d++)
        effectSounds.keypadTone[d] = 40 + d;
    const int eventsBefore = gameEventWrite;
    for (int k = 0; k < 4; k++)
        Queue(0, COMMAND_ITEM_KEY, phone, 1);
    UpdatePlayerRules(0);
    EXPECT_EQ(items[phone].dialedNumber, 1111);
    int states = 0;
    int tones = 0;
    for (int i = eventsBefore; i < gameEventWrite; i++) {
        states += gameEvents[i].type == EVENT_ITEM_STATE;
        tones += gameEvents[i].type == EVENT_ITEM_SOUND && gameEvents[i].args[0] == 41;
    }
    EXPECT_EQ(states, 4);
    EXPECT_EQ(tones, 4);
    // A value above 9, or a phone not dialling, adds no digit.
    Queue(0, COMMAND_ITEM_KEY, phone, 12);
    UpdatePlayerRules(0);
    items[phone].phoneState = 0;
    Queue(0, COMMAND_ITEM_KEY, phone, 3);
    UpdatePlayerRules(0);
    EXPECT_EQ(items[phone].dialedNumber, 1111);
    for (int d = 0; d < 10; d++)
        effectSounds.keypadTone[d] = -1;
}

TEST_F(CommandRulesTest, TheDialBufferStopsBeforeItOverflows)
{
    const int h = MakePlayerHuman(0);
    const int phone = GiveItem(h, ITEM_CELL_PHONE, 1);
    items[phone].phoneState = 1;
    for (int k = 0; k < 14; k++)
        Queue(0, COMMAND_ITEM_KEY, phone, 9);
    UpdatePlayerRules(0);
    EXPECT_EQ(items[phone].dialedNumber, 999999999);
}

TEST_F(CommandRulesTest, ItemInputNeedsTheItemInAHand)
{
    const int h = MakePlayerHuman(0);
    const int phone = GiveItem(h, ITEM_CELL_PHONE, 3);
    items[phone].phoneState = 1;
    Queue(0, COMMAND_ITEM_KEY, phone, 4);
    Queue(0, COMMAND_ITEM_KEY, -7, 4);
    Queue(0, COMMAND_ITEM_KEY, MAX_ITEMS + 3, 4);
    UpdatePlayerRules(0);
    EXPECT_EQ(items[phone].dialedNumber, 0);
}

TEST_F(CommandRulesTest, ChatFromTheNetworkIsBoundedAndTerminated)
{
    MakePlayerHuman(0);
    Player* p = &players[0];
    PlayerCommand* c = &p->commands[p->commandWrite];
    c->kind = COMMAND_TEXT;
    c->a = 1000;   // a length no ring entry can hold
    c->b = 1;
    std::memset(c->text, 'z', sizeof c->text);
    p->commandWrite += 1;
    const int before = gameEventWrite;
    UpdatePlayerRules(0);
    ASSERT_EQ(gameEventWrite, before + 1);
    EXPECT_EQ(gameEvents[before].type, EVENT_TEXT);
    EXPECT_EQ(std::strlen(gameEvents[before].text), 63u);
}

// An administrator's rating goes to the roster account and to every player
// in use on it (whom the player step then keeps writing back to it).
TEST_F(CommandRulesTest, AnAdminsRatingReachesThePlayersOnTheAccount)
{
    serverAccountCount = 4;
    std::strcpy(serverAccounts[3].name, "Zed");
    players[0].inUse = 1;
    players[0].isAdmin = 1;
    players[5].inUse = 1;
    players[5].accountIndex = 3;
    players[5].crimePoints = 7;
    players[6].inUse = 1;
    players[6].accountIndex = 2;
    players[6].crimePoints = 9;
    Queue(0, COMMAND_SET_RATING, 3, 250);
    UpdatePlayerRules(0);
    EXPECT_EQ(players[5].crimePoints, 250);
    EXPECT_EQ(players[6].crimePoints, 9);
    EXPECT_EQ(serverAccounts[3].crimeRecord, 250);
    ASSERT_GT(gameEventWrite, 0);
    EXPECT_STREQ(gameEvents[gameEventWrite - 1].text, "Zed 3 rating 250");
    EXPECT_EQ(gameEvents[gameEventWrite - 1].args[1], TEXT_CHANNEL_ADMIN);
}

// A line spoken with a phone in the first hand comes out of the phone at the
// other end of the call; one spoken with a walkie-talkie in either hand out
// of every other walkie-talkie on its channel. A call that is not mutual
// carries nothing.
TEST_F(CommandRulesTest, SpeechTravelsThroughACallAndAWalkieTalkieChannel)
{
    const int h = MakePlayerHuman(0);
    humans[h].health = 100;
    roundState = ROUND_STATE_RUNNING;
    const int phone = GiveItem(h, ITEM_CELL_PHONE, 0);
    const int walkie = GiveItem(h, ITEM_WALKIE_TALKIE, 1);
    const int farPhone = MakeItem(ITEM_CELL_PHONE, Vec3{300.0f, 30.0f, 250.0f});
    items[phone].linkedPhone = farPhone;
    items[farPhone].linkedPhone = phone;
    items[walkie].channel = 5;
    int others[3];
    for (int k = 0; k < 3; k++) {
        others[k] = MakeItem(ITEM_WALKIE_TALKIE, Vec3{200.0f + 10.0f * (float)k, 30.0f, 90.0f});
        items[others[k]].channel = 5;
    }
    const int elsewhere = MakeItem(ITEM_WALKIE_TALKIE, Vec3{250.0f, 30.0f, 90.0f});
    items[elsewhere].channel = 6;
    UpdateItemLogic();   // the channel lists

    auto speak = [](const char* text) {
        const int before = gameEventWrite;
        QueueTextCommand(0, text);
        UpdatePlayerRules(0);
        return before;
    };
    int first = speak("over here");
    std::vector<int> sources;
    int speech = 0;
    for (int i = first; i < gameEventWrite; i++) {
        if (gameEvents[i].type != EVENT_TEXT)
            continue;
        EXPECT_STREQ(gameEvents[i].text, "over here");
        if (gameEvents[i].args[1] == TEXT_CHANNEL_SPEECH)
            speech++;
        else if (gameEvents[i].args[1] == TEXT_CHANNEL_PHONE)
            sources.push_back(gameEvents[i].args[2]);
    }
    EXPECT_EQ(speech, 1);
    EXPECT_EQ(sources, (std::vector<int>{farPhone, others[0], others[1], others[2]}));

    // The far phone hung up on another call: nothing comes out of it.
    items[farPhone].linkedPhone = -1;
    first = speak("hello?");
    int phoneLines = 0;
    for (int i = first; i < gameEventWrite; i++)
        if (gameEvents[i].type == EVENT_TEXT && gameEvents[i].args[2] == farPhone &&
            gameEvents[i].args[1] == TEXT_CHANNEL_PHONE)
            phoneLines++;
    EXPECT_EQ(phoneLines, 0);
}

// Only the phone in the first hand carries what he says: the same live call
// held in the second hand stays silent (a walkie-talkie works from either).
TEST_F(CommandRulesTest, SpeechGoesThroughACallOnlyFromTheFirstHand)
{
    const int h = MakePlayerHuman(0);
    humans[h].health = 100;
    roundState = ROUND_STATE_RUNNING;
    const int walkie = GiveItem(h, ITEM_WALKIE_TALKIE, 0);
    const int phone = GiveItem(h, ITEM_CELL_PHONE, 1);
    const int farPhone = MakeItem(ITEM_CELL_PHONE, Vec3{300.0f, 30.0f, 250.0f});
    items[phone].linkedPhone = farPhone;
    items[farPhone].linkedPhone = phone;
    items[walkie].channel = 3;
    const int other = MakeItem(ITEM_WALKIE_TALKIE, Vec3{200.0f, 30.0f, 90.0f});
    items[other].channel = 3;
    UpdateItemLogic();

    const int first = gameEventWrite;
    QueueTextCommand(0, "can you hear me");
    UpdatePlayerRules(0);
    std::vector<int> sources;
    for (int i = first; i < gameEventWrite; i++)
        if (gameEvents[i].type == EVENT_TEXT && gameEvents[i].args[1] == TEXT_CHANNEL_PHONE)
            sources.push_back(gameEvents[i].args[2]);
    EXPECT_EQ(sources, (std::vector<int>{other}));
}
