// Helpers for the game-mode tests: players with bodies made by hand (a human
// record in use at a place, no physics), and counting the events posted.
#pragma once

#include "humans/human.h"
#include "items/item_types.h"
#include "rules_fixture.h"
#include "sim/game_events.h"
#include "sim/player.h"

class ModeTest : public RulesTest
{
protected:
    void SetUp() override
    {
        RulesTest::SetUp();
        vl_SetupItemTypes();
    }
    // Player i in use with a body (human record i) at the place.
    void AddBodiedPlayer(int i, int corporation, const Vec3& at, int health = 100)
    {
        AddPlayer(i, corporation);
        humans[i].inUse = 1;
        humans[i].health = health;
        humans[i].vehicleIndex = -1;
        humans[i].position = at;
        humans[i].bones[BONE_PELVIS].position = at;
        players[i].humanIndex = i;
    }
    void AddPlayer(int i, int corporation)
    {
        players[i].inUse = 1;
        players[i].corporation = corporation;
        players[i].humanIndex = -1;
        players[i].accountIndex = -1;
    }
    // Events of the type (and subtype in args[1] when not -1) since the
    // ring was emptied.
    static int CountEvents(int type, int subtype = -1, int player = -1)
    {
        int n = 0;
        for (int e = 0; e < gameEventWrite; e++) {
            const GameEvent& g = gameEvents[e];
            if (g.type != type)
                continue;
            if (subtype != -1 && g.args[1] != subtype)
                continue;
            if (player != -1 && g.args[0] != player)
                continue;
            n++;
        }
        return n;
    }
};
