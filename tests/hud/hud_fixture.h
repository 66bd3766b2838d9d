// A clean HUD state with a recorder in place of the drawing layer: each
// test fills the few replicated records it needs and reads back the calls.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "draw/gui.h"
#include "foundation/input_state.h"
#include "hud/hud_draw.h"
#include "hud/hud_state.h"
#include "humans/human.h"
#include "items/item.h"
#include "items/message_feed.h"
#include "render/eliminator_roles.h"
#include "rules/corporation.h"
#include "rules/eliminator_mode.h"
#include "rules/escort_mode.h"
#include "rules/game_rules.h"
#include "rules/mute_list.h"
#include "rules/player_commands.h"
#include "rules/race_mode.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/player.h"

// The icon entries of the asset loader, declared here rather than through its
// header, whose texture names clash with the drawing layer's.
extern int32_t itemIcons[256];
extern int32_t voiceIcons[3];

class HudTest : public ::testing::Test
{
protected:
    static HudRecorder recorder;

    void SetUp() override
    {
        ResetHud();
        ResetPlayerTables();
        ResetMessageFeed();
        std::memset(humans, 0, sizeof humans);
        std::memset(items, 0, sizeof items);
        std::memset(itemTypes, 0, sizeof itemTypes);
        std::memset(corporations, 0, sizeof corporations);
        std::memset(stockRecords, 0, sizeof stockRecords);
        std::memset(versusScores, 0, sizeof versusScores);
        ResetMuteList();
        std::memset(eliminatorTeams, 0, sizeof eliminatorTeams);
        std::memset(keyDown, 0, sizeof keyDown);
        std::memset(&guiMouse, 0, sizeof guiMouse);
        voiceIcons[0] = 1;
        voiceIcons[1] = 2;
        voiceIcons[2] = 3;
        for (int t = 0; t < 256; t++)
            itemIcons[t] = -1;
        eliminatorTeamCount = 0;
        eliminatorSavior = -1;
        eliminatorMarker = Vec3{0, 0, 0};
        gameMode = 0;
        roundState = 0;
        roundTimer = 0;
        roundElapsed = 0;
        roundNumber = 0;
        weeklyRounds = 0;
        worldClock = 0;
        escortResult = 0;
        raceClock = 0;
        speechRange = 1;
        ClearHudRecorder(&recorder);
        hudRecorder = &recorder;
    }

    void TearDown() override { hudRecorder = nullptr; }

    // A player in use with a name; returns its index.
    int AddPlayer(int index, const char* name, int corporation = CORPORATION_NONE)
    {
        Player& p = players[index];
        p.inUse = 1;
        std::snprintf(p.name, sizeof p.name, "%s", name);
        p.corporation = corporation;
        p.humanIndex = -1;
        return index;
    }

    // A human in use owned by the player, with full health.
    int AddHuman(int index, int player)
    {
        Human& h = humans[index];
        h.inUse = 1;
        h.playerIndex = player;
        h.health = 100;
        h.vehicleIndex = -1;
        for (int k = 0; k < HUMAN_PART_GROUP_COUNT; k++)
            h.partHealth[k] = 100;
        h.bones[0].rotation = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        if (player >= 0)
            players[player].humanIndex = index;
        return index;
    }

    // An item of the type in the human's carrying slot.
    int Hold(int human, int slot, int item, int type)
    {
        items[item].inUse = 1;
        items[item].type = type;
        HumanSlot& s = humans[human].slots[slot];
        s.items[s.count++] = item;
        return item;
    }

    void Feed(int slot, int kind, int life, int subject, const char* text, int range = 1)
    {
        FeedMessage& m = feedMessages[slot];
        m.kind = kind;
        m.life = life;
        m.subject = subject;
        m.range = range;
        std::snprintf(m.text, sizeof m.text, "%s", text);
        m.textLength = (int)std::strlen(m.text);
    }

    std::vector<const HudCall*> Texts() const
    {
        std::vector<const HudCall*> out;
        for (int i = 0; i < recorder.callCount; i++) {
            if (recorder.calls[i].kind == HUD_CALL_TEXT)
                out.push_back(&recorder.calls[i]);
        }
        return out;
    }

    std::vector<std::string> TextStrings() const
    {
        std::vector<std::string> out;
        for (const HudCall* c : Texts())
            out.push_back(c->text);
        return out;
    }

    // The first text call with exactly this text, or null.
    const HudCall* FindText(const std::string& text) const
    {
        for (const HudCall* c : Texts()) {
            if (text == c->text)
                return c;
        }
        return nullptr;
    }

    std::vector<const HudCall*> Calls(int kind) const
    {
        std::vector<const HudCall*> out;
        for (int i = 0; i < recorder.callCount; i++) {
            if (recorder.calls[i].kind == kind)
                out.push_back(&recorder.calls[i]);
        }
        return out;
    }
};
