#include "sim/bone_row_batch.h"

#include "foundation/invariant.h"
#include "sim/lane_math.h"
#include "sim/rigid_body.h"

namespace {

using namespace lane_math;

Lanes3 Load(const float (&v)[3][BONE_BATCH_LANES])
{
    return Lanes3{_mm_load_ps(v[0]), _mm_load_ps(v[1]), _mm_load_ps(v[2])};
}

// The velocity and angular velocity of four bodies, one lane each.
void GatherMotion(const SolverMotion* motion, const int32_t* bodies, Lanes3* velocity, Lanes3* angularVelocity)
{
    __m128 r0 = _mm_load_ps(&motion[bodies[0]].velocity.x);
    __m128 r1 = _mm_load_ps(&motion[bodies[1]].velocity.x);
    __m128 r2 = _mm_load_ps(&motion[bodies[2]].velocity.x);
    __m128 r3 = _mm_load_ps(&motion[bodies[3]].velocity.x);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    __m128 s0 = _mm_load_ps(&motion[bodies[0]].angularVelocity.x);
    __m128 s1 = _mm_load_ps(&motion[bodies[1]].angularVelocity.x);
    __m128 s2 = _mm_load_ps(&motion[bodies[2]].angularVelocity.x);
    __m128 s3 = _mm_load_ps(&motion[bodies[3]].angularVelocity.x);
    _MM_TRANSPOSE4_PS(s0, s1, s2, s3);
    *velocity = Lanes3{r0, r1, r2};
    *angularVelocity = Lanes3{s0, s1, s2};
}

void AddTo(Vec3* to, __m128 v)
{
    _mm_store_ps(&to->x, _mm_add_ps(_mm_load_ps(&to->x), v));
}

void SubFrom(Vec3* to, __m128 v)
{
    _mm_store_ps(&to->x, _mm_sub_ps(_mm_load_ps(&to->x), v));
}

const float POINT_CLAMP_COMPARE = FloatBelowOrAt(solver_rows::POINT_JOINT_MAX_CORRECTION);

const float POINT_CLAMP_SQUARE_COMPARE = SquareBelowOrAt(POINT_CLAMP_COMPARE);

void Store(float (&to)[3][BONE_BATCH_LANES], const Lanes3& v)
{
    _mm_store_ps(to[0], v.x);
    _mm_store_ps(to[1], v.y);
    _mm_store_ps(to[2], v.z);
}

} // namespace

bool FitsBoneRowBatch(const JointRow& row, int32_t group)
{
    return group == 0 && !(row.poseClamp > 0.0f);
}

void PackBoneRowBatch(BoneRowBatch* batch, const int32_t* rows, int count)
{
    VL_ASSERT(count >= 1 && count <= BONE_BATCH_LANES);
    batch->count = count;
    for (int lane = 0; lane < BONE_BATCH_LANES; lane++) {
        const int j = rows[lane < count ? lane : 0];
        const JointRow& row = jointRows[j];
        VL_ASSERT(row.indexA < MAX_RIGID_BODIES && row.indexB < MAX_RIGID_BODIES);
        const Vec3* vectors[4] = {&row.armA, &row.armB, &row.boneBias, &row.carriedDrive};
        float(*fields[4])[BONE_BATCH_LANES] = {batch->armA, batch->armB, batch->bias, batch->carriedDrive};
        for (int f = 0; f < 4; f++) {
            fields[f][0][lane] = vectors[f]->x;
            fields[f][1][lane] = vectors[f]->y;
            fields[f][2][lane] = vectors[f]->z;
        }
        const bool driven = row.axisDriveOn != 0;
        batch->axisDrive[0][lane] = driven ? row.axisDrive.x : 0.0f;
        batch->axisDrive[1][lane] = driven ? row.axisDrive.y : 0.0f;
        batch->axisDrive[2][lane] = driven ? row.axisDrive.z : 0.0f;
        batch->axisDriveOn[lane] = driven ? -1 : 0;
        batch->gain[lane] = row.gain;
        batch->shareA[lane] = row.shareA;
        batch->shareB[lane] = row.shareB;
        batch->angularScale[lane] = row.angularScale;
        batch->blend[lane] = row.angularBlend != 0.0f ? row.angularBlend : solver_rows::BONE_DEFAULT_BLEND;
        batch->limit[lane] = joints[j].angularLimit;
        batch->bodyA[lane] = row.indexA;
        batch->bodyB[lane] = row.indexB;
    }

    // The same operations the passes made on these values, made once.
    const Lanes3 drive = Load(batch->axisDrive);
    const __m128 driveLen = _mm_sqrt_ps(Dot(drive, drive));
    const Lanes3 axis = Select(_mm_cmpneq_ps(driveLen, _mm_setzero_ps()),
                               Lanes3{_mm_div_ps(drive.x, driveLen), _mm_div_ps(drive.y, driveLen),
                                      _mm_div_ps(drive.z, driveLen)},
                               Zero3());
    Store(batch->axis, axis);
    Store(batch->steeredDrive, Scale(drive, _mm_set1_ps(solver_rows::STEER_GAIN)));
    const __m128 angularScale = _mm_load_ps(batch->angularScale);
    _mm_store_ps(batch->turnScaleA, _mm_mul_ps(angularScale, _mm_load_ps(batch->shareA)));
    _mm_store_ps(batch->turnScaleB, _mm_mul_ps(angularScale, _mm_load_ps(batch->shareB)));
}

void SolveBoneRowBatch(const BoneRowBatch& batch, SolverMotion* motion)
{
    Lanes3 va, wa, vb, wb;
    GatherMotion(motion, batch.bodyA, &va, &wa);
    GatherMotion(motion, batch.bodyB, &vb, &wb);
    const Lanes3 armA = Load(batch.armA);
    const Lanes3 armB = Load(batch.armB);
    const __m128 shareA = _mm_load_ps(batch.shareA);
    const __m128 shareB = _mm_load_ps(batch.shareB);
    const Lanes3 relative = Sub(wb, wa);

    // Linear part: q = bias + gain x (point velocity a - point velocity b),
    // clamped to a thirtieth.
    const Lanes3 pointA = Add(va, Cross(armA, wa));
    const Lanes3 pointB = Add(vb, Cross(armB, wb));
    Lanes3 q = Add(Load(batch.bias), Scale(Sub(pointA, pointB), _mm_load_ps(batch.gain)));
    // Few corrections reach the clamp: its square root and division are
    // made only when one lane needs them.
    const __m128 qSquare = Dot(q, q);
    if (_mm_movemask_ps(_mm_cmpgt_ps(qSquare, _mm_set1_ps(POINT_CLAMP_SQUARE_COMPARE))) != 0) {
        const __m128 qLen = _mm_sqrt_ps(qSquare);
        const __m128 qLong = _mm_cmpgt_ps(qLen, _mm_set1_ps(POINT_CLAMP_COMPARE));
        q = Select(qLong, Scale(q, _mm_div_ps(_mm_set1_ps((float)solver_rows::POINT_JOINT_MAX_CORRECTION), qLen)),
                   q);
    }
    const __m128 minusShareA = _mm_xor_ps(shareA, _mm_set1_ps(-0.0f));   // -shareA, the sign bit flipped
    const PerLane velocityA = Split(Scale(q, minusShareA));
    const PerLane momentumA = Split(Scale(Cross(q, armA), minusShareA));
    const PerLane velocityB = Split(Scale(q, shareB));
    const PerLane momentumB = Split(Scale(Cross(q, armB), shareB));

    // Angular part: the carried drive and the relative spin, clamped to the
    // limit (when there is one) before the blend.
    Lanes3 u = Add(Load(batch.carriedDrive), Scale(relative, _mm_set1_ps(solver_rows::STEER_GAIN)));
    const __m128 limit = _mm_load_ps(batch.limit);
    const __m128 uLen = _mm_sqrt_ps(Dot(u, u));
    const Lanes3 clamped = Select(_mm_cmpgt_ps(uLen, limit), Scale(u, _mm_div_ps(limit, uLen)), u);
    const Lanes3 blended = Add(clamped, Scale(relative, _mm_load_ps(batch.blend)));
    u = Select(_mm_cmpneq_ps(limit, _mm_setzero_ps()), blended, u);

    // The axis drive and the relative spin about its axis.
    const Lanes3 axis = Load(batch.axis);
    const __m128 spin = Dot(axis, relative);
    const __m128 steer = _mm_set1_ps(solver_rows::STEER_GAIN);
    const Lanes3 driven = Add(u, Add(Load(batch.steeredDrive), Scale(Scale(axis, spin), steer)));
    u = Select(_mm_castsi128_ps(_mm_load_si128((const __m128i*)batch.axisDriveOn)), driven, u);
    const PerLane turnA = Split(Scale(u, _mm_load_ps(batch.turnScaleA)));
    const PerLane turnB = Split(Scale(u, _mm_load_ps(batch.turnScaleB)));

    for (int lane = 0; lane < batch.count; lane++) {
        SolverMotion* a = &motion[batch.bodyA[lane]];
        SolverMotion* b = &motion[batch.bodyB[lane]];
        AddTo(&a->velocityChange, velocityA.lane[lane]);
        AddTo(&a->angularMomentumChange, momentumA.lane[lane]);
        AddTo(&b->velocityChange, velocityB.lane[lane]);
        AddTo(&b->angularMomentumChange, momentumB.lane[lane]);
        AddTo(&a->angularMomentumChange, turnA.lane[lane]);
        SubFrom(&b->angularMomentumChange, turnB.lane[lane]);
    }
}
