// Quantizers. The constants are the exact scales both ends must agree on
// (8191 / sqrt 2 for 14-bit rotation parts, 1 / 2 pi for angles), so they
// are written out rather than computed.
#include "net/quantizers.h"

#include <cmath>

#include "net/bit_stream.h"

// WriteAdaptiveDelta uses deltaEncode and ReadAdaptiveDelta uses deltaDecode. The sender's
// deltaEncode must equal the receiver's deltaDecode, because nothing in the coded field tells its
// widths.
DeltaParameters deltaEncode;
DeltaParameters deltaDecode;

constexpr double INVERSE_TWO_PI = 0.1591549430918849;
constexpr double ROTATION_PART_SCALE = 5791.911644699011;        // 8191 / sqrt 2
constexpr double ROTATION_PART_UNSCALE = 0.0001726545674976309;  // sqrt 2 / 8191
// Lets the readers sum squares in double from the integer parts, not from the components already
// rounded to float.
constexpr double ROTATION_PART_SQUARE = 2.980959967779399e-8;    // (sqrt 2 / 8191)^2
constexpr int ROTATION_PART_BITS = 14;

int SetDeltaParameters(DeltaParameters* p, int32_t smallBits, int32_t mediumBits, int32_t zeroFlag)
{
    // Bad widths are refused before anything is written, so on a 0 return the old parameters stay
    // in force. Medium may equal small but not be narrower.
    if (smallBits < 1 || smallBits > MAX_DELTA_BITS || mediumBits < smallBits || mediumBits > MAX_DELTA_BITS)
        return 0;
    p->smallBits = smallBits;
    p->mediumBits = mediumBits;
    // The limits are half the range of a signed field: 4 bits give 8, so deltas from -8 to 7 fit.
    p->smallLimit = 1 << (smallBits - 1);
    p->mediumLimit = 1 << (mediumBits - 1);
    p->zeroFlag = zeroFlag ? 1 : 0;
    return 1;
}

static void WriteBit(int bit)
{
    const int32_t v = bit;
    WriteBits(&v, 1);
}

static void WriteValue(int32_t v, int n)
{
    WriteBits(&v, n);
}

// [SECTION] Angles

void WriteAngle(float angle, int n)
{
    // The top bit is the sign and the lower n - 1 bits are the fraction of a full turn, cut toward
    // zero. With n = 8, h is 128, so -pi/2 gives 0.25 * 128 = 32, plus the sign bit 128, and the
    // code is 160.
    const uint32_t h = 1u << (n - 1);
    uint32_t m = (uint32_t)(int64_t)(INVERSE_TWO_PI * (double)h * std::fabs((double)angle));
    // Whole turns drop out here, so an angle beyond 2 pi wraps instead of saturating.
    m &= h - 1;
    if (angle < 0.0f)
        m |= h;
    WriteValue((int32_t)m, n);
}

void ReadAngle(float* angle, int n)
{
    // A failed read leaves the caller's angle as it was; the other readers here keep to the same
    // rule for their main value.
    int32_t code;
    if (!ReadBits(&code, n))
        return;
    *angle = AngleOfCode((uint32_t)code, n);
}

// [SECTION] Delta coders

void WriteDeltaInt(int32_t value, int32_t reference, int deltaAllowed, int w)
{
    // The subtraction is unsigned so that it wraps instead of overflowing; the reader's unsigned
    // addition wraps back to the same value.
    const int32_t d = (int32_t)((uint32_t)value - (uint32_t)reference);
    // Three forms: 0 plus 4 bits, 10 plus 9 bits, or 11 plus the value itself in w bits. From 100
    // to 105 the delta 5 costs 5 bits; from 100 to 300 the delta 200 costs 11. Without
    // deltaAllowed the absolute form is used, which needs no reference on the other side.
    if (deltaAllowed && d >= -8 && d <= 7) {
        WriteBit(0);
        WriteValue(d, 4);
    } else if (deltaAllowed && d >= -256 && d <= 255) {
        WriteBit(1);
        WriteBit(0);
        WriteValue(d, 9);
    } else {
        WriteBit(1);
        WriteBit(1);
        WriteValue(value, w);
    }
}

// The two delta forms are the same for both readers; only the absolute form
// differs, and the caller knows whether its field can be negative.
static void ReadDeltaField(int32_t* value, int32_t reference, int w, int signedAbsolute)
{
    int32_t escape = 0, d = 0;
    if (!ReadBits(&escape, 1))
        return;
    if (escape == 0) {
        if (ReadBits(&d, 4)) {
            // Sign extension of the 4-bit delta: -3 travels as 13, and 13 - 16 gives -3 again. The
            // 9-bit form below does the same with 512.
            d = (d & 8) ? d - 16 : d;
            *value = (int32_t)((uint32_t)reference + (uint32_t)d);
        }
        return;
    }
    if (!ReadBits(&escape, 1))
        return;
    if (escape == 0) {
        if (ReadBits(&d, 9)) {
            d = (d & 256) ? d - 512 : d;
            *value = (int32_t)((uint32_t)reference + (uint32_t)d);
        }
        return;
    }
    int32_t absolute;
    if (!ReadBits(&absolute, w))
        return;
    // Fills the bits above the field with the sign. With w = 8, 240 has bit 128 set and becomes
    // -16. A 32-bit field already carries its sign.
    if (signedAbsolute && w > 0 && w < 32) {
        const uint32_t sign = 1u << (w - 1);
        if ((uint32_t)absolute & sign)
            absolute = (int32_t)((uint32_t)absolute | ~((sign << 1) - 1));
    }
    *value = absolute;
}

void ReadDeltaInt(int32_t* value, int32_t reference, int w)
{
    // Sign-extends the absolute form, so a field that can be negative must be read here and not
    // with ReadDeltaUnsigned. The choice is not on the wire; both accept the same bits.
    ReadDeltaField(value, reference, w, 1);
}

void ReadDeltaUnsigned(int32_t* value, int32_t reference, int w)
{
    ReadDeltaField(value, reference, w, 0);
}

void WriteAdaptiveDelta(int32_t value, int32_t reference, int deltaAllowed, int w)
{
    const DeltaParameters& p = deltaEncode;
    const int32_t d = (int32_t)((uint32_t)value - (uint32_t)reference);
    // With zeroFlag on, an unchanged value costs a single 0 bit and any other value pays one extra
    // 1 bit in front. With it off, a zero delta goes out as a small delta.
    if (deltaAllowed && p.zeroFlag && d == 0) {
        WriteBit(0);
        return;
    }
    if (p.zeroFlag)
        WriteBit(1);
    if (deltaAllowed && d >= -p.smallLimit && d < p.smallLimit) {
        WriteBit(0);
        WriteValue(d, p.smallBits);
    } else if (deltaAllowed && d >= -p.mediumLimit && d < p.mediumLimit) {
        WriteBit(1);
        WriteBit(0);
        WriteValue(d, p.mediumBits);
    } else {
        WriteBit(1);
        WriteBit(1);
        WriteValue(value, w);
    }
}

void ReadAdaptiveDelta(int32_t* value, int32_t reference, int w)
{
    const DeltaParameters& p = deltaDecode;
    int32_t bit = 0;
    // The leading bit exists only when the sender had zeroFlag on. If the two sides disagree,
    // every later field is read from the wrong position.
    if (p.zeroFlag) {
        if (!ReadBits(&bit, 1))
            return;
        if (bit == 0) {
            *value = reference;
            return;
        }
    }
    if (!ReadBits(&bit, 1))
        return;
    int width = p.smallBits;
    if (bit == 1) {
        if (!ReadBits(&bit, 1))
            return;
        if (bit == 1) {
            int32_t absolute = 0;
            if (ReadBits(&absolute, w)) {
                if (w > 0 && w < 32 && (absolute & (1 << (w - 1))))
                    absolute = (int32_t)((uint32_t)absolute | ~((1u << w) - 1));
                *value = absolute;
            }
            return;
        }
        width = p.mediumBits;
    }
    int32_t d = 0;
    if (!ReadBits(&d, width))
        return;
    // Same sign extension for a width known only at run time: with width 4, 13 has bit 8 set and
    // becomes -3.
    if (d & (1 << (width - 1)))
        d = (int32_t)((uint32_t)d | ~((1u << width) - 1));
    *value = (int32_t)((uint32_t)reference + (uint32_t)d);
}

// [SECTION] Clamped scalars and vectors

static void WriteClamped(float d, float range, int n)
{
    // Sign and magnitude again, but scaled to range and saturating. With n = 8 and range 10, -2.5
    // gives 12.8 * 2.5 = 32, and with the sign bit 160. A magnitude at or past range, or a NaN,
    // takes the largest code, 127.
    const uint32_t h = 1u << (n - 1);
    const float scaled = ((float)h / range) * std::fabs(d);
    // Saturate before converting, so an overflowing product clamps too.
    uint32_t m = (scaled >= (float)h || !(scaled == scaled)) ? h - 1 : (uint32_t)scaled;
    if (m > h - 1)
        m = h - 1;
    if (d < 0.0f)
        m |= h;
    WriteValue((int32_t)m, n);
}

static bool ReadClamped(float* out, float range, int n)
{
    int32_t code;
    if (!ReadBits(&code, n))
        return false;
    const uint32_t h = 1u << (n - 1);
    // Divides by the writer's scale, so 32 / 12.8 gives 2.5 back. Range and n must match the
    // writer's. The largest code decodes to slightly less than range: 127 / 12.8 is about 9.92.
    float v = (float)((uint32_t)code & (h - 1)) / ((float)h / range);
    if ((uint32_t)code & h)
        v = -v;
    *out = v;
    return true;
}

void WriteClampedScalar(float value, float range, int n)
{
    WriteClamped(value, range, n);
}

void ReadClampedScalar(float* value, float range, int n)
{
    ReadClamped(value, range, n);
}

void WriteClampedVector(const Vec3* value, const Vec3* reference, float range, int n)
{
    // Range limits the offset from reference, not the position itself. Both sides need the same
    // reference, or the decoded point shifts by the difference.
    WriteClamped(value->x - reference->x, range, n);
    WriteClamped(value->y - reference->y, range, n);
    WriteClamped(value->z - reference->z, range, n);
}

void ReadClampedVector(Vec3* value, const Vec3* reference, float range, int n)
{
    // Components are read one by one, so a failed read leaves just that component at its old
    // value.
    float d;
    if (ReadClamped(&d, range, n))
        value->x = reference->x + d;
    if (ReadClamped(&d, range, n))
        value->y = reference->y + d;
    if (ReadClamped(&d, range, n))
        value->z = reference->z + d;
}

// [SECTION] Rotations

// Quaternion components in wire order x, y, z, w; the order of the packed
// record's parts is w, y, z, x.
static const int RECORD_ORDER[4] = {3, 1, 2, 0};

// The parts a record keeps by its index, in record order (RECORD_ORDER
// with the index left out): a table in place of the skip in a loop.
static const int RECORD_PARTS[4][3] = {{3, 1, 2}, {3, 2, 0}, {3, 1, 0}, {1, 2, 0}};

// Inline: a snapshot build packs seventeen rotations of every human.
[[gnu::always_inline]] static inline void QuatOf(float q[4], const Mat3* m, int* index)
{
    Quat quat;
    ZDMakeQuatFromMat3(&quat, m);
    q[0] = quat.x;
    q[1] = quat.y;
    q[2] = quat.z;
    q[3] = quat.w;
    int best = 0;
    for (int c = 1; c < 4; c++)
        if (std::fabs(q[c]) > std::fabs(q[best]))
            best = c;
    // q and -q are the same rotation, so the sign is flipped to make the largest component
    // positive. It can then be left out and rebuilt as a positive root, with no sign bit.
    if (q[best] < 0.0f)
        for (int c = 0; c < 4; c++)
            q[c] = -q[c];
    *index = best;
}

// PackRotation's parts of q.
[[gnu::always_inline]] static inline void PartsOf(RotationRecord* out, const float q[4], int index)
{
    out->index = index;
    const int* order = RECORD_PARTS[index];
    // None of the three kept components exceeds 1 / sqrt 2 in size, since the dropped one is at
    // least as large and the squares sum to 1. A component of 0.5 gives 2895.96, stored as 2895,
    // and unpacks to about 0.4998.
    for (int k = 0; k < 3; k++)
        out->part[k] = (int32_t)((double)q[order[k]] * ROTATION_PART_SCALE);
}

// PackRotationBits's parts of q.
[[gnu::always_inline]] static inline void PartsOfBits(RotationRecord* out, const float q[4], int index, int n)
{
    // The same scale for n bits: n = 14 gives 8191 as in PartsOf, and n = 8 gives 127, where 0.5
    // is stored as 44. The unpacker must be given the same n.
    const double s = (double)((1 << (n - 1)) - 1);
    out->index = index;
    const int* order = RECORD_PARTS[index];
    for (int k = 0; k < 3; k++)
        out->part[k] = (int32_t)((double)q[order[k]] * 0.7071067811865476 * s);
}

// Largest component from the other three, normalised, as a matrix.
static void RebuildRotation(Mat3* out, float q[4], int index, double sumOfSquares)
{
    // Truncated or arbitrary parts can have squares that sum past 1; the root is then taken as 0
    // instead of a NaN, and dividing by the length makes the quaternion unit again.
    const double rest = 1.0 - sumOfSquares;
    q[index] = rest > 0.0 ? (float)std::sqrt(rest) : 0.0f;
    const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    Quat quat = {0, 0, 0, 1};
    if (length > 0.0f)
        quat = Quat{q[0] / length, q[1] / length, q[2] / length, q[3] / length};
    ZDMakeMat3FromQuat(out, &quat);
}

void PackRotation(RotationRecord* out, const Mat3* m)
{
    float q[4];
    int index;
    QuatOf(q, m, &index);
    PartsOf(out, q, index);
}

void UnpackRotation(Mat3* out, const RotationRecord* r)
{
    // The mask keeps any index within the four components.
    const int index = r->index & 3;
    float q[4] = {0, 0, 0, 0};
    double sum = 0.0;
    int k = 0;
    // Skipping index in this order visits the parts just as RECORD_PARTS stored them: for index 1
    // that is w, z, x. The two tables must change together.
    for (int c : RECORD_ORDER)
        if (c != index) {
            const int32_t part = r->part[k++];
            q[c] = (float)(part * ROTATION_PART_UNSCALE);
            sum += (double)part * part * ROTATION_PART_SQUARE;
        }
    RebuildRotation(out, q, index, sum);
}

void PackRotationBits(RotationRecord* out, const Mat3* m, int n)
{
    float q[4];
    int index;
    QuatOf(q, m, &index);
    PartsOfBits(out, q, index, n);
}

void PackRotationBoth(RotationRecord* full, RotationRecord* bits, const Mat3* m, int n)
{
    float q[4];
    int index;
    // Converts the matrix once for both records; each comes out as PackRotation and
    // PackRotationBits would have made it.
    QuatOf(q, m, &index);
    PartsOf(full, q, index);
    PartsOfBits(bits, q, index, n);
}

void UnpackRotationBits(Mat3* out, const RotationRecord* r, int n)
{
    const double s = (double)((1 << (n - 1)) - 1);
    const int index = r->index & 3;
    float q[4] = {0, 0, 0, 0};
    double sum = 0.0;
    int k = 0;
    for (int c : RECORD_ORDER)
        if (c != index) {
            const double f = r->part[k++] / s;
            q[c] = (float)(1.4142135623730951 * f);
            // f is the component divided by sqrt 2, so its square is 2 * f * f.
            sum += 2.0 * f * f;
        }
    RebuildRotation(out, q, index, sum);
}

void WriteRotation(const Mat3* m)
{
    float q[4];
    int index;
    QuatOf(q, m, &index);
    // Takes 2 + 3 * 14 = 44 bits. The parts go out in x, y, z, w order with the largest left out,
    // not in record order, so this stream and a RotationRecord's parts are not interchangeable.
    WriteValue(index, 2);
    for (int c = 0; c < 4; c++)
        if (c != index)
            WriteValue((int32_t)((double)q[c] * ROTATION_PART_SCALE), ROTATION_PART_BITS);
}

void ReadRotation(Mat3* out)
{
    int32_t index = 0;
    if (!ReadBits(&index, 2))
        return;
    float q[4] = {0, 0, 0, 0};
    double sum = 0.0;
    for (int c = 0; c < 4; c++)
        if (c != index) {
            int32_t part = 0;
            // The parts are signed, so they need the sign-extending read, unlike the index.
            ReadSignedBits(&part, ROTATION_PART_BITS);
            q[c] = (float)(part * ROTATION_PART_UNSCALE);
            sum += (double)part * part * ROTATION_PART_SQUARE;
        }
    RebuildRotation(out, q, index, sum);
}

// [SECTION] Octant normals and directions

static const Vec3 OCTAHEDRON_VERTICES[6] = {
    {0, -1, 0}, {-1, 0, 0}, {0, 0, -1}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0},
};
// Indexed by the octant code: bit 0 for x negative, bit 1 for z negative, bit 2 for y negative.
// All eight faces wind the same way, which lets one set of sign tests serve every octant; a row
// with two corners swapped would break them.
static const int OCTAHEDRON_FACES[8][3] = {
    {5, 3, 4}, {5, 4, 1}, {5, 2, 3}, {5, 1, 2}, {4, 3, 0}, {1, 4, 0}, {3, 2, 0}, {2, 1, 0},
};

static Vec3 Add(Vec3 a, Vec3 b) { return Vec3{a.x + b.x, a.y + b.y, a.z + b.z}; }
static float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
static Vec3 Cross(Vec3 a, Vec3 b) { return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
static Vec3 Normalized(Vec3 v)
{
    const float length = std::sqrt(Dot(v, v));
    return length > 0.0f ? Vec3{v.x / length, v.y / length, v.z / length} : Vec3{0, 0, 0};
}

// Moves the triangle to its child: 0 corner V1, 1 corner V2, 2 corner V3, 3 middle.
static void Subdivide(Vec3 t[3], int child)
{
    // Edge midpoints are pushed out to the unit sphere, so the triangles follow its surface. The
    // children keep their parent's winding, as the writer's tests need.
    const Vec3 m12 = Normalized(Add(t[0], t[1]));
    const Vec3 m23 = Normalized(Add(t[1], t[2]));
    const Vec3 m13 = Normalized(Add(t[0], t[2]));
    switch (child) {
    case 0: t[1] = m12; t[2] = m13; break;
    case 1: t[0] = m12; t[2] = m23; break;
    case 2: t[0] = m13; t[1] = m23; break;
    default: t[0] = m12; t[1] = m23; t[2] = m13; break;
    }
}

static void FaceTriangle(Vec3 t[3], int octant)
{
    for (int k = 0; k < 3; k++)
        t[k] = OCTAHEDRON_VERTICES[OCTAHEDRON_FACES[octant][k]];
}

void WriteOctantNormal(const Vec3* normal, int n)
{
    const Vec3 v = *normal;
    uint32_t code = (v.x >= 0.0f ? 0u : 1u) | (v.z < 0.0f ? 2u : 0u) | (v.y < 0.0f ? 4u : 0u);
    Vec3 t[3];
    FaceTriangle(t, (int)code);
    // Three bits choose the octant and each further pair chooses one of four children, so n should
    // be odd: n = 9 gives three levels and 512 triangles. The normal (0, 1, 0) falls in octant 0
    // and then corner 0 at each level, which makes code 0.
    for (int p = 3; p < n; p += 2) {
        const Vec3 m12 = Normalized(Add(t[0], t[1]));
        const Vec3 m23 = Normalized(Add(t[1], t[2]));
        const Vec3 m13 = Normalized(Add(t[0], t[2]));
        int child = 3;
        // Each cross product is the normal of the plane through two midpoints and the origin; a
        // positive dot puts v on the corner's side. A point in no corner lies in the middle child.
        if (Dot(v, Cross(m13, m12)) > 0.0f)
            child = 0;
        else if (Dot(v, Cross(m12, m23)) > 0.0f)
            child = 1;
        else if (Dot(v, Cross(m23, m13)) > 0.0f)
            child = 2;
        code |= (uint32_t)child << p;
        Subdivide(t, child);
    }
    WriteValue((int32_t)code, n);
}

void ReadOctantNormal(Vec3* normal, int n)
{
    int32_t code;
    if (!ReadBits(&code, n))
        return;
    Vec3 t[3];
    FaceTriangle(t, code & 7);
    // Follows the writer's path through the same Subdivide and returns the centre of the last
    // triangle, so even an axis normal comes back slightly tilted.
    for (int p = 3; p < n; p += 2)
        Subdivide(t, (int)(((uint32_t)code >> p) & 3));
    *normal = Normalized(Add(Add(t[0], t[1]), t[2]));
}

void PackDirection(DirectionRecord* out, const Vec3* v, int n)
{
    const float c[3] = {v->x, v->y, v->z};
    // The largest component is the axis, with ties going to the earlier one. Dividing by it keeps
    // the other two ratios within 0 to 1.
    int axis = std::fabs(c[1]) > std::fabs(c[0]) ? 1 : 0;
    if (std::fabs(c[2]) > std::fabs(c[axis]))
        axis = 2;
    out->axis = axis + (c[axis] < 0.0f ? 4 : 0);
    const double full = (double)((1u << n) - 1);
    int32_t* words[2] = {&out->a, &out->b};
    int k = 0;
    for (int j = 0; j < 3; j++) {
        if (j == axis)
            continue;
        // With n = 8, (0.5, -1, 0) has axis 1, stored as 5 for its negative sign. The x ratio 0.5
        // * 255 is cut to 127 and stored as 254, the low bit being the sign. Length is lost, and a
        // zero vector unpacks as (1, 0, 0).
        const double ratio = c[axis] != 0.0f ? std::fabs((double)c[j] / c[axis]) : 0.0;
        const int32_t r = (int32_t)(ratio * full);
        *words[k++] = 2 * r + (c[j] < 0.0f ? 1 : 0);
    }
}

void UnpackDirection(const DirectionRecord* r, Vec3* out, int n)
{
    const int axis = r->axis & 3;
    // Two bits can also hold 3, which names no component; such a record gives a zero vector
    // instead of an index past c.
    if (axis > 2) {
        *out = Vec3{0, 0, 0};
        return;
    }
    const uint32_t full = (1u << n) - 1;
    float c[3];
    c[axis] = (r->axis & 4) ? -1.0f : 1.0f;
    const int32_t words[2] = {r->a, r->b};
    int k = 0;
    for (int j = 0; j < 3; j++) {
        if (j == axis)
            continue;
        const int32_t w = words[k++];
        float f = (float)(((uint32_t)w >> 1) & full) / (float)full;
        c[j] = (w & 1) ? -f : f;
    }
    *out = Normalized(Vec3{c[0], c[1], c[2]});
}

void ResetQuantizers()
{
    // Both directions get the same widths and no zero flag, so a freshly reset writer and reader
    // agree.
    SetDeltaParameters(&deltaEncode, DELTA_SMALL_BITS, DELTA_MEDIUM_BITS, 0);
    SetDeltaParameters(&deltaDecode, DELTA_SMALL_BITS, DELTA_MEDIUM_BITS, 0);
}
