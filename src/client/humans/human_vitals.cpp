// Damage by body part and the per-tick upkeep of blood, wounds and pain.
#include "foundation/game_random.h"
#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "humans/human.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/player.h"

namespace {

constexpr int32_t PAIN_CAP = 90;
// Torso hits drain blood by this share of the amount per point of body
// health lost (at most the whole amount); leg hits by the second, uncapped.
constexpr double TORSO_BLOOD_PER_POINT = 0.039999999;
constexpr double LEG_BLOOD_PER_POINT = 0.0099999998;
// A hit opens a wound when its amount exceeds a draw of 0..31.
constexpr int BLEED_DRAW_MASK = 31;
constexpr int ARM_DAMAGE_FACTOR = 3;
constexpr int LEG_DAMAGE_FACTOR = 2;

constexpr int32_t PAIN_BLOOD_LEVEL = 74;      // pain from blood at this or less
constexpr int32_t PAIN_FROM_BLOOD_CAP = 60;
constexpr int32_t PROTECT_TICKS = 1800;
// Tests use this as "99 or less", so the last point gained brings a value to exactly 100.
constexpr int32_t FULL_VALUE = 99;            // regeneration up to 100
constexpr int32_t BLEED_BLOOD_CAP_HEALTH = 19;
constexpr int32_t BLEED_HEALTH_LOSS = 3;
constexpr int32_t DEATH_BODY_HEALTH = 10;
constexpr int ESCORT_WOUND_CLOSE_MASK = 511;
constexpr int IMPACT_SPRAY = 3;
constexpr float DRIP_RISE = 0.5f;

// Uses the body health left after DamageHuman has taken its share; at 100 or more nothing drains.
// With body health 60 and a hit of 30, 40 * 30 * 0.01 takes 12 blood.
void DrainLegBlood(Human* h, int amount)
{
    if (h->bodyHealth > FULL_VALUE)
        return;
    // The unsigned product wraps on overflow, where a signed one would be undefined.
    const int32_t product = (int32_t)((uint32_t)(100 - h->bodyHealth) * (uint32_t)amount);
    const float drain = (float)(LEG_BLOOD_PER_POINT * (double)(float)product);
    // Truncation makes a fractional drain cost a whole point: 80 - 0.4 is stored as 79.
    h->blood = (int32_t)((float)h->blood - drain);
}

} // namespace

// Body health falls first because the blood loss is scaled by what is left of it. A torso hit of
// 20 at 100 body health and 100 blood leaves 90, so the share is 10 * 0.04 = 0.4 and blood drops
// by 8 to 92. Health itself is not touched here; UpdateHumanVitals turns the damage into death.
void DamageHuman(int human, int bone, int amount)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    VL_ASSERT_INDEX(bone, HUMAN_BONE_COUNT);
    Human* h = &humans[human];

    if (h->eliminatorFlag == 0)
        h->bodyHealth -= amount / 2;

    // The chain of upper bounds relies on the bone indices running torso, head, left arm, right
    // arm, left leg, right leg.
    if (bone <= BONE_CHEST) {
        h->partHealth[PART_TORSO] -= amount;
        h->pain += amount;
        if (h->bodyHealth <= FULL_VALUE) {
            float k = (float)(TORSO_BLOOD_PER_POINT * (double)(float)(100 - h->bodyHealth));
            if (k > 1.0f)
                k = 1.0f;
            h->blood = (int32_t)((float)h->blood - k * (float)amount);
        }
    } else if (bone == BONE_HEAD) {
        h->partHealth[PART_HEAD] -= amount;
        h->blood -= amount;
    } else if (bone <= BONE_LEFT_HAND) {
        h->partHealth[PART_LEFT_ARM] -= ARM_DAMAGE_FACTOR * amount;
    } else if (bone <= BONE_RIGHT_HAND) {
        h->partHealth[PART_RIGHT_ARM] -= ARM_DAMAGE_FACTOR * amount;
    } else if (bone <= BONE_LEFT_FOOT) {
        h->partHealth[PART_LEFT_LEG] -= LEG_DAMAGE_FACTOR * amount;
        DrainLegBlood(h, amount);
    } else {
        h->partHealth[PART_RIGHT_LEG] -= LEG_DAMAGE_FACTOR * amount;
        DrainLegBlood(h, amount);
    }

    // The draw is made only for a positive amount. An amount of 32 or more beats every draw; 16
    // beats 16 of the 32.
    if (amount > 0 && amount > (vl_rand() & BLEED_DRAW_MASK))
        h->bleeding = 1;
    if (h->pain > PAIN_CAP)
        h->pain = PAIN_CAP;
    if (h->blood < 0)
        h->blood = 0;
}

// Runs for each human in use on every tick of UpdateHumans. A death found at the top takes the
// early return at once; one found further down clears blood and bleeding on the next call.
void UpdateHumanVitals(int human)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    Human* h = &humans[human];
    const int32_t t = gameTick;
    const bool eliminator = h->eliminatorFlag != 0;

    if (gameMode == GAME_MODE_ESCORT && h->blood <= HUMAN_UNCONSCIOUS_BLOOD)
        h->health = 0;
    const int p = h->playerIndex;
    // The blood first: it is in the record at hand, while the player's
    // record is seldom anywhere near the caches.
    if (h->blood <= HUMAN_UNCONSCIOUS_BLOOD && (unsigned)p < (unsigned)MAX_PLAYERS && players[p].isBot)
        h->health = 0;

    const int32_t b = h->blood;
    if (!eliminator) {
        if (b <= PAIN_BLOOD_LEVEL) {
            // Blood 60 gives a pain of at least 30, and 45 or less gives the cap of 60. This only
            // raises pain, so the slow decay in UpdateHumans cannot take it below this floor.
            int32_t pain = (75 - b) * 2;
            if (pain > PAIN_FROM_BLOOD_CAP)
                pain = PAIN_FROM_BLOOD_CAP;
            if (h->pain < pain)
                h->pain = pain;
        }
    } else {
        if (h->protectTicks > 0)
            h->protectTicks -= 1;
        // Refilled on each unconscious tick, so the countdown really starts once blood is back
        // above the level.
        if (b <= HUMAN_UNCONSCIOUS_BLOOD)
            h->protectTicks = PROTECT_TICKS;
    }

    if (h->health < 1) {
        h->bleeding = 0;
        h->blood = 0;
        return;
    }

    if (b < 0)
        h->blood = 0;
    for (int g = 0; g < HUMAN_PART_GROUP_COUNT; g++)
        if (h->partHealth[g] < 0)
            h->partHealth[g] = 0;

    // Must come before the regeneration below, which could lift an emptied torso or head back to 1
    // and hide the death.
    if (!eliminator && (h->partHealth[PART_TORSO] < 1 || h->partHealth[PART_HEAD] < 1))
        h->health = 0;

    // Masks for one point every 8, 64 or 32 ticks: an open wound halves the normal rate.
    const int32_t bloodMask = eliminator ? 7 : (h->bleeding ? 63 : 31);
    if ((t & bloodMask) == 0 && h->blood <= FULL_VALUE)
        h->blood += 1;

    if (!h->bleeding || eliminator) {
        if ((t & 255) == 0 && h->bodyHealth <= FULL_VALUE)
            h->bodyHealth += 1;
        if ((t & (eliminator ? 15 : 63)) == 0)
            for (int g = 0; g < HUMAN_PART_GROUP_COUNT; g++)
                if (h->partHealth[g] <= FULL_VALUE)
                    h->partHealth[g] += 1;
    }

    if (h->bleeding) {
        if (gameMode == GAME_MODE_ESCORT && (vl_rand() & ESCORT_WOUND_CLOSE_MASK) == 0)
            h->bleeding = 0;
        const int32_t health = h->bodyHealth;
        // At body health 10 blood is held to 30, at 19 to 48.
        if (health <= BLEED_BLOOD_CAP_HEALTH && h->blood > (health + 5) * 2)
            h->blood = (health + 5) * 2;
        // Every human bleeds on its own tick of the 256, fixed by its index.
        const uint32_t i = (uint32_t)human;
        // Human 7 gives 343 & 255 = 87, so it loses its 3 points when the tick's low byte is 87.
        if (health > 0 && (uint32_t)(t & 255) == ((i * i * i) & 255)) {
            if (!eliminator)
                h->bodyHealth = health - BLEED_HEALTH_LOSS;
            // Only the host posts the drip; the health loss above does not depend on it.
            if (isHost) {
                const Vec3 drip = VecAdd(h->bones[BONE_WAIST].position, Vec3{0.0f, DRIP_RISE, 0.0f});
                PostImpactEvent(0, IMPACT_SPRAY, &drip, &drip);
            }
        }
    }

    // Checked after the bleeding so that a drop from 13 to 10 kills on the same tick.
    if (!eliminator && h->bodyHealth <= DEATH_BODY_HEALTH)
        h->health = 0;
}
