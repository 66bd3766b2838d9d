/*
 * Turns circles, discs, gauges and capsules into line or triangle vertices for the HUD batch. Each
 * drawing call opens a batch, pushes its vertices in pairs or triples and flushes before it
 * returns, so none of them leaves a batch open. Rim points come from RimPoint for the round shapes
 * and from BuildHudCapsulePoints for capsules; the filled capsule and its outline share the
 * latter, so their edges coincide. ClampedDragTerm is plain vector arithmetic and touches no
 * batch.
 */
#include "hud/hud_shapes.h"

#include <algorithm>
#include <cmath>

#include "foundation/hash_sort.h"
#include "hud/hud_draw.h"

namespace {

constexpr float DIAL_NEEDLE_LENGTH = 0.85f;   // of the radius

void RimPoint(float x, float y, float radius, float angle, float* px, float* py)
{
    *px = x + radius * std::sin(angle);
    *py = y - radius * std::cos(angle);
}

// Needs a batch already open in line mode and pushes 128 vertices into it, two per segment. Each
// end point is carried over as the next start, so neighbouring segments meet exactly.
void PushRimLines(float x, float y, float radius)
{
    float px, py;
    RimPoint(x, y, radius, 0, &px, &py);
    for (int i = 0; i < HUD_SEGMENTS; i++) {
        float qx, qy;
        // The closing segment ends exactly on the first point.
        if (i == HUD_SEGMENTS - 1)
            RimPoint(x, y, radius, 0, &qx, &qy);
        else
            RimPoint(x, y, radius, (float)(i + 1) * HUD_SEGMENT_ANGLE, &qx, &qy);
        HudVertex2(px, py);
        HudVertex2(qx, qy);
        px = qx;
        py = qy;
    }
}

void PushFan(float x, float y, float radius)
{
    float px, py;
    RimPoint(x, y, radius, 0, &px, &py);
    for (int i = 0; i < HUD_SEGMENTS; i++) {
        float qx, qy;
        // Going back to angle 0 avoids a hairline gap: in float, 64 * HUD_SEGMENT_ANGLE need not
        // give the same sine and cosine as 0.
        if (i == HUD_SEGMENTS - 1)
            RimPoint(x, y, radius, 0, &qx, &qy);
        else
            RimPoint(x, y, radius, (float)(i + 1) * HUD_SEGMENT_ANGLE, &qx, &qy);
        HudVertex2(x, y);
        HudVertex2(px, py);
        HudVertex2(qx, qy);
        px = qx;
        py = qy;
    }
}

}  // namespace

void DrawHudCircle(float x, float y, float radius, float r, float g, float b, float a)
{
    HudBeginBatch(HUD_LINES);
    HudBatchColor(r, g, b, a);
    PushRimLines(x, y, radius);
    HudFlushBatch();
}

void DrawHudDisc(float x, float y, float radius, float r, float g, float b, float a)
{
    HudBindWhite();
    HudBeginBatch(HUD_TRIANGLES);
    HudBatchColor(r, g, b, a);
    PushFan(x, y, radius);
    HudFlushBatch();
}

float HudPointerScale(int k)
{
    // Gives 1.75, 1.5, 1.25 and then 1 from k = 3 on, so five rim points form the tip: the heading
    // and two on either side.
    return std::max(1.75f - 0.25f * (float)k, 1.0f);
}

void DrawHudPointer(float x, float y, float radius, float r, float g, float b, float a, float heading)
{
    HudBindWhite();
    HudBeginBatch(HUD_TRIANGLES);
    HudBatchColor(r, g, b, a);
    float rim[HUD_SEGMENTS][2];
    for (int i = 0; i < HUD_SEGMENTS; i++) {
        // i = 63 gives k = 1 just as i = 1 does, which keeps the tip symmetrical about the
        // heading.
        int k = std::min(i, HUD_SEGMENTS - i);   // segments from the heading either way round
        RimPoint(x, y, radius * HudPointerScale(k), heading + (float)i * HUD_SEGMENT_ANGLE, &rim[i][0], &rim[i][1]);
    }
    for (int i = 0; i < HUD_SEGMENTS; i++) {
        int j = (i + 1) % HUD_SEGMENTS;
        HudVertex2(x, y);
        HudVertex2(rim[i][0], rim[i][1]);
        HudVertex2(rim[j][0], rim[j][1]);
    }
    HudFlushBatch();
}

void DrawHudDial(float x, float y, float radius, float needleAngle)
{
    HudBindWhite();
    HudBeginBatch(HUD_TRIANGLES);
    HudBatchColor(0, 0, 0, 0.25f);
    PushFan(x, y, radius);
    HudFlushBatch();
    // Line widths above 1 are refused by a forward-compatible core context,
    // so the rim and the needle are drawn one unit wide.
    HudBeginBatch(HUD_LINES);
    HudBatchColor(0, 0, 0, 1);
    PushRimLines(x, y, radius);
    HudBatchColor(0.75f, 0.75f, 0.75f, 1);
    float nx, ny;
    RimPoint(x, y, radius * DIAL_NEEDLE_LENGTH, needleAngle, &nx, &ny);
    HudVertex2(x, y);
    HudVertex2(nx, ny);
    HudFlushBatch();
}

void DrawHudRay(float x, float y, float length, float angle, float r, float g, float b, float a)
{
    HudBeginBatch(HUD_LINES);
    HudBatchColor(r, g, b, a);
    HudVertex2(x, y);
    HudVertex2(x + length * std::sin(angle), y - length * std::cos(angle));
    HudFlushBatch();
}

void BuildHudCapsulePoints(float out[HUD_SEGMENTS][2], float x0, float y0, float x1, float y1, float radius)
{
    float dx = x1 - x0, dy = y1 - y0;
    float length = std::sqrt(dx * dx + dy * dy);
    float ux = 0, uy = 0;
    // Coinciding ends leave the direction at zero instead of dividing by zero; every offset is
    // then zero and all 64 points fall on that one spot.
    if (length > 0) {
        ux = dx / length;
        uy = dy / length;
    }
    for (int i = 0; i < HUD_SEGMENTS; i++) {
        float c = sinCosTable[i][0] * radius;
        float s = sinCosTable[i][1] * radius;
        // Turns the table's circle into the capsule's own frame: s runs along the axis from P0 to
        // P1 and c across it.
        float ox = ux * s + uy * c;
        float oy = -ux * c + uy * s;
        // Points 0 to 31 sit around P1 and 32 to 63 around P0; the steps from 31 to 32 and from 63
        // back to 0 become the straight sides.
        float bx = i < HUD_SEGMENTS / 2 ? x1 : x0;
        float by = i < HUD_SEGMENTS / 2 ? y1 : y0;
        out[i][0] = bx + ox;
        out[i][1] = by + oy;
    }
}

void DrawHudCapsule(float x0, float y0, float x1, float y1, float radius)
{
    float points[HUD_SEGMENTS][2];
    BuildHudCapsulePoints(points, x0, y0, x1, y1, radius);
    float mx = (x0 + x1) * 0.5f, my = (y0 + y1) * 0.5f;
    HudBeginBatch(HUD_TRIANGLES);
    for (int i = 0; i < HUD_SEGMENTS; i++) {
        int j = (i + 1) % HUD_SEGMENTS;
        HudVertex2(mx, my);
        HudVertex2(points[i][0], points[i][1]);
        HudVertex2(points[j][0], points[j][1]);
    }
    HudFlushBatch();
}

void DrawHudCapsuleOutline(float x0, float y0, float x1, float y1, float radius)
{
    float points[HUD_SEGMENTS][2];
    BuildHudCapsulePoints(points, x0, y0, x1, y1, radius);
    HudBeginBatch(HUD_LINES);
    for (int i = 0; i < HUD_SEGMENTS; i++) {
        int j = (i + 1) % HUD_SEGMENTS;
        HudVertex2(points[i][0], points[i][1]);
        HudVertex2(points[j][0], points[j][1]);
    }
    HudFlushBatch();
}

float ClampedDragTerm(const Vec3* v, const Vec3* n, float a, float b, float c)
{
    float length = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
    // Must come before the division that normalises v.
    if (length == 0)
        return 0;
    float un = (v->x * n->x + v->y * n->y + v->z * n->z) / length;
    float term = -0.75f * un * a * b * length * length / c;
    // The limit grows with speed: v = (0, 0, 8), n = (0, 0, 1) and a = b = c = 1 give -0.75 * 64 =
    // -48, which is cut to -1.
    return std::clamp(term, -length / 8, length / 8);
}
