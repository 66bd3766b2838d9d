// The body adders and the lattice car bodies built in code.
#include "vehicles/vehicle_type_body.h"

#include <cstring>

#include <cmath>

#include "foundation/debug_console.h"
#include "foundation/invariant.h"
#include "records/vehicle_type_names.h"
#include "vehicles/vehicle_model.h"

// Appends a node and returns its index, or -1 when the table is full. Indices run from 0 in the
// order of the calls, and the corner tables below rely on that: nodes must be added in table order
// to a body that has none.
int AddVehicleTypeNode(VehicleTypeBody* body, const Vec3& position, float mass)
{
    if (body->nodeCount >= VEHICLE_TYPE_MAX_NODES)
        return -1;
    body->nodes[body->nodeCount] = VehicleTypeNode{position, mass};
    return body->nodeCount++;
}

// Returns the index of the edge between the two nodes, new or already there, or -1 for a node
// index outside the body or a full table. Both nodes must therefore be added before the edge.
int AddVehicleTypeEdge(VehicleTypeBody* body, int32_t kind, int32_t nodeA, int32_t nodeB)
{
    if (nodeA < 0 || nodeA >= body->nodeCount || nodeB < 0 || nodeB >= body->nodeCount)
        return -1;
    // Direction does not count: 2-3 and 3-2 are the same edge, and the kind given first stays.
    // Neighbouring boxes share a face, so bracing them asks for the six edges of that face twice.
    // The search runs before the check for room, so a known edge is still found in a full table.
    for (int e = 0; e < body->edgeCount; e++) {
        const VehicleTypeEdge& have = body->edges[e];
        if ((have.nodeA == nodeA && have.nodeB == nodeB) || (have.nodeA == nodeB && have.nodeB == nodeA))
            return e;
    }
    if (body->edgeCount >= VEHICLE_TYPE_MAX_EDGES)
        return -1;
    body->edges[body->edgeCount] = VehicleTypeEdge{kind, nodeA, nodeB};
    return body->edgeCount++;
}

// Appends a part with no corner links and returns its index, or -1 when the table is full. Corner
// indices are stored without a check against the node count.
int AddVehicleTypePart(VehicleTypeBody* body, int32_t cornerCount, int32_t c0, int32_t c1, int32_t c2, int32_t c3,
                       float param, float toughness)
{
    if (body->partCount >= VEHICLE_TYPE_MAX_PARTS)
        return -1;
    VehicleTypePart* p = &body->parts[body->partCount];
    // Must be read before the reset on the next line, which would wipe it. It goes back in at the
    // end, so a caller that wants a breakable part has to set the flag afterwards, as
    // AddCabinParts does.
    const int32_t breakable = p->breakable;  // left as the table holds it
    *p = VehicleTypePart{};
    p->cornerCount = cornerCount;
    p->corners[0] = c0;
    p->corners[1] = c1;
    p->corners[2] = c2;
    p->corners[3] = c3;
    // The reset leaves values of its own in the links; -1 marks a corner without a link, since 0
    // is a valid node index.
    for (int c = 0; c < 4; c++)
        p->cornerLinks[c] = -1;
    p->param = param;
    p->toughness = toughness;
    p->breakable = breakable;
    return body->partCount++;
}

// Hangs a wheel on the line between two existing nodes and returns its index, or -1 when the table
// is full or a node is missing. The tag, rest position and mount offset are left for the callers
// to fill.
int AddVehicleTypeConstraint(VehicleTypeBody* body, int32_t kind, int32_t nodeA, int32_t nodeB, float weightA,
                             float weightB, float radius, float mass, float inverseSpinInertia, float heightOffset,
                             float tuneA, float tuneB, float tuneC)
{
    if (body->wheelCount >= VEHICLE_TYPE_MAX_WHEELS || nodeA < 0 || nodeA >= body->nodeCount || nodeB < 0 ||
        nodeB >= body->nodeCount)
        return -1;
    VehicleTypeWheel* w = &body->wheels[body->wheelCount];
    *w = VehicleTypeWheel{};
    w->kind = kind;
    w->nodeA = nodeA;
    w->nodeB = nodeB;
    w->weightA = weightA;
    w->weightB = weightB;
    w->mass = mass;
    w->radius = radius;
    w->inverseSpinInertia = inverseSpinInertia;
    const Vec3& a = body->nodes[nodeA].position;
    const Vec3& b = body->nodes[nodeB].position;
    // weightB alone places the wheel: 0 is at nodeA, 1 at nodeB. The truck's first wheel, nodes 0
    // and 2 with weightB 0.25, gets z = -2 + 2 * 0.25 = -1.5 and y = -0.5 - 0.125 = -0.625.
    // weightA is just stored, so callers pass a pair that adds up to 1.
    w->position = {a.x + (b.x - a.x) * weightB, a.y + (b.y - a.y) * weightB + heightOffset,
                   a.z + (b.z - a.z) * weightB};
    w->heightOffset = heightOffset;
    w->tuneA = tuneA;
    w->tuneB = tuneB;
    w->tuneC = tuneC;
    return body->wheelCount++;
}

// Joins each pair of the eight corners, 8 * 7 / 2 = 28 edges with the face and body diagonals, so
// the order of the corners does not matter. Pairs that an earlier box already joined are reused.
void BraceVehicleTypeBox(VehicleTypeBody* body, const int32_t corners[8])
{
    for (int i = 0; i < 8; i++)
        for (int j = i + 1; j < 8; j++)
            AddVehicleTypeEdge(body, 0, corners[i], corners[j]);
}

// Ties an inner node to the eight corners; the node must already be in the body, or the edges are
// refused.
void LinkVehicleTypeBoxCentre(VehicleTypeBody* body, const int32_t corners[8], int32_t centre)
{
    for (int i = 0; i < 8; i++)
        AddVehicleTypeEdge(body, 0, corners[i], centre);
}

namespace {

struct LatticeShape {
    // The z of the four cross-sections, in rising order; the lower and upper node layers both use
    // them.
    float stations[4];
    // The z of the two roof node pairs: nodes 16 and 17 take the first, 18 and 19 the second.
    float roof[2];
};

// BuildCarLatticeBody picks the row by type - VEHICLE_TOWN_CAR_2, so the rows must stay in the
// order of the type numbers.
const LatticeShape LATTICE_SHAPES[3] = {
    {{-3.0625f, -1.3125f, 1.75f, 2.625f}, {-0.4375f, 1.3125f}},
    {{-2.40625f, -1.3125f, 1.3125f, 2.1875f}, {-0.4375f, 0.875f}},
    {{-3.9375f, -2.1875f, 2.625f, 3.5f}, {-1.3125f, 2.1875f}},
};

// Outer faces over nodes 0 to 15: three below, three on each side, one at each end and two on top.
// The middle top face 10, 11, 13, 12 is left out because the cabin stands there.
const int32_t LATTICE_PARTS[13][4] = {
    {0, 2, 3, 1},   {8, 10, 2, 0},  {9, 8, 0, 1},    {11, 9, 1, 3},  {8, 9, 11, 10}, {2, 4, 5, 3},   {10, 12, 4, 2},
    {13, 11, 3, 5}, {4, 6, 7, 5},   {12, 14, 6, 4},  {15, 13, 5, 7}, {14, 15, 7, 6}, {12, 13, 15, 14},
};

// A cabin part: corners, per corner a link node (-1 none) and fraction.
struct CabinPart {
    int32_t corners[4];
    int32_t links[4];
    // Read just where the link beside it is not -1.
    float fractions[4];
    float toughness;
    // Also decides whether the links count: AddCabinParts skips links and fractions when this is
    // 0.
    int32_t breakable;
};

constexpr int32_t N = -1;
// These macros expand to the braced corner list of a CabinPart. The namespace does not confine
// them, so the names stay taken to the end of the file.
#define LEFT_WINDOW {16, 18, 12, 10}
#define RIGHT_WINDOW {19, 17, 11, 13}
#define WINDSCREEN {17, 16, 10, 11}
#define REAR_WINDOW {18, 19, 13, 12}
#define ROOF {16, 17, 19, 18}

// Each side window is two panes that name the same four corners and differ in their links. Where
// the panes meet, the fractions add up to 1: 0.5 + 0.5 along the roof and 0.4375 + 0.5625 along
// the body. Change them in pairs, or the panes gap or overlap.
const CabinPart TOWN_CAR_2_CABIN[] = {
    {LEFT_WINDOW, {N, 16, 10, N}, {0, 0.5f, 0.4375f, 0}, 0.0f, 1},
    {LEFT_WINDOW, {18, N, N, 12}, {0.5f, 0, 0, 0.5625f}, 0.0f, 1},
    {WINDSCREEN, {N, N, N, N}, {}, 6.0f, 1},
    {RIGHT_WINDOW, {17, N, N, 11}, {0.5f, 0, 0, 0.4375f}, 0.0f, 1},
    {RIGHT_WINDOW, {N, 19, 13, N}, {0, 0.5f, 0.5625f, 0}, 0.0f, 1},
    {REAR_WINDOW, {N, N, N, N}, {}, 0.0f, 1},
    {ROOF, {N, N, N, N}, {}, 1.0f, 0},
};
const CabinPart METRO_CABIN[] = {
    {LEFT_WINDOW, {N, N, N, N}, {}, 0.0f, 1}, {WINDSCREEN, {N, N, N, N}, {}, 4.0f, 1},
    {RIGHT_WINDOW, {N, N, N, N}, {}, 0.0f, 1}, {REAR_WINDOW, {N, N, N, N}, {}, 0.0f, 1},
    {ROOF, {N, N, N, N}, {}, 0.0f, 0},
};
// Three panes a side; the middle one has links on all four corners. The joints again add up to 1:
// 0.75 + 0.25 along the roof, 0.625 + 0.375 and 0.25 + 0.75 along the body.
const CabinPart LIMO_CABIN[] = {
    {LEFT_WINDOW, {N, 16, 10, N}, {0, 0.75f, 0.625f, 0}, 0.0f, 1},
    {LEFT_WINDOW, {18, 16, 10, 12}, {0.25f, 0.25f, 0.25f, 0.375f}, 6.0f, 1},
    {LEFT_WINDOW, {18, N, N, 12}, {0.75f, 0, 0, 0.75f}, 0.0f, 1},
    {WINDSCREEN, {N, N, N, N}, {}, 6.0f, 1},
    {RIGHT_WINDOW, {17, N, N, 11}, {0.75f, 0, 0, 0.625f}, 0.0f, 1},
    {RIGHT_WINDOW, {17, 19, 13, 11}, {0.25f, 0.25f, 0.375f, 0.25f}, 6.0f, 1},
    {RIGHT_WINDOW, {N, 19, 13, N}, {0, 0.75f, 0.75f, 0}, 0.0f, 1},
    {REAR_WINDOW, {N, N, N, N}, {}, 0.0f, 1},
    {ROOF, {N, N, N, N}, {}, 1.0f, 0},
};

struct NodeDef {
    Vec3 position;
    float mass;
};

// The order is fixed by the part, cab and box tables, which name nodes by index. Even nodes are at
// negative x and odd ones at positive x, up to 19. Node 20 comes last so that the hull node count
// can leave it out.
const NodeDef TRUCK_NODES[21] = {
    {{-1.125f, -0.5f, -2.0f}, 4.0f},   {{1.125f, -0.5f, -2.0f}, 4.0f},   {{-1.125f, -0.5f, 0.0f}, 4.0f},
    {{1.125f, -0.5f, 0.0f}, 4.0f},     {{-1.125f, -0.5f, 2.5f}, 2.0f},   {{1.125f, -0.5f, 2.5f}, 2.0f},
    {{-1.125f, -0.125f, -2.0f}, 1.0f}, {{1.125f, -0.125f, -2.0f}, 1.0f}, {{-1.125f, -0.125f, 0.0f}, 1.0f},
    {{1.125f, -0.125f, 0.0f}, 1.0f},   {{-1.125f, -0.125f, 2.5f}, 1.0f}, {{1.125f, -0.125f, 2.5f}, 1.0f},
    {{-1.125f, 1.25f, -2.0f}, 0.5f},   {{1.125f, 1.25f, -2.0f}, 0.5f},   {{-1.125f, 1.25f, 0.0f}, 0.5f},
    {{1.125f, 1.25f, 0.0f}, 0.5f},     {{-1.125f, 1.875f, -2.0f}, 0.5f}, {{1.125f, 1.875f, -2.0f}, 0.5f},
    {{-1.125f, 1.875f, 0.0f}, 0.5f},   {{1.125f, 1.875f, 0.0f}, 0.5f},   {{0.0f, 0.125f, 1.5f}, 2.0f},
};

// Outer faces of the chassis and the lower cab. The face 6, 7, 9, 8, where the cab meets the
// chassis, lies inside and has no part.
const int32_t TRUCK_PARTS[13][4] = {
    {0, 2, 3, 1},  {6, 8, 2, 0},  {7, 6, 0, 1},   {9, 7, 1, 3},   {2, 4, 5, 3},   {8, 10, 4, 2},  {11, 9, 3, 5},
    {10, 11, 5, 4}, {8, 9, 11, 10}, {12, 14, 8, 6}, {13, 12, 6, 7}, {15, 13, 7, 9}, {14, 15, 9, 8},
};

const CabinPart TRUCK_CAB[] = {
    {{16, 18, 14, 12}, {N, 16, 12, N}, {0, 0.7f, 0.625f, 0}, 0.0f, 1},
    {{16, 18, 14, 12}, {18, 16, 12, 14}, {0.3f, 0.25f, 0.225f, 0.375f}, 0.0f, 1},
    {{16, 18, 14, 12}, {18, N, N, 14}, {0.75f, 0, 0, 0.775f}, 0.0f, 1},
    {{17, 16, 12, 13}, {N, N, N, N}, {}, 6.0f, 1},
    {{19, 17, 13, 15}, {17, N, N, 13}, {0.7f, 0, 0, 0.625f}, 0.0f, 1},
    {{19, 17, 13, 15}, {17, 19, 15, 13}, {0.25f, 0.3f, 0.375f, 0.225f}, 0.0f, 1},
    {{19, 17, 13, 15}, {N, 19, 15, N}, {0, 0.75f, 0.775f, 0}, 0.0f, 1},
    {{18, 19, 15, 14}, {N, N, N, N}, {}, 0.0f, 1},
    {{16, 17, 19, 18}, {N, N, N, N}, {}, 1.0f, 0},
};

// Nodes 12 to 15 form a low frame at the rear that carries the wheels, and node 16 is the inner
// node of the front box. The tables below depend on this order.
const NodeDef TRAILER_NODES[17] = {
    {{-1.125f, 0.0f, -7.25f}, 2.0f},  {{1.125f, 0.0f, -7.25f}, 2.0f},  {{-1.125f, -0.125f, 0.0f}, 2.0f},
    {{1.125f, -0.125f, 0.0f}, 2.0f},  {{-1.125f, -0.125f, 8.0f}, 1.0f}, {{1.125f, -0.125f, 8.0f}, 1.0f},
    {{-1.125f, 3.0f, -7.25f}, 1.0f},  {{1.125f, 3.0f, -7.25f}, 1.0f},  {{-1.125f, 3.0f, 0.0f}, 1.0f},
    {{1.125f, 3.0f, 0.0f}, 1.0f},     {{-1.125f, 3.0f, 8.0f}, 1.0f},   {{1.125f, 3.0f, 8.0f}, 1.0f},
    {{-1.125f, -0.5f, 6.0f}, 1.0f},   {{1.125f, -0.5f, 6.0f}, 1.0f},   {{-1.125f, -0.5f, 8.0f}, 1.0f},
    {{1.125f, -0.5f, 8.0f}, 1.0f},    {{0.0f, 0.125f, -7.0f}, 2.0f},
};

// Outer faces of the two boxes over nodes 0 to 11. The wall they share (2, 3, 9, 8) and the low
// wheel frame have no parts.
const int32_t TRAILER_PARTS[10][4] = {
    {0, 2, 3, 1}, {6, 8, 2, 0}, {7, 6, 0, 1}, {9, 7, 1, 3},   {6, 7, 9, 8},
    {2, 4, 5, 3}, {8, 10, 4, 2}, {11, 9, 3, 5}, {10, 11, 5, 4}, {8, 9, 11, 10},
};

// Appends the cabin parts behind those the body already has. The nodes named in the table must be
// in place by then, since no index is checked here.
void AddCabinParts(VehicleTypeBody* body, const CabinPart* parts, int count)
{
    for (int k = 0; k < count; k++) {
        const CabinPart& cp = parts[k];
        const int p = AddVehicleTypePart(body, 4, cp.corners[0], cp.corners[1], cp.corners[2], cp.corners[3], 1.0f,
                                         cp.toughness);
        // p indexes the part table below, so a full table must stop here: -1 would write in front
        // of the array.
        VL_ASSERT(p >= 0);
        // A roof keeps the -1 links from AddVehicleTypePart and whatever breakable value its slot
        // held before.
        if (!cp.breakable)
            continue;
        body->parts[p].breakable = 1;
        for (int c = 0; c < 4; c++)
            if (cp.links[c] >= 0) {
                body->parts[p].cornerLinks[c] = cp.links[c];
                body->parts[p].cornerFractions[c] = cp.fractions[c];
            }
    }
}

// The six truck wheels and the four trailer wheels share their values.
void AddHeavyWheel(VehicleTypeBody* body, int32_t nodeA, int32_t nodeB, float weightA, float weightB)
{
    // Falls with the square of the radius: 1.6 / 0.140625 is about 11.38. The wheel mass of 80
    // plays no part in it.
    const float inverseSpin = (float)(1.6 / (0.375 * 0.375));
    AddVehicleTypeConstraint(body, 0, nodeA, nodeB, weightA, weightB, 0.375f, 80.0f, inverseSpin, -0.125f, 0.25f, 0.5f,
                             0.5f);
}

// The first three wheel points of a model, from which BuildVehicleTypeGeometry takes its wheel
// spans.
struct WheelSpanPoints {
    Vec3 p0, p1, p2;
};

}  // namespace

// Builds the truck from the tables and returns 1. The body must come in empty, because the tables
// count nodes from 0, and nodes go in first because edges and wheels are refused without them.
// Mass centre, inertia and mount offsets are not set here; ComputeVehicleTypeMassModel derives
// them.
int BuildTruckBody(VehicleTypeBody* body)
{
    for (const NodeDef& n : TRUCK_NODES)
        AddVehicleTypeNode(body, n.position, n.mass);
    const int32_t frame[8] = {0, 1, 3, 2, 6, 7, 9, 8};
    const int32_t bed[8] = {2, 3, 5, 4, 8, 9, 11, 10};
    const int32_t cab[8] = {6, 7, 9, 8, 12, 13, 15, 14};
    // Ties the low tail nodes 4 and 5 to the rear roof edge 18 and 19, which no box does. Of the
    // six pairs, 4-5 is already there from the bed.
    const int32_t brace[4] = {4, 5, 18, 19};
    const int32_t cabTop[8] = {12, 13, 15, 14, 16, 17, 19, 18};
    BraceVehicleTypeBox(body, frame);
    BraceVehicleTypeBox(body, bed);
    LinkVehicleTypeBoxCentre(body, bed, 20);
    BraceVehicleTypeBox(body, cab);
    for (int i = 0; i < 4; i++)
        for (int j = i + 1; j < 4; j++)
            AddVehicleTypeEdge(body, 0, brace[i], brace[j]);
    BraceVehicleTypeBox(body, cabTop);
    for (const int32_t* c : TRUCK_PARTS)
        AddVehicleTypePart(body, 4, c[0], c[1], c[2], c[3], 1.0f, 1.0f);
    AddCabinParts(body, TRUCK_CAB, (int)(sizeof(TRUCK_CAB) / sizeof(CabinPart)));
    // The wheel pairs land at z = -1.5, then 1.875, then 1.25.
    AddHeavyWheel(body, 0, 2, 0.75f, 0.25f);
    AddHeavyWheel(body, 1, 3, 0.75f, 0.25f);
    AddHeavyWheel(body, 2, 4, 0.25f, 0.75f);
    AddHeavyWheel(body, 3, 5, 0.25f, 0.75f);
    AddHeavyWheel(body, 2, 4, 0.5f, 0.5f);
    AddHeavyWheel(body, 3, 5, 0.5f, 0.5f);
    // Nodes 0 to 19 set the frame that FinishVehicleTypeBody centres the hull on; node 20 stays
    // out of that average.
    body->hullNodeCount = 20;
    body->wheelSpanX = 1.125f;
    // Matches the wheels above: 1.875 - (-1.5) = 3.375. Moving the first or second wheel pair
    // means changing this by hand.
    body->wheelSpanZ = 3.375f;
    return 1;
}

// Builds the trailer as BuildTruckBody does the truck: an empty body comes in, nodes go first, and
// the result is 1.
int BuildTrailerBody(VehicleTypeBody* body)
{
    for (const NodeDef& n : TRAILER_NODES)
        AddVehicleTypeNode(body, n.position, n.mass);
    const int32_t front[8] = {0, 1, 3, 2, 6, 7, 9, 8};
    const int32_t rear[8] = {2, 3, 5, 4, 8, 9, 11, 10};
    const int32_t axle[8] = {12, 13, 15, 14, 2, 3, 5, 4};
    // Ties the low wheel frame straight to the roof nodes 8 to 11, past the floor that the axle
    // box joins it to.
    const int32_t tall[8] = {12, 13, 15, 14, 8, 9, 11, 10};
    BraceVehicleTypeBox(body, front);
    LinkVehicleTypeBoxCentre(body, front, 16);
    BraceVehicleTypeBox(body, rear);
    BraceVehicleTypeBox(body, axle);
    BraceVehicleTypeBox(body, tall);
    for (const int32_t* c : TRAILER_PARTS)
        AddVehicleTypePart(body, 4, c[0], c[1], c[2], c[3], 1.0f, 1.0f);
    // The wheel pairs land at z = 6.5 and 7.5, both between the low frame nodes.
    AddHeavyWheel(body, 12, 14, 0.75f, 0.25f);
    AddHeavyWheel(body, 13, 15, 0.75f, 0.25f);
    AddHeavyWheel(body, 12, 14, 0.25f, 0.75f);
    AddHeavyWheel(body, 13, 15, 0.25f, 0.75f);
    body->hullNodeCount = 16;
    body->wheelSpanX = 1.125f;
    // A set figure that does not follow from the trailer's own wheels, which are 1 apart in z.
    body->wheelSpanZ = 11.4375f;
    return 1;
}

// Builds one of the three lattice cars in an empty body and returns 1; for another type it returns
// 0 and leaves the body untouched.
int BuildCarLatticeBody(VehicleTypeBody* body, int type)
{
    if (type < VEHICLE_TOWN_CAR_2 || type > VEHICLE_LIMO)
        return 0;
    const LatticeShape& shape = LATTICE_SHAPES[type - VEHICLE_TOWN_CAR_2];
    for (int i = 0; i < 16; i++) {
        // The index encodes the place: the lowest bit picks the side, 8 and up is the upper layer,
        // and (i / 2) % 4 is the station. Node 13 is at x = 1, y = 0.4375 and station 6 % 4 = 2.
        const Vec3 p = {(i & 1) ? 1.0f : -1.0f, i < 8 ? -0.4375f : 0.4375f, shape.stations[(i / 2) % 4]};
        // The first two stations of the lower layer weigh double, which pulls the mass centre down
        // and towards negative z.
        AddVehicleTypeNode(body, p, i < 4 ? 2.0f : 1.0f);
    }
    for (int i = 16; i < 20; i++) {
        const Vec3 p = {(i == 16 || i == 18) ? -0.875f : 0.875f, 1.09375f, shape.roof[i < 18 ? 0 : 1]};
        AddVehicleTypeNode(body, p, 0.5f);
    }
    // Must follow the roof nodes so that it gets index 20, which the centre link below names. Its
    // z is midway between the first two stations: (-3.0625 - 1.3125) / 2 = -2.1875.
    if (type == VEHICLE_TOWN_CAR_2)
        AddVehicleTypeNode(body, {0.0f, 0.0f, -2.1875f}, 1.0f);

    const int32_t front[8] = {0, 1, 3, 2, 8, 9, 11, 10};
    const int32_t middle[8] = {2, 3, 5, 4, 10, 11, 13, 12};
    const int32_t rear[8] = {4, 5, 7, 6, 12, 13, 15, 14};
    // Stands on the upper nodes of the middle box and reaches up to the roof nodes.
    const int32_t cabin[8] = {10, 11, 13, 12, 16, 17, 19, 18};
    BraceVehicleTypeBox(body, front);
    if (type == VEHICLE_TOWN_CAR_2)
        LinkVehicleTypeBoxCentre(body, front, 20);
    BraceVehicleTypeBox(body, middle);
    BraceVehicleTypeBox(body, rear);
    BraceVehicleTypeBox(body, cabin);

    for (const int32_t* c : LATTICE_PARTS)
        AddVehicleTypePart(body, 4, c[0], c[1], c[2], c[3], 1.0f, 1.0f);
    if (type == VEHICLE_TOWN_CAR_2)
        AddCabinParts(body, TOWN_CAR_2_CABIN, (int)(sizeof(TOWN_CAR_2_CABIN) / sizeof(CabinPart)));
    else if (type == VEHICLE_METRO)
        AddCabinParts(body, METRO_CABIN, (int)(sizeof(METRO_CABIN) / sizeof(CabinPart)));
    else
        AddCabinParts(body, LIMO_CABIN, (int)(sizeof(LIMO_CABIN) / sizeof(CabinPart)));

    const float inverseSpin = (float)(2.0 / (0.375 * 0.375));
    const int32_t wheelNodes[4][2] = {{0, 2}, {1, 3}, {2, 4}, {3, 5}};
    for (int w = 0; w < 4; w++) {
        // On the first row of shapes the front wheels land at z = -3.0625 + 1.75 * 0.75 = -1.75
        // and the rear ones at -1.3125 + 3.0625 * 0.875, about 1.367.
        const float weightB = w < 2 ? 0.75f : 0.875f;
        AddVehicleTypeConstraint(body, 0, wheelNodes[w][0], wheelNodes[w][1], 1.0f - weightB, weightB, 0.375f, 12.0f,
                                 inverseSpin, -0.125f, 0.25f, 0.5f, 0.25f);
    }
    body->wheelSpanX = 1.0f;
    // Needs the wheels hung first. Wheels 0 and 2 are on the same side, one front and one rear.
    body->wheelSpanZ = body->wheels[2].position.z - body->wheels[0].position.z;
    body->hullNodeCount = 16;
    return 1;
}

// Derives mass centre, inertia, origin offset and wheel mount offsets from the nodes. Returns 1,
// or 0 without setting those when there is nothing to weigh. Wheels must be hung before the call,
// or they get no mount offset.
int ComputeVehicleTypeMassModel(VehicleTypeBody* body, int raiseLowNodes)
{
    const int n = body->nodeCount;
    float total = 0.0f;
    Vec3 weighted = {0.0f, 0.0f, 0.0f};
    Vec3 plain = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < n; i++) {
        VehicleTypeNode* node = &body->nodes[i];
        // The new mass is written into the node, so it outlasts this call. The test is on the
        // node's own y, not on its height over the mass centre.
        if (raiseLowNodes && node->position.y < 0.0f)
            node->mass = 4.0f;
        total += node->mass;
        weighted = {weighted.x + node->mass * node->position.x, weighted.y + node->mass * node->position.y,
                    weighted.z + node->mass * node->position.z};
        plain = {plain.x + node->position.x, plain.y + node->position.y, plain.z + node->position.z};
    }
    // No nodes or no weight: nothing to divide by, and a zero inertia would
    // reach the rigid body; the caller falls back to another body.
    if (n <= 0 || !(total > 0.0f))
        return 0;
    const Vec3 m = {weighted.x / total, weighted.y / total, weighted.z / total};
    Vec3 inertia = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < n; i++) {
        const Vec3& p = body->nodes[i].position;
        const float w = body->nodes[i].mass;
        const float dx = p.x - m.x, dy = p.y - m.y, dz = p.z - m.z;
        inertia.x += w * (dy * dy + dz * dz);
        inertia.y += w * (dx * dx + dz * dz);
        inertia.z += w * (dx * dx + dy * dy);
    }
    body->massCentre = m;
    // Divided by the total, so this is inertia per unit of mass. Masses 4 at y = -1 and 1 at y = 1
    // put the centre at -0.6; the x term is (4 * 0.16 + 1 * 2.56) / 5 = 0.64.
    body->inertia = {inertia.x / total, inertia.y / total, inertia.z / total};
    // From the mass centre to the unweighted mean of the nodes; in the same example 0 - (-0.6) =
    // 0.6 in y.
    body->originOffset = {plain.x / (float)n - m.x, plain.y / (float)n - m.y, plain.z / (float)n - m.z};
    for (int w = 0; w < body->wheelCount; w++) {
        VehicleTypeWheel* wheel = &body->wheels[w];
        const Vec3& a = body->nodes[wheel->nodeA].position;
        const Vec3& b = body->nodes[wheel->nodeB].position;
        const float t = wheel->weightB;
        // Taken from the nodes again rather than from the wheel's position, so it leaves out the
        // height offset and is relative to the mass centre.
        wheel->mountOffset = {a.x + (b.x - a.x) * t - m.x, a.y + (b.y - a.y) * t - m.y, a.z + (b.z - a.z) * t - m.z};
    }
    return 1;
}

// Last step, once nodes, wheels and parts are in: makes wheel positions relative to the node mean
// and builds the hull. Run it once per body, because the wheels are shifted in place and a second
// run would shift them again. The nodes keep their coordinates.
void FinishVehicleTypeBody(VehicleTypeBody* body, int type)
{
    const int n = body->nodeCount;
    if (n <= 0)
        return;
    Vec3 sum = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < n; i++)
        sum = {sum.x + body->nodes[i].position.x, sum.y + body->nodes[i].position.y, sum.z + body->nodes[i].position.z};
    const Vec3 g = {sum.x / (float)n, sum.y / (float)n, sum.z / (float)n};
    body->centroid = g;
    for (int w = 0; w < body->wheelCount; w++) {
        Vec3* p = &body->wheels[w].position;
        *p = {p->x - g.x, p->y - g.y, p->z - g.z};
    }
    // A hull node count of 0 or above the node count falls back to all nodes, which also keeps the
    // division below from a zero.
    const int k = body->hullNodeCount >= 1 && body->hullNodeCount <= n ? body->hullNodeCount : n;
    Vec3 frame = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < k; i++)
        frame = {frame.x + body->nodes[i].position.x, frame.y + body->nodes[i].position.y,
                 frame.z + body->nodes[i].position.z};
    frame = {frame.x / (float)k, frame.y / (float)k, frame.z / (float)k};
    for (int i = 0; i < n; i++) {
        const Vec3& p = body->nodes[i].position;
        body->hullVertices[i] = {p.x - frame.x, p.y - frame.y, p.z - frame.z};
    }
    // The hull node count chose the centring alone; the vertices cover all nodes, so part corners
    // serve as hull corners unchanged.
    body->hullVertexCount = n;
    body->hullFaceCount = 0;
    // Face p comes from part p, in the same order; an extra face may follow only after them.
    for (int p = 0; p < body->partCount; p++) {
        VehicleTypeHullFace* f = &body->hullFaces[body->hullFaceCount++];
        f->cornerCount = body->parts[p].cornerCount;
        for (int c = 0; c < 4; c++)
            f->corners[c] = body->parts[p].corners[c];
    }
    // The face names node 13, so the body needs at least 14 nodes.
    if (type == VEHICLE_TOWN_CAR && n > 13)
        body->hullFaces[body->hullFaceCount++] = VehicleTypeHullFace{4, {10, 11, 13, 12}};
}

namespace {

// One wheel per model wheel point, hung between the vertex nearest to the
// point (height counting four times) and the nearest vertex on the point's
// side of it (across and height counting four times); the nodes are the
// model's vertices in order.
void HangModelWheels(VehicleTypeBody* body, const VehicleModel* model, int type, float radius, float wheelMass,
                     int32_t tag)
{
    const int n = model->vertexCount;
    const float spin = (float)(1.6 / ((double)radius * (double)radius));
    const float heightOffset = type == VEHICLE_TOWN_CAR ? -0.0625f : (type == VEHICLE_TURBO || type == VEHICLE_TURBO_S) ? 0.0f : -0.03125f;
    const float tuneC = type == VEHICLE_TOWN_CAR ? 0.5f : (type == VEHICLE_TURBO || type == VEHICLE_TURBO_S) ? 0.75f : 0.625f;
    for (int w = 0; w < model->wheelPointCount; w++) {
        const Vec3& p = model->wheelPoints[w].position;
        int a = 0;
        float best = 65536.0f;
        for (int i = 0; i < n; i++) {
            const Vec3& v = model->vertices[i].position;
            const float dx = p.x - v.x, dy = p.y - v.y, dz = p.z - v.z;
            // The 16 under the root makes height count four times: a vertex 1 above the point is
            // as far as one 4 away to the side.
            const float d = std::sqrt(16.0f * dy * dy + dx * dx + dz * dz);
            if (d < best) {
                best = d;
                a = i;
            }
        }
        const Vec3& va = model->vertices[a].position;
        const Vec3 toPoint = {p.x - va.x, p.y - va.y, p.z - va.z};
        int b = 0;
        best = 65536.0f;
        for (int j = 0; j < n; j++) {
            if (j == a)
                continue;
            const Vec3& v = model->vertices[j].position;
            // A negative dot product means the vertex lies behind the first one as seen towards
            // the point; skipping it puts the two on either side of the wheel. When the point sits
            // on the first vertex the product is 0 and nothing is skipped.
            if (toPoint.x * (v.x - va.x) + toPoint.y * (v.y - va.y) + toPoint.z * (v.z - va.z) < 0.0f)
                continue;
            const float dx = p.x - v.x, dy = p.y - v.y, dz = p.z - v.z;
            // Weighting x as well favours a second vertex that is offset mainly along z.
            const float d = std::sqrt(16.0f * (dx * dx + dy * dy) + dz * dz);
            if (d < best) {
                best = d;
                b = j;
            }
        }
        const Vec3& vb = model->vertices[b].position;
        const float e1 = std::sqrt(toPoint.x * toPoint.x + toPoint.y * toPoint.y + toPoint.z * toPoint.z);
        const float e2 = std::sqrt((p.x - vb.x) * (p.x - vb.x) + (p.y - vb.y) * (p.y - vb.y) + (p.z - vb.z) * (p.z - vb.z));
        float weightA = 1.0f, weightB = 0.0f;  // a point on both vertices hangs on the first
        if (e1 + e2 > 0.0f) {
            const float f = 1.0f / (e1 + e2);
            // The nearer vertex gets the larger share: distances 1 and 3 give weights 0.75 and
            // 0.25. They add up to 1, as AddVehicleTypeConstraint expects.
            weightA = e2 * f;
            weightB = e1 * f;
        }
        const int k = AddVehicleTypeConstraint(body, 0, a, b, weightA, weightB, radius, wheelMass, spin, heightOffset,
                                               0.25f, 0.5f, tuneC);
        VL_ASSERT(k >= 0);
        // Set afterwards, because the call above clears the whole slot and takes no tag.
        body->wheels[k].tag = tag;
    }
}

}  // namespace

// Gives a body nodes, wheels and a mass model fixed at the model's origin, but no edges or parts.
// Returns 0 and leaves the body alone when the model does not fit or the body is not empty. At
// least three wheel points are needed, since the spans read the first three.
int BuildVehicleTypeGeometry(VehicleTypeBody* body, const VehicleModel* model, int type, float radius,
                             float wheelMass, int32_t tag)
{
    const int n = model->vertexCount;
    if (n <= 0 || n > VEHICLE_TYPE_MAX_NODES || model->wheelPointCount < 3 ||
        model->wheelPointCount > VEHICLE_TYPE_MAX_WHEELS || body->nodeCount != 0 || body->wheelCount != 0) {
        vl_debug_log("vehicle type %d: its model gives no body (%d vertices, %d wheel points)", type, n,
                     model->wheelPointCount);
        return 0;
    }
    // Nodes go in vertex order, because HangModelWheels passes vertex indices as node indices.
    for (int i = 0; i < n; i++)
        AddVehicleTypeNode(body, model->vertices[i].position, 1.0f);
    body->hullNodeCount = 8;

    HangModelWheels(body, model, type, radius, wheelMass, tag);
    const WheelSpanPoints spans = {model->wheelPoints[0].position, model->wheelPoints[1].position,
                                   model->wheelPoints[2].position};
    body->wheelSpanX = std::fabs(spans.p0.x - spans.p1.x);
    body->wheelSpanZ = std::fabs(spans.p0.z - spans.p2.z);

    float total = 0.0f;
    Vec3 moments = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < n; i++) {
        VehicleTypeNode* node = &body->nodes[i];
        if (node->position.y < 0.0f)
            node->mass = 4.0f;
        const Vec3& q = node->position;
        total += node->mass;
        // Moments are about the model's origin, not the weighted centre, in line with the zero
        // mass centre set below.
        moments.x += node->mass * (q.y * q.y + q.z * q.z);
        moments.y += node->mass * (q.z * q.z + q.x * q.x);
        moments.z += node->mass * (q.x * q.x + q.y * q.y);
    }
    // Cannot divide by zero: there is at least one node, and each weighs 1 or 4.
    const float inverseTotal = 1.0f / total;
    body->inertia = {moments.x * inverseTotal, moments.y * inverseTotal, moments.z * inverseTotal};
    for (int w = 0; w < body->wheelCount; w++) {
        const Vec3& p = model->wheelPoints[w].position;
        // Replaces the position found on the line between the two nodes with the model's own wheel
        // point, lowered by 0.125. Wheel w belongs to point w because the body came in without
        // wheels.
        body->wheels[w].position = {p.x, p.y - 0.125f, p.z};
        body->wheels[w].restPosition = body->wheels[w].position;
    }
    body->massCentre = {0.0f, 0.0f, 0.0f};
    body->originOffset = {0.0f, 0.0f, 0.0f};
    return 1;
}

// Gives a body nodes, edges, wheels and a mass model about its true mass centre, and returns 1, or
// 0 on failure. The radius must be above zero, as the spin value divides by its square; the
// negated test turns away a NaN too. Wheel points may be none.
int BuildVehicleTypeBody(VehicleTypeBody* body, const VehicleModel* model, int type, float radius, float wheelMass,
                         int32_t tag)
{
    const int n = model->vertexCount;
    // The hull takes the first 8 nodes; a model needs them, and no more
    // vertices than the body has nodes.
    if (n < 8 || n > VEHICLE_TYPE_MAX_NODES || model->wheelPointCount < 0 ||
        model->wheelPointCount > VEHICLE_TYPE_MAX_WHEELS || body->nodeCount != 0 || body->wheelCount != 0 ||
        !(radius > 0.0f)) {
        vl_debug_log("vehicle type %d: its model gives no body (%d vertices, %d wheel points)", type, n,
                     model->wheelPointCount);
        return 0;
    }
    for (int i = 0; i < n; i++)
        AddVehicleTypeNode(body, model->vertices[i].position, 1.0f);
    // Repeated links collapse into one edge, and links to a vertex outside the model are dropped
    // by AddVehicleTypeEdge.
    for (int l = 0; l < model->linkCount && l < MAX_MODEL_LINKS; l++)
        AddVehicleTypeEdge(body, 0, model->links[l].vertexA, model->links[l].vertexB);
    body->hullNodeCount = 8;
    HangModelWheels(body, model, type, radius, wheelMass, tag);
    // The first three wheel-point records give the spans whatever the count
    // says (the helicopter's count is cleared while its records stay).
    body->wheelSpanX = std::fabs(model->wheelPoints[0].position.x - model->wheelPoints[1].position.x);
    body->wheelSpanZ = std::fabs(model->wheelPoints[0].position.z - model->wheelPoints[2].position.z);
    // Has to follow the wheels, whose mount offsets it fills. Nodes below y = 0 go from mass 1 to
    // 4 here.
    if (!ComputeVehicleTypeMassModel(body, 1))
        return 0;
    // The rest position is relative to the mass centre, while the wheel's position stays in model
    // coordinates until FinishVehicleTypeBody.
    for (int w = 0; w < body->wheelCount; w++)
        body->wheels[w].restPosition = body->wheels[w].mountOffset;
    return 1;
}
