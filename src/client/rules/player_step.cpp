// The host's per-step pass over the player records: each player's human is
// kept in step with his record (controls in; health and carried items out).
#include "rules/player_step.h"

#include "foundation/debug_console.h"
#include "foundation/game_random.h"
#include "humans/human.h"
#include "items/item.h"
#include "rules/corporation.h"
#include "rules/game_reset.h"
#include "rules/game_rules.h"
#include "rules/pending_calls.h"
#include "sim/game_events.h"
#include "sim/game_tick.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_type_defs.h"
#include "world/generate_world.h"
#include "sim/game_state.h"
#include "sim/player.h"

namespace {

// Moves state between player records and their humans on the host, and values and spends the
// players' money. UpdatePlayers is the step: for a player with a human in use it pushes shares and
// controls in through CopyControls, pulls health and carried items out through SummariseSlots, and
// in World and Round modes writes his worth to his account. RespawnPlayer sets the humanIndex that
// the step and CashOutPlayer depend on. BuyShares and CashOutPlayer change the record's money,
// which the next step's account update picks up.
constexpr int SUMMARY_SLOTS = PLAYER_HANDS_SUMMARY_SLOTS;  // human slots 0..6; slot 7 is not shown
constexpr int32_t MAX_HOLDING = 10000;
constexpr float PI_F = 3.14159265358979f;
constexpr float RESPAWN_SIDE = 18.0f;    // along the office's front
constexpr float RESPAWN_BACK = 4.0f;     // away from its wall
constexpr float RESPAWN_DROP = 0.5f;
constexpr int TICKS_PER_SECOND = 60;
constexpr double WORLD_WORTH_FACTOR = 0.95;   // shares valued as a World sale would pay
constexpr double ROUND_WORTH_FACTOR = 0.98;

// The range test comes before the array read, so an index such as -1 never reaches items; a record
// not in use is refused too.
bool ItemValid(int item)
{
    return item >= 0 && item < MAX_ITEMS && items[item].inUse;
}

// Where the human is and controlMode pick the case. On foot without mode 1 the axes and aim
// offsets keep their last values and only the look angles are set; in a vehicle with a mode other
// than 2 or 3 nothing is written at all.
void CopyControls(Player* p, Human* h)
{
    if (h->vehicleIndex == -1) {
        if (p->controlMode == 1) {
            for (int k = 0; k < 4; k++)
                h->controlAxes[k] = p->inputs[k];
            h->lookYawInput = p->inputs[PLAYER_INPUT_AIM_YAW];
            h->lookPitchInput = p->inputs[PLAYER_INPUT_AIM_PITCH];
            h->aimOffsetYaw = p->inputs[PLAYER_INPUT_PENDING_YAW];
            h->aimOffsetPitch = p->inputs[PLAYER_INPUT_PENDING_PITCH];
            // The heading the aim yaw was measured from: the body turns by
            // what is left of the aim after the turn made since.
            h->inputTurnAngle = p->inputs[PLAYER_INPUT_AIM_BASE_SEEN];
            h->mouseSway[0] = p->aimInputs[PLAYER_AIM_SWING_X];
            h->mouseSway[1] = p->aimInputs[PLAYER_AIM_SWING_Y];
            // A Versus round opens with everyone turning and aiming in place.
            if (gameMode == GAME_MODE_VERSUS && roundElapsed < resetSettings.versusMoveDelay * TICKS_PER_SECOND) {
                // This has to follow the copy loop, which would otherwise put the movement back.
                // Only the human's axes are cleared, not the player's inputs, so movement resumes
                // by itself: a versusMoveDelay of 5 holds it for 300 ticks.
                h->controlAxes[1] = 0.0f;
                h->controlAxes[3] = 0.0f;
            }
        } else {
            // Without on-foot control the view follows the body.
            h->lookYawInput = h->yaw;
            h->lookPitchInput = h->pitch;
        }
    } else if (p->controlMode == 2 || p->controlMode == 3) {
        for (int k = 0; k < 4; k++)
            h->controlAxes[k] = p->inputs[k];
        h->lookYawInput = p->inputs[PLAYER_INPUT_AIM_YAW];
        h->lookPitchInput = p->inputs[PLAYER_INPUT_AIM_PITCH];
        h->aimOffsetYaw = p->inputs[PLAYER_INPUT_PENDING_YAW];
        h->aimOffsetPitch = p->inputs[PLAYER_INPUT_PENDING_PITCH];
    }
}

// Rewrites the summary from the human's slots on each call. Entries past count keep old codes, so
// a reader must stop at count.
void SummariseSlots(Player* p, const Human* h)
{
    for (int k = 0; k < SUMMARY_SLOTS; k++) {
        const HumanSlot* s = &h->slots[k];
        PlayerHandsSummary* e = &p->handsSummary[k];
        const int count = s->count < 0 ? 0 : s->count > HUMAN_SLOT_ITEMS ? HUMAN_SLOT_ITEMS : s->count;
        e->count = count;
        for (int i = 0; i < count; i++) {
            const int item = s->items[i];
            if (!ItemValid(item)) {
                // An invalid item still takes its place as 0, so codes[i] stays in line with
                // items[i] of the slot.
                e->codes[i] = 0;
                continue;
            }
            // Slots 0 and 1 get the full word with state bits; the other slots get just the low
            // byte of the type.
            e->codes[i] = k <= 1 ? HandSummaryWord(item) : (items[item].type & 0xff);
        }
    }
}

} // namespace

// Packs the type into the low 8 bits and the state above them. A gun of type 5 without capacity,
// holding a magazine with count 0, gives 5 | 0x100 | 0x300 = 0x305.
int32_t HandSummaryWord(int item)
{
    if (!ItemValid(item))
        return 0;
    const Item* it = &items[item];
    int32_t word = it->type & 0xff;
    const bool typeKnown = it->type >= 0 && it->type < MAX_ITEM_TYPES;
    const bool holds = it->childCount > 0;
    if (typeKnown && itemTypes[it->type].isGun && holds) {
        word |= SUMMARY_LOADED;
        const int magazine = it->children[0];
        // 0x300 contains the loaded bit, so an empty magazine reads as loaded plus 0x200. If the
        // child index is not valid, the gun stays marked as merely loaded.
        if (ItemValid(magazine) && items[magazine].count == 0)
            word |= SUMMARY_EMPTY_MAGAZINE;
    }
    if (it->type == ITEM_OPEN_BRIEFCASE && holds)
        word |= SUMMARY_LOADED;
    // The count starts at bit 8, the same bits the flags use, so the type must be known to read
    // them. A count of 12 adds 0xC00.
    if (typeKnown && itemTypes[it->type].capacity > 0)
        word |= it->count << 8;
    return word;
}

// Without a valid corporation the shares count for nothing and the cash is returned alone. With
// 500 cash and 10 shares at price 100, factor 0.95 gives 500 + 10 * 95 = 1450.
int32_t PlayerNetWorth(int player, double factor)
{
    if (player < 0 || player >= MAX_PLAYERS)
        return 0;
    const Player* p = &players[player];
    if (!IsCorporationIndex(p->corporation))
        return p->money;
    const float price = (float)((double)stockRecords[p->corporation].price * factor);
    return (int32_t)((float)p->money + price * (float)p->shares);
}

void BuyShares(int player, int n)
{
    if (player < 0 || player >= MAX_PLAYERS)
        return;
    Player* p = &players[player];
    if (!IsCorporationIndex(p->corporation) || n <= 0)
        return;
    // The order is cut to what still fits before the cost is worked out, so the player pays just
    // for what he gets. Holding 9990 and asking for 50 leaves n = 10; holding 10000 leaves n = 0,
    // which changes nothing below.
    if (p->shares > MAX_HOLDING - 1)
        n = 0;
    else if (p->shares + n > MAX_HOLDING - 1)
        n = MAX_HOLDING - p->shares;
    StockRecord* s = &stockRecords[p->corporation];
    const float cost = s->price * (float)n;
    // The comparison is strict: cash equal to the cost is refused, so a purchase cannot take the
    // whole balance.
    if (!((float)p->money > cost))
        return;
    // The corporation's total and the player's holding must grow by the same n, or the two counts
    // drift apart.
    s->totalShares += n;
    p->money = (int32_t)((float)p->money - cost);
    p->shares += n;
}

void UpdatePlayers()
{
    for (int i = 0; i < MAX_PLAYERS; i++) {
        Player* p = &players[i];
        if (!p->inUse)
            continue;
        if (p->respawnDelay > 0)
            p->respawnDelay -= 1;
        const int hi = p->humanIndex;
        // The index may be -1 or point to a freed human, so range and inUse are tested before use.
        // Without a human, healthShown and the hands summary keep their last values.
        if (hi >= 0 && hi < MAX_HUMANS && humans[hi].inUse) {
            Human* h = &humans[hi];
            h->heldShares = p->shares;
            CopyControls(p, h);
            h->controlFlags = p->controlFlags;
            p->healthShown = h->health > 0 ? h->health : 0;
            SummariseSlots(p, h);
        }
        // The account follows the player every step, so the roster saved at
        // any moment (or after a crash) holds what he is worth now, not what
        // he was worth when he last left.
        if (gameMode == GAME_MODE_WORLD) {
            p->budget = IsCorporationIndex(p->corporation) ? corporationPools[p->corporation].budget : 0;
            // An accountIndex of -1 means there is no account to write to. World stores the whole
            // standing, Round the money alone, and a weeklyRounds of 1 leaves the account
            // untouched here.
            if (p->accountIndex != -1)
                SetServerAccountStanding(p->accountIndex, PlayerNetWorth(i, WORLD_WORTH_FACTOR), p->score,
                                         p->crimePoints, p->respawnDelay);
        } else if (gameMode == GAME_MODE_ROUND && weeklyRounds != 1 && p->accountIndex != -1) {
            SetServerAccountMoney(p->accountIndex, PlayerNetWorth(i, ROUND_WORTH_FACTOR));
        }
        // This comes last, so after the pass both flag words are equal. Code that looks for a
        // newly pressed control has to compare them before this point.
        p->previousControlFlags = p->controlFlags;
    }
}

// Every path returns 0, so success shows in humanIndex and not in the result. Neither respawnDelay
// nor an existing human is checked here; that is left to the caller.
int RespawnPlayer(int player)
{
    if (player < 0 || player >= MAX_PLAYERS)
        return 0;
    Player* p = &players[player];
    if (p->crimePoints >= resetSettings.worldCrimeNoSpawn)
        return 0;
    float a = -PI_F / 2.0f;
    Vec3 at;
    if (IsCorporationIndex(p->corporation)) {
        const Corporation* c = &corporations[p->corporation];
        a = c->baseHeading + PI_F / 2.0f;
        Mat3 m{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        const Vec3 up{0.0f, 1.0f, 0.0f};
        ZDRotateAndNormalizeMat3(&m, &up, a);
        // Rows 0 and 2 of the turned matrix are the office's side and depth directions. If a comes
        // out as 0 the matrix stays the identity, and a respawn point (100, y, 100) gives (118, y
        // - 0.5, 96).
        at = Vec3{c->respawnPoint.x + RESPAWN_SIDE * m.m[0] - RESPAWN_BACK * m.m[6],
                  c->respawnPoint.y + RESPAWN_SIDE * m.m[1] - RESPAWN_BACK * m.m[7] - RESPAWN_DROP,
                  c->respawnPoint.z + RESPAWN_SIDE * m.m[2] - RESPAWN_BACK * m.m[8]};
    } else {
        // x is drawn before z: the order fixes where a seeded game puts him.
        const int rx = vl_rand() & 255;
        const int rz = vl_rand() & 255;
        // The draws run from 0 to 255, so the offset stays just under half the size on each axis:
        // a size of 258 gives 0 to 127.5.
        at = Vec3{spawnArea.origin.x + (float)rx * (spawnArea.size.x - 2.0f) / 512.0f, spawnArea.origin.y,
                  spawnArea.origin.z + (float)rz * (spawnArea.size.z - 2.0f) / 512.0f};
    }
    Mat3 r{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const Vec3 up{0.0f, 1.0f, 0.0f};
    ZDRotateAndNormalizeMat3(&r, &up, a);
    p->humanIndex = CreateHuman(&at, &r, player);
    // The -1 stays in humanIndex, marking the player as without a human; going on would index
    // humans with it.
    if (p->humanIndex == -1)
        return 0;
    vl_debug_log("Player %d spawns as human %d", player, p->humanIndex);
    humans[p->humanIndex].ownerAccount = p->accountIndex;
    // The yaw must match the rotation the human was created with, because CopyControls takes the
    // look direction from it when there is no on-foot control.
    humans[p->humanIndex].yaw = a;
    PostPlayerInfoEvent(player);
    PostPlayerStateEvent(player);
    p->menu = 0;
    return 0;
}

// Needs a human in use: without one, not even the shares are sold. Keys and cars are left in
// place, so call it once per cash-out; another call would add the car prices again.
void CashOutPlayer(int player)
{
    if (player < 0 || player >= MAX_PLAYERS)
        return;
    Player* p = &players[player];
    const int h = p->humanIndex;
    if (h < 0 || h >= MAX_HUMANS || !humans[h].inUse)
        return;
    SellShares(player, p->shares);
    for (int k = 0; k < PLAYER_HANDS_SUMMARY_SLOTS; k++) {
        const HumanSlot* s = &humans[h].slots[k];
        const int count = s->count < 0 ? 0 : s->count > HUMAN_SLOT_ITEMS ? HUMAN_SLOT_ITEMS : s->count;
        for (int i = 0; i < count; i++) {
            const int item = s->items[i];
            if (!ItemValid(item) || items[item].type != ITEM_KEY)
                continue;
            const int v = items[item].keyVehicle;
            // A key counts only while its vehicle is in use and has health left. Above zero,
            // damage does not lower the amount: the type's full price is paid.
            if (v < 0 || v >= MAX_VEHICLES || !vehicles[v].inUse || vehicles[v].health <= 0)
                continue;
            const BuiltInVehicleType* type = GetBuiltInVehicleType(vehicles[v].type);
            if (type != nullptr)
                p->money += type->price;
        }
    }
}
