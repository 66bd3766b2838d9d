// Quantizers: angles, deltas against a reference, clamped scalars and
// vectors, rotations (smallest three), octant normals and dominant-axis
// directions, each writer with the reader that decodes exactly what it
// wrote. Writers append to the send buffer, readers consume the receive
// buffer; a refused read leaves its target as it was.
#pragma once

#include <cstdint>

#include "foundation/math.h"

// The adaptive-delta widths. The encoder's are the host's own and always
// 4/8/0; the decoder's come from each received snapshot header, so a server
// can never change what this program sends when it hosts later.
struct DeltaParameters
{
    int32_t smallBits;
    int32_t mediumBits;
    int32_t smallLimit;
    int32_t mediumLimit;
    int32_t zeroFlag;
};

constexpr int32_t DELTA_SMALL_BITS = 4;
constexpr int32_t DELTA_MEDIUM_BITS = 8;
constexpr int32_t MAX_DELTA_BITS = 15;

extern DeltaParameters deltaEncode;   // what this program writes
extern DeltaParameters deltaDecode;   // what the last snapshot header announced

// Sets widths and limits; refuses (0) widths outside 1..15 or medium < small.
int SetDeltaParameters(DeltaParameters* p, int32_t smallBits, int32_t mediumBits, int32_t zeroFlag);

// Smallest-three rotation: the largest component's index (x, y, z, w) and the
// other three scaled, in the order w, y, z, x with the index skipped.
struct RotationRecord
{
    int32_t index;
    int32_t part[3];
};

// Dominant-axis direction: axis word (bits 0-1 axis, bit 2 its sign) and the
// two other components as ratios, in ascending axis order.
struct DirectionRecord
{
    int32_t axis;
    int32_t a;
    int32_t b;
};

// Sign and magnitude of a fraction of a turn in n bits.
void WriteAngle(float angle, int n);
// Reads an angle of n bits (target unchanged when refused).
void ReadAngle(float* angle, int n);
// The angle an n-bit code read off the wire stands for: what ReadAngle
// stores, for readers that take the code's bits themselves.
inline float AngleOfCode(uint32_t code, int n)
{
    constexpr double TWO_PI_WIRE = 6.28318530718;
    const uint32_t h = 1u << (n - 1);
    const float a = (float)(TWO_PI_WIRE / (double)h * (double)(code & (h - 1)));
    return (code & h) ? -a : a;
}
// Value against a reference: 4-bit or 9-bit delta, else w bits absolute.
void WriteDeltaInt(int32_t value, int32_t reference, int deltaAllowed, int w);
// Reads a WriteDeltaInt field of a signed value (-2^(w-1) .. 2^(w-1)-1):
// the absolute form is sign-extended from bit w-1.
void ReadDeltaInt(int32_t* value, int32_t reference, int w);
// Reads a WriteDeltaInt field of an unsigned value (0 .. 2^w-1): the
// absolute form is zero-extended.
void ReadDeltaUnsigned(int32_t* value, int32_t reference, int w);
// Value against a reference with the encoder's adaptive widths.
void WriteAdaptiveDelta(int32_t value, int32_t reference, int deltaAllowed, int w);
// Reads a WriteAdaptiveDelta field with the decoder's widths.
void ReadAdaptiveDelta(int32_t* value, int32_t reference, int w);
// Sign and magnitude of value / range in n bits, saturating.
void WriteClampedScalar(float value, float range, int n);
// Reads a clamped scalar.
void ReadClampedScalar(float* value, float range, int n);
// Each component of value - reference as a clamped scalar.
void WriteClampedVector(const Vec3* value, const Vec3* reference, float range, int n);
// Reads a clamped vector and adds the reference.
void ReadClampedVector(Vec3* value, const Vec3* reference, float range, int n);
// Smallest three at 14 bits per part.
void PackRotation(RotationRecord* out, const Mat3* m);
// Rebuilds the matrix of a 14-bit rotation record.
void UnpackRotation(Mat3* out, const RotationRecord* r);
// Smallest three at n bits per part.
void PackRotationBits(RotationRecord* out, const Mat3* m, int n);
// PackRotation and PackRotationBits of one rotation from one quaternion (a
// human's root goes in both).
void PackRotationBoth(RotationRecord* full, RotationRecord* bits, const Mat3* m, int n);
// Rebuilds the matrix of an n-bit rotation record.
void UnpackRotationBits(Mat3* out, const RotationRecord* r, int n);
// Index in 2 bits and three 14-bit parts in the order x, y, z, w.
void WriteRotation(const Mat3* m);
// Reads a WriteRotation field.
void ReadRotation(Mat3* out);
// Octant and subdivision levels of a unit normal in n bits.
void WriteOctantNormal(const Vec3* normal, int n);
// Reads an octant normal: the centre of the last triangle.
void ReadOctantNormal(Vec3* normal, int n);
// Dominant axis and two ratios of n bits each.
void PackDirection(DirectionRecord* out, const Vec3* v, int n);
// Rebuilds a unit direction from its record.
void UnpackDirection(const DirectionRecord* r, Vec3* out, int n);

// Encoder and decoder parameters back to 4/8/0 (start-up state).
void ResetQuantizers();
