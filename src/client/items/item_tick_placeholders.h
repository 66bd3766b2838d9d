// What the game tick, the deletes and the data streams of the simulation
// core need of the item code: the particle table and the message feed that
// the tick counts down, and the item operations they call. The records are
// declared whole here until the item code's effect tables land; the
// operations are stand-ins (see item_tick_placeholders.cpp), each replaced by
// the real function of the same name.
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int MAX_PARTICLES = 16384;
constexpr int FEED_MESSAGE_COUNT = 256;
constexpr int FEED_MESSAGE_TEXT_SIZE = 128;
// Particles with a life at or above this never count down.
constexpr int32_t PARTICLE_LIFE_PERMANENT = 0xFFFF;

struct Particle
{
    int32_t kind;
    int32_t life;              // ticks left; PARTICLE_LIFE_PERMANENT and above never count down
    float gravity;
    Vec3 position;
    Vec3 velocity;
    union {
        Mat3 basis;            // rows u, v, n
        Vec3 shardPoints[3];   // the corners of a shard
    };
    Vec3 shardVelocities[3];
    union {
        Vec3 spinAxis;
        float shardRestLengths[3];
    };
    float spinSpeed;
    float damping;
    float size;
    float size2;
};

struct FeedMessage
{
    int32_t kind;              // the text channel
    int32_t life;              // ticks left; shown while above 0
    int32_t textLength;
    int32_t subject;           // human, item or player by kind; -1 none
    int32_t range;             // speech range of a spoken line
    char text[FEED_MESSAGE_TEXT_SIZE];
};

// Dense: records 0 .. particleCount - 1 are live.
extern Particle particles[MAX_PARTICLES];
extern int32_t particleCount;
extern FeedMessage feedMessages[FEED_MESSAGE_COUNT];

// Clears the particle table and the feed (start-up state).
void ResetItemEffectTables();

// Per-step effects called by the game tick.
void UpdateBullets();
void PlaceCarriedItems();
void UpdateParticles();
void UpdateDebris();
void ExpireBullets();

// Takes the item out of the human's slot: removes it from the slot list and
// lowers the slot's count by 1, clears its holder.
void TakeItemFromHuman(int item, int human, int slot);
// Takes the item out of its container's child list (the last child moves
// into its place) and clears its parent.
void TakeItemFromContainer(int item, int container);
// Lets an item set spawn the item again when it is still at its spawn point.
void ReleaseItemSetItem(int item);
// Stores a data stream record in the item's stream slot (the first free one
// for slot -1) and sets the slot's presence bit.
void SetItemDataStream(int item, int record, int slot);
