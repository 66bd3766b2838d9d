// The vehicle model files (data/<name>.wkv): one car shape saved under every
// car model name and one train shape. Each is a box body with a sloped cabin
// on top: vertices 0 to 7 are the box (the body's hull), 8 to 11 the roof.
#include <cstdio>
#include <cstring>
#include <string>

#include "models/model_file_blocks.h"
#include "sample_data.h"
#include "vehicles/vehicle_model_file.h"

namespace {

// Shared scratch record: FillShape rebuilds it whole and SaveShape writes whatever it holds at
// that moment, so a fill must come before the saves that rely on it.
VehicleModel sampleModel;
int32_t sampleVersion = VEHICLE_MODEL_FILE_MAX_VERSION;

// Half sizes are mirrored about x = 0 and z = 0, while the roof and wheel z values are plain
// coordinates. The front is towards negative z: the car's front wheels stand at -1.375.
struct BoxShape {
    float halfX, bottomY, topY, halfZ;      // the box
    float roofHalfX, roofY, roofFront, roofBack;  // the roof quad
    float trackHalf, wheelY, wheelFront, wheelBack;
};

// Rows index the corners array in FillShape. Each row winds so that its right-hand normal points
// outwards. Row 5 must stay the front slope, because FillShape picks it by number for the part
// kind and the panel. The box top (4, 5, 6, 7) has no row, as the cabin covers it.
const int32_t SHAPE_QUADS[10][4] = {
    {0, 1, 2, 3},  {0, 4, 5, 1},  {3, 2, 6, 7},  {0, 3, 7, 4},  {1, 5, 6, 2},
    {4, 8, 9, 5},  {5, 9, 10, 6}, {6, 10, 11, 7}, {7, 11, 8, 4}, {8, 11, 10, 9},
};
// The first four pairs are the box's space diagonals, the next two cross the roof, and the last
// two tie the roof to the bottom corners.
const int32_t SHAPE_LINKS[8][2] = {{0, 6}, {1, 7}, {2, 4}, {3, 5}, {8, 10}, {9, 11}, {0, 8}, {2, 10}};

void FillShape(const BoxShape& b)
{
    VehicleModel* m = &sampleModel;
    // Clearing first keeps the car's values out of the train and leaves the weights off the
    // diagonal at zero.
    std::memset(m, 0, sizeof(*m));
    const Vec3 corners[12] = {
        {-b.halfX, b.bottomY, -b.halfZ}, {b.halfX, b.bottomY, -b.halfZ}, {b.halfX, b.bottomY, b.halfZ},
        {-b.halfX, b.bottomY, b.halfZ},  {-b.halfX, b.topY, -b.halfZ},   {b.halfX, b.topY, -b.halfZ},
        {b.halfX, b.topY, b.halfZ},      {-b.halfX, b.topY, b.halfZ},    {-b.roofHalfX, b.roofY, b.roofFront},
        {b.roofHalfX, b.roofY, b.roofFront}, {b.roofHalfX, b.roofY, b.roofBack}, {-b.roofHalfX, b.roofY, b.roofBack},
    };
    m->vertexCount = 12;
    m->pointCount = 12;
    for (int i = 0; i < 12; i++) {
        m->vertices[i] = ModelVertex{corners[i], i};
        m->points[i] = corners[i];
    }
    m->linkCount = 8;
    for (int i = 0; i < 8; i++)
        m->links[i] = ModelLink{0, SHAPE_LINKS[i][0], SHAPE_LINKS[i][1]};
    m->polygonCount = 10;
    m->partCount = 10;
    for (int q = 0; q < 10; q++) {
        m->polygons[q].cornerCount = 4;
        VehicleModelPart* part = &m->parts[q];
        part->kind = q == 5 ? 1 : 0;  // the windscreen
        part->cornerCount = 4;
        for (int c = 0; c < 4; c++) {
            m->polygons[q].corners[c] = SHAPE_QUADS[q][c];
            part->points[c] = SHAPE_QUADS[q][c];
            part->nodes[c] = SHAPE_QUADS[q][c];
            part->weights[c][c] = 1.0f;  // each corner sits on its own node
        }
    }
    m->panelCount = 1;
    m->panelCornerCounts[0] = 4;
    // The panel stores positions, not indices, so it is copied from the corners of quad 5.
    for (int c = 0; c < 4; c++)
        m->panels[0].corners[c] = corners[SHAPE_QUADS[5][c]];
    // Front left, front right, rear left, rear right.
    const float xs[4] = {-b.trackHalf, b.trackHalf, -b.trackHalf, b.trackHalf};
    const float zs[4] = {b.wheelFront, b.wheelFront, b.wheelBack, b.wheelBack};
    m->wheelPointCount = 4;
    for (int w = 0; w < 4; w++)
        m->wheelPoints[w] = ModelWheelPoint{w, {xs[w], b.wheelY, zs[w]}, 0};
}

int SaveShape(const SampleDataOptions& options, const char* name)
{
    // The program reads data/<name>.wkv from its run folder.
    const std::string path = options.dataDir + "/data/" + name + ".wkv";
    // The callback casts back to VehicleModel, so the last argument must stay a pointer to that
    // type.
    const int ok = SaveStreamedRecord(
        path.c_str(),
        [](BinaryStream* s, void* record) { return StreamVehicleModelFile(s, (VehicleModel*)record, &sampleVersion); },
        &sampleModel);
    if (!ok)
        std::fprintf(stderr, "make_sample_data: cannot write %s\n", path.c_str());
    return ok;
}

}  // namespace

int WriteVehicleModelFiles(const SampleDataOptions& options)
{
    const BoxShape car = {0.875f, -0.4375f, 0.125f, 2.125f, 0.75f, 0.625f, -0.5f, 1.25f,
                          0.875f, -0.5625f, -1.375f, 1.375f};
    const BoxShape train = {1.5f, -1.0f, 1.5f, 8.0f, 1.25f, 2.0f, -7.5f, 7.5f, 0.75f, -1.25f, -6.0f, 6.0f};
    static const char* const CAR_NAMES[] = {"park5", "turbo5", "beamer2", "van4", "minivan2", "golf5"};
    // One fill serves all six names, since only the file name differs.
    FillShape(car);
    for (const char* name : CAR_NAMES)
        if (!SaveShape(options, name))
            return 0;
    FillShape(train);
    return SaveShape(options, "train04");
}
