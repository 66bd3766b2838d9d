// Debris: creation with a hashed spin, the per-step tumble, bounce and
// clatter, and the baking of settled pieces into the static lists.
#include "items/debris.h"

#include <cmath>
#include <cstring>

#include "collision/trace.h"
#include "collision/trace_ray.h"
#include "foundation/clear_table.h"
#include "foundation/game_random.h"
#include "foundation/random.h"
#include "foundation/vec3_ops.h"
#include "items/particles.h"
#include "models/model_builder.h"
#include "models/model_slots.h"
#include "items/positional_sound.h"

// Records 0 to debrisCount - 1 are taken. A settled piece keeps its record with active at 0, so
// places become free again only through ResetDebris.
Debris debris[MAX_DEBRIS];
int32_t debrisCount;
namespace {
float casingVertexStore[SETTLED_CASING_VERTICES][DEBRIS_VERTEX_FLOATS];
float chipVertexStore[SETTLED_CHIP_VERTICES][DEBRIS_VERTEX_FLOATS];
} // namespace
// Each list writes into its own fixed store. The capacity must equal the number of rows in that
// store, because Bake relies on it to stay in bounds.
SettledVertexList settledCasingVertices = {0, 0, SETTLED_CASING_VERTICES, casingVertexStore};
SettledVertexList settledChipVertices = {0, 0, SETTLED_CHIP_VERTICES, chipVertexStore};
DebrisModel debrisShapes[DEBRIS_KIND_COUNT];
int32_t casingSoundSlot = -1;

namespace {

constexpr float DEBRIS_DAMPING = 0.9975f;
// Lifts a piece off the surface it has hit, so that the ray of the next step starts in front of
// that surface and not on it.
constexpr float DEBRIS_SURFACE_GAP = 1.0f / 512.0f;
constexpr float DEBRIS_RESTITUTION = 0.25f;
constexpr float DEBRIS_BOUNCE_FACTOR = 0.9375f;
constexpr float MIN_SPIN = 1.5258789e-05f;   // 2^-16
constexpr float CLATTER_SPEED = 1.0f / 60.0f;
constexpr float CLATTER_VOLUME = 3.75f;
constexpr double SETTLE_NORMAL_Y = 0.7;
constexpr float SETTLE_SPEED = 1.0f / 120.0f;

// The hashed value in [0, 1) of one counter value, in wrapping arithmetic.
float HashUnit(uint32_t s)
{
    // Unsigned arithmetic wraps modulo 2^32 by definition, where signed overflow would be
    // undefined. The mask keeps 31 bits for the division by 2^31; a counter of 0 gives about
    // 0.687.
    const uint32_t x = s ^ (s * 8192u);
    const uint32_t a = x * x * 15731u + 789221u;
    const uint32_t h = (a * a - 771171059u) & 0x7FFFFFFFu;
    return (float)h / 2147483648.0f;
}

void Bake(const Debris* piece)
{
    SettledVertexList* list = piece->kind == DEBRIS_CASING ? &settledCasingVertices : &settledChipVertices;
    const DebrisModel* model = &debrisShapes[piece->kind];
    const int need = 3 * model->triangleCount;
    // The fixed slack of the lists assumes a small model; a larger one is
    // held to the room that is really left.
    if (list->vertexCount >= list->capacity - SETTLED_LIST_SLACK || list->vertexCount + need > list->capacity)
        return;
    if (model->vertices == nullptr || model->indices == nullptr)
        return;
    for (int k = 0; k < need; k++) {
        const int index = model->indices[k];
        if (index < 0 || index >= model->vertexCount)
            continue;
        // A vertex holds its position in floats 0 to 2, two values copied unchanged in 3 and 4,
        // and its normal in 5 to 7. The normal is turned but not moved.
        const float* source = &model->vertices[DEBRIS_VERTEX_FLOATS * index];
        const Vec3 p = VecMake(source[0], source[1], source[2]);
        const Vec3 m = VecMake(source[5], source[6], source[7]);
        Vec3 turned;
        ZDMultiplyVec3Mat3(&turned, &p, &piece->rotation);
        Vec3 normal;
        ZDMultiplyVec3Mat3(&normal, &m, &piece->rotation);
        float* out = list->vertices[list->vertexCount++];
        out[0] = piece->position.x + turned.x;
        out[1] = piece->position.y + turned.y;
        out[2] = piece->position.z + turned.z;
        out[3] = source[3];
        out[4] = source[4];
        out[5] = normal.x;
        out[6] = normal.y;
        out[7] = normal.z;
    }
}

void StepDebris(Debris* piece)
{
    // The spin vector's direction is the axis and its length the angle per step. Very small spins
    // are skipped, which also keeps the division below away from zero.
    const float spin = VecLength(piece->spin);
    if (spin > MIN_SPIN) {
        const Vec3 axis = VecScale(piece->spin, 1.0f / spin);
        ZDRotateAndNormalizeMat3(&piece->rotation, &axis, spin);
    }
    const float d = piece->damping;
    piece->velocity.x *= d;
    // Gravity is subtracted before the damping, so the damping acts on this step's fall as well.
    piece->velocity.y = (piece->velocity.y - piece->gravity) * d;
    piece->velocity.z *= d;
    const Vec3 previous = piece->position;
    VecAddTo(&piece->position, piece->velocity);
    // The ray covers the whole path of the step, so a fast piece cannot pass through a thin wall
    // between two positions.
    if (!TraceRay(&previous, &piece->position, 0))
        return;
    const Vec3 n = traceHit.normal;
    piece->position = VecAdd(traceHit.point, VecScale(n, DEBRIS_SURFACE_GAP));
    // Taken before the bounce replaces the velocity; a negative value means motion into the
    // surface. At -0.1 the clatter plays with volume 0.375, while impacts of 1/60 or slower stay
    // silent.
    const float vn = VecDot(piece->velocity, n);
    piece->velocity = BounceVelocity(piece->velocity, n, DEBRIS_RESTITUTION, DEBRIS_BOUNCE_FACTOR);
    if (piece->kind == DEBRIS_CASING) {
        if (vn < -CLATTER_SPEED) {
            const float pitch = 1.0f + (float)(vl_rand() & 127) / 1024.0f;
            PlaySoundAt(casingSoundSlot, &piece->position, nullptr, -CLATTER_VOLUME * vn, pitch);
        }
        // Laid flat on every hit: the heading stays, the model's second axis
        // points up.
        const Vec3 up = VecMake(0, 1, 0);
        const Vec3 row0 = Mat3Row(piece->rotation, 0);
        // The two cross products drop the vertical part of the heading and keep the axes at right
        // angles: row 0 of (1, 0, 0) gives row 2 of (0, 0, 1) and comes back as (1, 0, 0).
        const Vec3 row2 = VecNormalized(VecCross(row0, up));
        const Vec3 newRow0 = VecNormalized(VecCross(up, row2));
        piece->rotation = Mat3{{newRow0.x, newRow0.y, newRow0.z, 0, 1, 0, row2.x, row2.y, row2.z}};
    }
    // A normal with y above 0.7 means a slope of less than about 45 degrees. The speed is the one
    // left after the bounce, so a piece settles only in a step in which it touches a surface.
    if ((double)n.y > SETTLE_NORMAL_Y && VecLength(piece->velocity) < SETTLE_SPEED) {
        // Clearing active makes UpdateDebris pass over the piece from now on, so it is baked at
        // most once.
        piece->active = 0;
        Bake(piece);
    }
}

} // namespace

int CreateDebris(int kind, const Vec3* position, const Vec3* velocity, const Mat3* rotation)
{
    if (debrisCount >= MAX_DEBRIS || kind < 0 || kind >= DEBRIS_KIND_COUNT)
        return -1;
    const int i = debrisCount++;
    Debris* piece = &debris[i];
    piece->kind = kind;
    piece->active = 1;
    piece->position = *position;
    piece->velocity = velocity != nullptr ? *velocity : VecMake(0, 0, 0);
    piece->rotation = *rotation;
    // Two hash values are used per piece and the counter moves on by two, so the next piece starts
    // from fresh ones. The unsigned copy lets the counter wrap.
    const uint32_t s = (uint32_t)randomCounter;
    const float u1 = HashUnit(s);
    const float u2 = HashUnit(s + 1u);
    randomCounter = (int)(s + 2u);
    // r1 lies around 0.2 and r2 around -0.2, each up to 1/15 away. With a hash value of 0.687, r1
    // comes to about 0.175.
    const float r1 = 0.2f + (1.0f / 15.0f - (2.0f / 15.0f) * u1);
    const float r2 = -0.2f - (1.0f / 15.0f - (2.0f / 15.0f) * u2);
    piece->spin = VecAdd(VecScale(Mat3Row(*rotation, 1), r1), VecScale(Mat3Row(*rotation, 0), r2));
    piece->gravity = EFFECT_GRAVITY;
    piece->damping = DEBRIS_DAMPING;
    return i;
}

void UpdateDebris()
{
    for (int i = 0; i < debrisCount; i++) {
        if (debris[i].active)
            StepDebris(&debris[i]);
    }
}

void EmitShotCasing(const Vec3* point, const Mat3* gunRotation, const Vec3* gunVelocity)
{
    Vec3 random;
    ZDRandomVec3(&random, 1.0f / 60.0f, 0);
    const Vec3 kick = VecScale(VecAdd(Mat3Row(*gunRotation, 0), Mat3Row(*gunRotation, 1)), 0.025f);
    // The gun's own velocity is included, so the casing is thrown relative to a moving gun and not
    // left behind by it.
    const Vec3 velocity = VecAdd(VecAdd(*gunVelocity, kick), random);
    CreateDebris(DEBRIS_CASING, point, &velocity, gunRotation);
}

void EmitImpactChips(const Vec3* point, const Vec3* normal)
{
    const Mat3 identity = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    for (int k = 0; k < 3; k++) {
        Vec3 random;
        ZDRandomVec3(&random, 0.05f, 0);
        const Vec3 velocity = VecAdd(random, VecScale(*normal, 1.0f / 60.0f));
        // The result is ignored: once the table is full, the remaining chips are just not made.
        CreateDebris(DEBRIS_CHIP, point, &velocity, &identity);
    }
}

namespace {

// A built model as a debris shape; a slot outside the table or without
// triangles gives the empty shape, which bakes nothing.
DebrisModel ShapeOfModel(int32_t slot)
{
    DebrisModel shape{};
    if (slot < 0 || slot >= MAX_MODELS)
        return shape;
    const ModelSlot& m = modelSlots[slot];
    // The vertex size must match because Bake steps through the array in units of
    // DEBRIS_VERTEX_FLOATS.
    if (m.vertices == nullptr || m.indices == nullptr || m.triangleCount <= 0 || m.floatsPerVertex != DEBRIS_VERTEX_FLOATS)
        return shape;
    // The finished model holds three corner vertices per triangle.
    shape.vertexCount = 3 * m.triangleCount;
    // The arrays are shared with the model slot, not copied, so they must outlive the shape. If
    // the model is rebuilt, TakeDebrisShapes has to run again.
    shape.vertices = m.vertices;
    shape.triangleCount = m.triangleCount;
    shape.indices = m.indices;
    return shape;
}

} // namespace

void TakeDebrisShapes()
{
    debrisShapes[DEBRIS_CASING] = ShapeOfModel(casingModels[0]);
    debrisShapes[DEBRIS_CHIP] = ShapeOfModel(debrisModels[1]);
}

void ResetDebris()
{
    ZDClearTable(debris, sizeof debris);
    debrisCount = 0;
    settledCasingVertices.vertexCount = 0;
    // The handed-over count goes back together with the vertex count; left at its old value it
    // would exceed the emptied list. The debris shapes and the random counter are kept.
    settledCasingVertices.handedOverCount = 0;
    settledChipVertices.vertexCount = 0;
    settledChipVertices.handedOverCount = 0;
}
