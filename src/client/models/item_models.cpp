// Procedural item and prop models.
#include "models/item_models.h"

#include <cstring>
#include <initializer_list>

#include "foundation/invariant.h"
#include "models/mesh_primitives.h"
#include "models/model_builder.h"
#include "models/model_slots.h"
#include "world/hull_shape.h"

// Only the counts return to zero; the builder's arrays keep what the previous recipe wrote. AddBox
// and AddBoxQuads do not write texture coordinates, so each recipe has to set them or old values
// remain.
static void ClearForRecipe()
{
    ModelBuilder* b = &modelBuilder;
    b->vertexCount = 0;
    b->triangleCount = 0;
    b->quadCount = 0;
    b->edgeCount = 0;
}

static void SetUV(int t, float u0, float v0, float u1, float v1, float u2, float v2)
{
    float* uv = modelBuilder.triangleUV[t];
    uv[0] = u0;
    uv[1] = v0;
    uv[2] = u1;
    uv[3] = v1;
    uv[4] = u2;
    uv[5] = v2;
}

static void SetAllUV(int first, int last, float u, float v)
{
    for (int t = first; t < last; t++)
        SetUV(t, u, v, u, v, u, v);
}

// Each quad becomes (q0, q1, q2) and (q0, q2, q3), flat, with its quadUV.
static void QuadsToTriangles()
{
    ModelBuilder* b = &modelBuilder;
    for (int q = 0; q < b->quadCount; q++) {
        const int32_t* c = b->quads[q];
        const float* uv = b->quadUV[q];
        static const int halves[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (const auto& h : halves) {
            // New triangles go after those already in the builder, so texture coordinates set
            // earlier by triangle number stay with their triangles.
            const int t = b->triangleCount++;
            for (int m = 0; m < 3; m++) {
                b->triangles[t][m] = c[h[m]];
                b->triangleUV[t][2 * m] = uv[2 * h[m]];
                b->triangleUV[t][2 * m + 1] = uv[2 * h[m] + 1];
            }
            b->shading[t] = SHADING_FLAT;
        }
    }
}

static Mat3 TurnedIdentity(int row, float angle)
{
    Mat3 m = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const Vec3 axis = {m.m[3 * row], m.m[3 * row + 1], m.m[3 * row + 2]};
    ZDRotateAndNormalizeMat3(&m, &axis, angle);
    return m;
}

void BuildItemBoxModel(int slot, float halfX, float halfY, float halfZ)
{
    ClearForRecipe();
    const float depth = halfZ < 0 ? -halfZ : halfZ;
    // With halfZ = -0.5 the centre is at z = -0.5 and the depth is 0.5, so the box reaches from z
    // = -1 to 0; with +0.5 it is centred and reaches from -0.5 to 0.5.
    const Vec3 centre = {0.0f, 0.0f, halfZ <= 0 ? halfZ : 0.0f};
    AddBox(&centre, halfX, halfY, depth);
    SetAllUV(0, 12, 0.0f, 0.0f);
    if (slot == itemModels[ITEM_TYPE_DOOR]) {
        // plain
    } else if (slot == itemModels[ITEM_TYPE_BOX]) {
        SetAllUV(0, 12, 0.09375f, 0.90625f);
    } else if (slot == itemModels[ITEM_TYPE_BIG_BOX]) {
        SetAllUV(0, 12, 0.09375f, 0.96875f);
    } else {
        // Triangles 0-1 are the bottom and 10-11 the top, each spanning the whole texture.
        // Triangles 6-7, the -z side, hold v at 1 and so stretch the texture edge that both faces
        // have there. The other three sides keep (0, 0).
        SetUV(0, 0, 0, 1, 0, 1, 1);
        SetUV(1, 0, 0, 1, 1, 0, 1);
        SetUV(6, 1, 1, 0, 1, 0, 1);
        SetUV(7, 1, 1, 0, 1, 1, 1);
        SetUV(10, 0, 1, 1, 1, 1, 0);
        SetUV(11, 0, 1, 1, 0, 0, 0);
    }
    FinishModel(slot, 0);
}

void BuildBriefcaseModel(int slot, float w, float t, float d)
{
    ClearForRecipe();
    if (slot == itemModels[ITEM_TYPE_BRIEFCASE]) {
        const Vec3 centre = {0, 0, 0};
        AddBox(&centre, w, t, d);
    } else {
        const Mat3 identity = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        // Centred half its height down, the tray runs from y = -t to 0. Leaving out face 5 opens
        // its top, as leaving out face 0 opens the lid's underside.
        const Vec3 tray = {0.0f, -t / 2, 0.0f};
        AddDoubleSidedBox(&tray, &identity, w, t / 2, d, 5);
        const Mat3 lid = TurnedIdentity(0, 0.7853982f);
        const Vec3 p = {(t / 2) * lid.m[3] + d * lid.m[6], (t / 2) * lid.m[4] + d * lid.m[7],
                        (t / 2) * lid.m[5] + d * lid.m[8]};
        AddDoubleSidedBox(&p, &lid, w, t / 2, d, 0);
    }
    // The closed case has 12 triangles, the open one 40: two boxes of five faces, two triangles a
    // face, on both sides.
    SetAllUV(0, modelBuilder.triangleCount, 0.0f, 0.0f);
    FinishModel(slot, 0);
}

void BuildPayPhoneModel(int slot, float hx, float hy, float hz)
{
    ModelBuilder* b = &modelBuilder;
    for (int n = 0; n < 8; n++) {
        const int k = n % 4;
        // The bottom stops at -0.75 hy, and the extrusion below takes it the last quarter down to
        // -hy. The corners follow the numbering boxFaceQuads expects.
        b->positions[n] = {(k == 0 || k == 3) ? -hx : hx, n < 4 ? -0.75f * hy : hy, (k < 2) ? -hz : hz};
    }
    b->vertexCount = 8;
    b->triangleCount = 0;
    b->quadCount = 0;
    b->edgeCount = 0;
    for (int f = 0; f < 6; f++) {
        std::memcpy(b->quads[f], &boxFaceQuads[4 * f], 4 * sizeof(int32_t));
        std::memset(b->quadUV[f], 0, sizeof b->quadUV[f]);
        b->quadCount++;
    }
    const Vec3 down = {0.0f, -0.25f * hy, 0.0f};
    // Quad 0 lists corners 3, 2, 1, 0, so the extrusion appends vertices 8 to 11 in that order,
    // and 8 and 11 are the two on the -x side. The four new side quads are 6 to 9.
    ExtrudeQuad(0, &down);
    // The foot flares out on the -x side.
    b->positions[8].x -= 0.5f * hx;
    b->positions[11].x -= 0.5f * hx;
    for (int q = 5; q < 10; q++)
        std::memset(b->quadUV[q], 0, sizeof b->quadUV[q]);
    const Vec3 bar = {0.0f, 0.125f, -0.03125f};
    AddBox(&bar, 0.015625f, 0.25f, 0.015625f);
    // The body is still in quads when the bar is added, so triangles 0 to 11 are exactly the bar;
    // the body's ten quads become 12 to 31.
    SetAllUV(0, 12, 1.0f, 0.0f);
    QuadsToTriangles();
    FinishModel(slot, 0);
}

void BuildBurgerModel(int slot)
{
    ClearForRecipe();
    const Mat3 frame = TurnedIdentity(0, 1.5707964f);
    // The frame turns the centres as well, so these z offsets end up vertical. A disc reaches from
    // its centre back by its length: the top bun from 0.0390625 to 0.0078125, the patty from 0 to
    // -0.03125, which leaves a gap of 0.0078125 between them.
    const Vec3 patty = {0, 0, 0}, top = {0, 0, 0.0390625f}, bottom = {0, 0, -0.0390625f};
    AddCylinder(&patty, &frame, 0.125f, 0.03125f);
    SetAllUV(0, modelBuilder.triangleCount, 0.00390625f, 0.00390625f);
    const int buns = modelBuilder.triangleCount;
    AddCylinder(&top, &frame, 0.1171875f, 0.03125f);
    AddCylinder(&bottom, &frame, 0.1171875f, 0.03125f);
    SetAllUV(buns, modelBuilder.triangleCount, 0.01171875f, 0.00390625f);
    FinishModel(slot, 0);
}

void BuildKeyModel(int slot)
{
    ClearForRecipe();
    ModelBuilder* b = &modelBuilder;
    const Vec3 blade = {0.0f, 0.0f, -0.046875f};
    AddBoxQuads(&blade, 0.015625f, 0.03125f, 0.09375f);
    for (int q = 0; q < b->quadCount; q++)
        for (int k = 0; k < 4; k++) {
            b->quadUV[q][2 * k] = 0.5f;
            b->quadUV[q][2 * k + 1] = 0.0f;
        }
    const Mat3 frame = TurnedIdentity(1, 1.5707964f);
    const Vec3 bow = {0.0f, 0.0f, 0.015625f};
    AddCylinder(&bow, &frame, 0.03125f, 0.03125f);
    // Touches only the bow, since the blade's quads become triangles in the next step and bring
    // their own coordinates.
    SetAllUV(0, b->triangleCount, 0.0f, 0.0f);
    QuadsToTriangles();
    FinishModel(slot, 0);
}

void BuildFixtureModel(int slot, int kind)
{
    VL_ASSERT_INDEX(kind, MAX_HULL_SHAPES);
    ModelBuilder* b = &modelBuilder;
    const HullShape& shape = hullShapes[kind];
    b->quadCount = 0;
    b->edgeCount = 0;
    b->triangleCount = 0;
    b->vertexCount = shape.pointCount;
    for (int p = 0; p < shape.pointCount; p++)
        b->positions[p] = shape.points[p];
    for (int f = 0; f < shape.faceCount; f++) {
        const HullFace& face = shape.faces[f];
        if (face.cornerCount != 4)
            continue;
        static const int halves[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (const auto& h : halves) {
            const int t = b->triangleCount++;
            for (int m = 0; m < 3; m++)
                b->triangles[t][m] = face.corners[h[m]];
            b->shading[t] = SHADING_SMOOTH;
            SetUV(t, 0, 0, 0, 0, 0, 0);
        }
    }
    if (kind == HULL_SHAPE_TRAFFIC_LIGHT || kind == HULL_SHAPE_PLATE) {
        // The -x faces of the last two boxes show the whole texture (the
        // lamps); a shape of one box has only the last pair.
        const int T = b->triangleCount;
        // A box gives 12 triangles and its -x pair is the fifth and sixth, so T - 8 falls in the
        // last box and T - 20 in the one before. T = 24 gives 16 and 4; T = 12 gives 4 and -8,
        // which is skipped.
        for (int first : {T - 8, T - 20}) {
            if (first < 0)
                continue;
            SetUV(first, 0, 1, 1, 1, 1, 0);
            SetUV(first + 1, 0, 1, 1, 0, 0, 0);
        }
    }
    FinishModel(slot, 1);
}

// Appends to whatever the builder holds, so callers clear it first. An empty list still finishes
// the slot, with no geometry.
static void BoxesModel(int slot, std::initializer_list<Vec3> centres, float hx, float hy, float hz)
{
    for (const Vec3& c : centres)
        AddBox(&c, hx, hy, hz);
    SetAllUV(0, modelBuilder.triangleCount, 0.0f, 0.0f);
    FinishModel(slot, 0);
}

void BuildOffsetBoxModel(int slot, float hx, float hy, float hz)
{
    ClearForRecipe();
    BoxesModel(slot, {{0.0f, -0.03125f, -0.5f * hz}}, hx, hy, hz);
}

void BuildPlainBoxModel(int slot, float hx, float hy, float hz)
{
    ClearForRecipe();
    BoxesModel(slot, {{0.0f, 0.0f, -hz}}, hx, hy, hz);
}

void BuildSmallCubeModel(int slot, int kind)
{
    ClearForRecipe();
    if (kind == 1)
        BoxesModel(slot, {{0, 0, 0}}, 0.02f, 0.02f, 0.02f);
    else
        BoxesModel(slot, {}, 0, 0, 0);
}

void BuildTwinPlateModel(int slot)
{
    ClearForRecipe();
    ModelBuilder* b = &modelBuilder;
    const float narrow = (float)0.0093750004, half = (float)0.0046875002;
    const Vec3 left = {-0.0421875f, 0.0f, -0.125f};
    AddBox(&left, 0.0375f, 0.03125f, 0.001f);
    // Pulls in the bottom corners and leaves the top ones, so the plate tapers: x from -0.0796875
    // to -0.0046875 at the top, about -0.075 to -0.0140625 at the bottom.
    b->positions[1].x = (float)((double)b->positions[1].x - narrow);
    b->positions[2].x = (float)((double)b->positions[2].x - narrow);
    b->positions[0].x = (float)((double)b->positions[0].x + half);
    b->positions[3].x = (float)((double)b->positions[3].x + half);
    const Vec3 right = {0.0421875f, 0.0f, -0.125f};
    AddBox(&right, 0.0375f, 0.03125f, 0.001f);
    // The second box's vertices start at 8; the same shifts with opposite signs mirror the left
    // plate.
    b->positions[8].x = (float)((double)b->positions[8].x + narrow);
    b->positions[11].x = (float)((double)b->positions[11].x + narrow);
    b->positions[9].x = (float)((double)b->positions[9].x - half);
    b->positions[10].x = (float)((double)b->positions[10].x - half);
    SetAllUV(0, b->triangleCount, 0.0f, 0.0f);
    FinishModel(slot, 0);
}

void BuildTableModel(int slot, float w, float h, float d)
{
    ClearForRecipe();
    const Vec3 top = {0.0f, h - 0.0625f, 0.0f};
    AddBox(&top, w, 0.0625f, d);
    for (int i = 0; i < 4; i++) {
        // The legs are flush with the top's outer edges. With h = 0.75 the top spans y from 0.625
        // to 0.75 and a leg from -0.8125 to 0.6875, so the leg's upper end is buried in the top.
        const Vec3 leg = {(i == 0 || i == 3) ? 0.0625f - w : w - 0.0625f, -0.0625f, i < 2 ? 0.0625f - d : d - 0.0625f};
        AddBox(&leg, 0.0625f, h, 0.0625f);
    }
    SetAllUV(0, modelBuilder.triangleCount, 0.0f, 0.0f);
    FinishModel(slot, 0);
}
