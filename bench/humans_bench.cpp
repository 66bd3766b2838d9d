// The human step with the whole physics step, for 1 to 256 humans lying limp
// on a flat floor (the floor contacts stand in for the world's collision).
#include <benchmark/benchmark.h>

#include "app/reset_everything.h"
#include "foundation/vec3_ops.h"
#include "game/entity_step.h"
#include "humans/human.h"
#include "sim/game_state.h"
#include "sim/joint.h"
#include "sim/physics_step.h"
#include "sim/rigid_body.h"

namespace {

void AddFloorContacts(PhysicsStage stage)
{
    if (stage != PHYSICS_HUMANS)
        return;
    const Vec3 up{0, 1, 0};
    for (int i = 0; i < MAX_HUMANS; i++) {
        if (!humans[i].inUse)
            continue;
        for (int b = 0; b < HUMAN_BONE_COUNT; b++) {
            const HumanBone& bone = humans[i].bones[b];
            const float r = boneTemplates[b].capsuleRadius;
            for (const Vec3& end : {bone.capsuleA, bone.capsuleB}) {
                if (end.y - r > 0.0f)
                    continue;
                const Vec3 arm = VecSub(Vec3{end.x, end.y - r, end.z}, rigidBodies[bone.bodyIndex].position);
                AddWorldContact(bone.bodyIndex, &arm, &up, r - end.y, 0.8f, 0.0625f, 0.25f);
            }
        }
    }
}

void BM_HumanAndPhysicsStep(benchmark::State& state)
{
    ResetEverything();
    SetupBoneTemplates();
    isHost = 1;
    const int count = (int)state.range(0);
    const Mat3 identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    for (int i = 0; i < count; i++) {
        const Vec3 at{(float)(i % 16) * 3.0f, 1.2f, (float)(i / 16) * 3.0f};
        const int h = CreateHuman(&at, &identity, -1);
        humans[h].health = 0;  // limp: only the joint limits hold the limbs
        humans[h].removeTimer = 1 << 30;
    }
    physicsStageHook = AddFloorContacts;
    // Let the bodies fall and settle first.
    for (int t = 0; t < 120; t++) {
        StepPhysics();
        gameTick++;
    }
    for (auto _ : state) {
        StepPhysics();
        gameTick++;
    }
    physicsStageHook = IgnorePhysicsStage;
    state.counters["humans"] = count;
}
BENCHMARK(BM_HumanAndPhysicsStep)->Arg(1)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

} // namespace
