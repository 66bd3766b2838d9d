// The physics of a crowd of ragdolls, pinned bit for bit: the whole body
// table after 300 steps of the skeletons the physics benchmark measures,
// hashed and compared with the hash the step gave before any speed work.
// A faster step must give the very same floats, not merely close ones.
#include <gtest/gtest.h>

#include <cstdint>

#include "app/reset_everything.h"
#include "game/entity_step.h"
#include "sim/physics_step.h"
#include "sim/rigid_body.h"
#include "support/ragdolls.h"
#include "support/table_hash.h"

namespace {

// Skeletons lying on their backs on the floor, on tables as the program
// starts them.
void BuildSkeletons(int count)
{
    ResetEverything();
    BuildRagdolls(count);
}

} // namespace

TEST(PhysicsHashTest, TheBodyTableAfter300StepsIsBitIdentical)
{
    struct Case { int skeletons; uint64_t hash; } cases[] = {
        {32, 0xd3d64a0afcf2ece9ull},
        {128, 0x78eeeafa24261d31ull},
        {256, 0xbe9b1f1a652998b1ull},
    };
    for (const Case& c : cases) {
        BuildSkeletons(c.skeletons);
        for (int i = 0; i < 300; i++) {
            AddRagdollFloorContacts();
            StepPhysics();
        }
        const uint64_t hash = HashTableBytes(rigidBodies, sizeof rigidBodies);
        EXPECT_EQ(hash, c.hash) << c.skeletons << " skeletons: 0x" << std::hex << hash;
    }
    ResetEverything();
}
