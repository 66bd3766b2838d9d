// The blast of an exploding item.
#include "items/explosions.h"

#include <algorithm>
#include <cmath>

#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "humans/human.h"
#include "items/item.h"
#include "sim/player.h"
#include "sim/rigid_body.h"
#include "sim/weapon_rules.h"

namespace {

constexpr float KILL_RADIUS_SQUARED = 16.0f;
constexpr float BLAST_RADIUS_SQUARED = 64.0f;
constexpr double BLAST_RADIUS = 8.0;
constexpr double PUSH_COEFFICIENT = 0.013183594;
constexpr double MASS_FACTOR_FLOOR = 0.125;
constexpr int KILL_PENALTY = 100;
constexpr int PELVIS_BONE = 0;

bool IsPlayer(int p) { return p >= 0 && p < MAX_PLAYERS; }

} // namespace

// Handles each human in two stages: the pelvis distance decides on the kill and on whether the
// human is affected at all, then each bone with a body in use gets its own push. Killed humans are
// thrown too.
void ExplodeItem(int item)
{
    VL_ASSERT_INDEX(item, MAX_ITEMS);
    const Vec3 centre = items[item].position;
    const int owner = items[item].ownerPlayer;
    for (int h = 0; h < MAX_HUMANS; h++) {
        Human* human = &humans[h];
        if (!human->inUse)
            continue;
        const Vec3 r = VecSub(human->bones[PELVIS_BONE].position, centre);
        const float d2 = VecDot(r, r);
        if (d2 >= BLAST_RADIUS_SQUARED)
            continue;
        if (d2 < KILL_RADIUS_SQUARED) {
            human->health = 0;
            const int victim = human->playerIndex;
            // A thrower caught in his own blast is charged nothing.
            if (IsPlayer(owner) && IsPlayer(victim) && owner != victim) {
                // The team penalty applies within one corporation, the crime points to every other
                // player killed. Either call is skipped while its pointer is null.
                if (players[owner].corporation == players[victim].corporation && weaponRuleCalls.applyTeamDamage)
                    weaponRuleCalls.applyTeamDamage(owner, KILL_PENALTY);
                if (weaponRuleCalls.addCrimePoints)
                    weaponRuleCalls.addCrimePoints(owner, victim, KILL_PENALTY);
            }
        }
        for (int b = 0; b < HUMAN_BONE_COUNT; b++) {
            const HumanBone* bone = &human->bones[b];
            if (!IsRigidBodyInUse(bone->bodyIndex))
                continue;
            RigidBody* body = &rigidBodies[bone->bodyIndex];
            const Vec3 away = VecSub(body->position, centre);
            const float d = VecLength(away);
            // A body exactly at the centre has no direction; the zero vector avoids a division by
            // zero and leaves it unpushed.
            const Vec3 u = d > 0 ? VecScale(away, 1.0f / d) : VecMake(0, 0, 0);
            const double m = bone->mass;
            const double reach = BLAST_RADIUS - d;
            // The push falls with the square of the remaining reach and is added straight to the
            // velocity. At distance 4 and mass 8 it is 0.013183594 x 16 x 0.5, about 0.105. From
            // mass 56 on the factor stays at 0.125.
            const double impulse = (PUSH_COEFFICIENT * reach) * (reach * std::max(8.0 / (m + 8.0), MASS_FACTOR_FLOOR));
            VecAddTo(&body->velocity, VecScale(u, (float)impulse));
        }
    }
}
