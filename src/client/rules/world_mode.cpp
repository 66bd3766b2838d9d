// World mode. The day runs on worldClock, 10 units a tick: the day start at
// 8:00, the day's projects one game second later, offers and intel every
// quarter hour to 16:45, upkeep every five minutes, the daily counters
// every quarter hour, and at 19:00 the payout, the saves and the reset.
#include "rules/world_mode.h"

#include "foundation/game_random.h"
#include "foundation/vec3_ops.h"
#include "humans/human.h"
#include "items/carrying.h"
#include "items/item.h"
#include "items/item_documents.h"
#include "items/item_types.h"
#include "rules/corporation.h"
#include "rules/corporation_events.h"
#include "rules/file_trades.h"
#include "rules/game_reset.h"
#include "rules/game_rules.h"
#include "rules/game_spawn.h"
#include "rules/intel.h"
#include "rules/lab_guards.h"
#include "rules/mode_helpers.h"
#include "rules/missions.h"
#include "rules/mode_services.h"
#include "rules/rules_calls.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/player.h"
#include "vehicles/vehicle.h"
#include "world/building_placement.h"
#include "world/generate_world.h"

// StartDay sets this to WORLD_CLOCK_STEP and ResetWorldMode clears it; at 0 RunDay would leave the
// clock standing.
int32_t worldClockStep;

namespace {

constexpr int32_t WORLD_HUNGER_STEP = 2;    // stamina ceiling lost each five-minute upkeep
constexpr int32_t WORLD_HUNGER_FLOOR = 7;

// Expires an item by setting its lifetime to 0, along with its first child, which is also taken
// out of it. Indexes out of range and records not in use are ignored, so callers may pass slot
// entries unchecked.
void DeleteCarriedItem(int item)
{
    if (item < 0 || item >= MAX_ITEMS || !items[item].inUse)
        return;
    Item* it = &items[item];
    if (it->childCount > 0) {
        const int child = it->children[0];
        if (child >= 0 && child < MAX_ITEMS) {
            items[child].lifetime = 0;
            TakeItemFromContainer(child, item);
        }
    }
    it->lifetime = 0;
}

// Frees the records of bots that have no body or whose leave time has passed. A leaveTime of 0
// means no departure is set. The time passed in is the clock before this tick's step.
void DepartBots(int32_t now)
{
    for (int i = 0; i < MAX_PLAYERS; i++) {
        Player* p = &players[i];
        if (!p->inUse || !p->isBot)
            continue;
        if (p->humanIndex == -1) {
            p->inUse = 0;
            continue;
        }
        if (p->leaveTime == 0 || now <= p->leaveTime)
            continue;
        if (PlayerHasHuman(i)) {
            Human* h = &humans[p->humanIndex];
            const int v = h->vehicleIndex;
            if (v >= 0 && v < MAX_VEHICLES && vehicles[v].inUse) {
                const int d = vehicles[v].aiDriver;
                if (d >= 0 && d < MAX_AI_DRIVERS) {
                    // The car's AI driver outlives the bot, so its mark of being bot-driven is
                    // taken off here.
                    aiDrivers[d].state = 1;
                    aiDrivers[d].botDriven = 0;
                }
            }
            for (const HumanSlot& slot : h->slots)
                for (int k = 0; k < slot.count && k < HUMAN_SLOT_ITEMS; k++)
                    DeleteCarriedItem(slot.items[k]);
            // The body is cut loose from the player before the record is freed; otherwise it would
            // still name a record that another player may take.
            h->removeTimer = 0;
            h->playerIndex = -1;
        }
        p->inUse = 0;
    }
}

void StartDay()
{
    roundTimer = roundLength;
    roundState = ROUND_STATE_RUNNING;
    worldClock = WORLD_DAY_START;
    worldClockStep = WORLD_CLOCK_STEP;
    SpawnTrains();
    SpawnRandomTraffic(modeSettings.worldTraffic);
    if (placedBuildings)
        for (int b = 0; b < placedBuildingCount; b++)
            if (placedBuildings[b].kind == BUILDING_LAB)
                PostBuildingGuards(b, 0);
    for (int c = 0; c < CORPORATION_COUNT; c++) {
        // The pools start the day empty. An intel countdown of 0 makes OffersAndIntel write a
        // document at its next run instead of counting down.
        corporationPools[c].budget = 0;
        corporationPools[c].creditLimit = 0;
        corporationPools[c].words[POOL_INTEL_COUNTDOWN] = 0;
    }
}

// The used-name flags are cleared before any project is made, and the documents are scattered once
// all projects exist.
void CreateDayProjects()
{
    for (int32_t& used : secretFileNameUsed)
        used = 0;
    highValueProject = vl_rand() % FILE_TRADE_PROJECTS;
    ReserveBriefContents();
    for (int p = 0; p < FILE_TRADE_PROJECTS; p++)
        CreateTradeProject();
    ScatterProjectDocuments();
}

// Offers are updated for every corporation, intel just for those with members. A countdown of 3
// lets three quarter hours pass and writes on the fourth.
void OffersAndIntel()
{
    for (int c = 0; c < CORPORATION_COUNT; c++)
        UpdateCorporationOffers(c);
    for (int c = 0; c < CORPORATION_COUNT; c++) {
        if (corporations[c].memberCount <= 0)
            continue;
        int32_t* countdown = &corporationPools[c].words[POOL_INTEL_COUNTDOWN];
        if (*countdown > 0)
            (*countdown)--;
        else
            WriteIntelDocument(c);
    }
}

// Closes the day in a fixed order: payouts, then inventories and body positions, then the roster,
// and the reset last, because the saving loop still reads the live bodies.
void EndDay()
{
    for (int c = 0; c < CORPORATION_COUNT; c++)
        PayOutCorporationPool(c);
    savedVehicleCount = 0;
    for (int i = 0; i < MAX_PLAYERS; i++) {
        Player* p = &players[i];
        if (!p->inUse)
            continue;
        SavePlayerInventory(i);
        if (!PlayerHasHuman(i)) {
            // Without a body there is no position to keep, so the saved one is marked invalid.
            p->savedValid = 0;
            continue;
        }
        const Human* h = &humans[p->humanIndex];
        p->savedValid = 1;
        p->savedPosition = h->bones[BONE_PELVIS].position;
        p->savedHeading = h->yaw;
        p->savedVehicle = h->vehicleIndex;
        p->savedSeat = h->seat;
    }
    if (rulesCalls.saveServerRoster != nullptr)
        rulesCalls.saveServerRoster();
    vl_ResetGame();
}

// Runs every tick and compares the expiry for equality, so an expiry has to be a clock value that
// a tick lands on, a multiple of 10 with the present step.
void ExpireMissions(int32_t T)
{
    for (int c = 0; c < CORPORATION_COUNT; c++) {
        // The cast drops the fraction: a price of 12.37 becomes 123.
        stockRecords[c].priceTimesTen = (int32_t)(stockRecords[c].price * 10.0f);
        for (int s = 0; s < CORPORATION_MISSION_SLOTS; s++) {
            const Mission* m = CorporationMission(c, s);
            if (!m->inUse || m->done || m->expiry != T)
                continue;
            // DeleteMissionItems passes over missions that are done, so the item has to go before
            // the mission is finished.
            DeleteMissionItems(m->serial);
            if (!m->done)
                FinishCorporationMission(c, s, 0, 0);
        }
    }
}

// Hunger stops at the floor: 10 becomes 8, 8 becomes 7, and a body at 7 or less is left alone.
void Upkeep()
{
    // Hunger: every body's stamina ceiling sinks by 2 toward 7; burgers
    // lift it again.
    for (Human& h : humans)
        if (h.inUse && h.energy > WORLD_HUNGER_FLOOR)
            h.energy = h.energy - WORLD_HUNGER_STEP < WORLD_HUNGER_FLOOR ? WORLD_HUNGER_FLOOR
                                                                          : h.energy - WORLD_HUNGER_STEP;
    RestockStores();
    RestockGunShops();
    if (rulesCalls.saveServerRoster != nullptr)
        rulesCalls.saveServerRoster();
    // The minutes credited match WORLD_UPKEEP_PERIOD (18000 units are 5 game minutes); change the
    // two together.
    for (const Player& p : players)
        if (p.inUse && p.accountIndex != -1)
            AddServerAccountPlayTime(p.accountIndex, WORLD_PLAY_MINUTES);
    AgeServerAccounts();
    WriteServerStats();
    PostStockPricesEvent();
}

// Runs every quarter hour. Crime drops by one before it is held against the bar: with a bar of 10,
// a player at 11 stays barred and one at 10 gets free.
void DailyCounters()
{
    FadeServerAccountCrime(WORLD_ROSTER_CRIME_FADE);
    for (CorporationPool& pool : corporationPools)
        pool.words[POOL_PRINT_COUNT] = 0;
    for (Player& p : players) {
        p.shopPurchases = 0;
        if (p.carPurchases > 0)
            p.carPurchases--;
        p.phonePurchases = 0;
        if (p.crimePoints > 0)
            p.crimePoints--;
        if (p.crimePoints >= modeSettings.worldCrimeNoBuy) {
            // Every purchase counter at its bar, phones included, so a
            // barred player buys nothing in the next period.
            p.shopPurchases = WORLD_BARRED_SHOP_PURCHASES;
            // Car purchases fall by one a period while the others go to 0, so this count takes
            // several periods to wear off after the bar ends.
            p.carPurchases = WORLD_BARRED_CAR_PURCHASES;
            p.phonePurchases = WORLD_BARRED_PHONE_PURCHASES;
        }
    }
}

// Runs each tick, so a missing newspaper is replaced on the next one. A failed creation ends the
// loop, which would otherwise spin, and is tried again next tick.
void TopUpNewspapers()
{
    const Vec3 at = VecAdd(spawnArea.origin, Vec3{-4.0f, 0.0f, 1.0f});
    const Mat3 identity = ModeIdentity();
    while (newspaperCount < WORLD_NEWSPAPERS) {
        const int paper = vl_CreateItem(ITEM_NEWSPAPER, &at, nullptr, &identity);
        if (paper < 0)
            return;
        SetDiskText(paper, serverInfoText);
        newspaperCount++;
    }
}

void KeepMissionItems()
{
    for (int c = 0; c < CORPORATION_COUNT; c++) {
        for (int s = 0; s < CORPORATION_MISSION_SLOTS; s++) {
            const Mission* m = CorporationMission(c, s);
            if (!m->inUse)
                continue;
            const int32_t item = m->targetItem;
            // An item whose lifetime is already 0 is left to go; renewing it would undo a
            // deletion.
            if (item >= 0 && item < MAX_ITEMS && items[item].inUse && items[item].lifetime > 0)
                items[item].lifetime = ITEM_LIFETIME_PERMANENT;
        }
    }
}

void RunDay(int32_t N)
{
    const int32_t T = N + worldClockStep;
    worldClock = T;
    // The equality holds because the step divides the offset: 1728000 + 6 x 10 = 1728060. A step
    // that jumped over this value would leave the day without projects.
    if (T == WORLD_PROJECTS_TIME)
        CreateDayProjects();
    // The limit is one unit below 17:00 (17 x 216000 = 3672000), so the last multiple of 54000 to
    // pass is 3618000, which is 16:45.
    if (T % WORLD_COUNTER_PERIOD == 0 && T <= WORLD_LAST_INTEL_TIME)
        OffersAndIntel();
    // 19:00 is a multiple of both periods, but the return skips the upkeep and counters, since the
    // game has just been reset.
    if (T > WORLD_DAY_END - 1) {
        EndDay();
        return;
    }
    if (placedBuildings)
        for (int b = 0; b < placedBuildingCount; b++)
            if (placedBuildings[b].kind == BUILDING_BURGER_BAR) {
                // Written anew every tick, so any other change to a burger bar's offers is soon
                // replaced.
                placedBuildings[b].offerCount = 1;
                placedBuildings[b].offers[0] = ShopOffer{0, WORLD_BURGER_PRICE, 0};
            }
    ExpireMissions(T);
    if (T % WORLD_UPKEEP_PERIOD == 0)
        Upkeep();
    if (T % WORLD_COUNTER_PERIOD == 0)
        DailyCounters();
    TopUpNewspapers();
    for (int i = 0; i < MAX_PLAYERS; i++)
        if (players[i].inUse && !players[i].isBot && !PlayerHasHuman(i))
            players[i].menu = 1;
    KeepMissionItems();
}

}  // namespace

// Searches every corporation, as several missions may carry the same serial.
void DeleteMissionItems(int32_t missionId)
{
    for (int c = 0; c < CORPORATION_COUNT; c++) {
        for (int s = 0; s < CORPORATION_MISSION_SLOTS; s++) {
            Mission* m = CorporationMission(c, s);
            if (!m->inUse || m->done || m->serial != missionId)
                continue;
            const int32_t item = m->targetItem;
            if (item >= 0 && item < MAX_ITEMS) {
                items[item].lifetime = 0;
                // Forgetting the index matters: if a new item took the same record,
                // KeepMissionItems would make it permanent.
                m->targetItem = -1;
            }
        }
    }
}

void UpdateWorldMode()
{
    int32_t N = worldClock;
    DepartBots(N);
    if (roundState == ROUND_STATE_WAITING) {
        // StartDay sets the state to running, so RunDay follows in the same tick and the first
        // clock value it handles is 1728010.
        StartDay();
        N = WORLD_DAY_START;
    }
    if (roundState == ROUND_STATE_RUNNING)
        RunDay(N);
}

void ResetWorldMode()
{
    worldClockStep = 0;
}
