// The sample models, written with the game's own model writers: the two
// vehicle mesh files (data/helitest.tst, data/van.tst), every CMod model
// the start-up loads (data/model/*.cmo): guns, magazines, phone,
// walkie-talkie, grenade, ball, five heads and nine hair styles per gender;
// four item sets (data/itemset/*.wis), the mission map data/mission/test.vlm,
// and the pictures of the start-up's texture stage.
// The shapes are plain boxes sized so that each model passes the reader's
// unit-sphere test after its corrections.

#include "sample_data.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "models/cmod_models.h"
#include "models/item_model_files.h"
#include "models/item_set_files.h"
#include "models/model_file_blocks.h"
#include "models/tst_models.h"

namespace {

// A box of half sizes around (cx, cy, cz) as 8 vertices and 6 quads in the
// .tst mesh block of the workspace.
void FillTstBox(float hx, float hy, float hz, float cy)
{
    ModelFileWorkspace* w = &modelFileWorkspace;
    w->meshTag = 0;
    w->vertexCount = 8;
    for (int n = 0; n < 8; n++) {
        const int k = n % 4;
        w->vertexPositions[n] = {(k == 0 || k == 3) ? -hx : hx, cy + (n < 4 ? -hy : hy), (k < 2) ? -hz : hz};
        w->vertexTags[n] = 0;
    }
    static const int faces[6][4] = {{3, 2, 1, 0}, {7, 6, 2, 3}, {4, 7, 3, 0}, {5, 4, 0, 1}, {6, 5, 1, 2}, {4, 5, 6, 7}};
    w->faceCount = 6;
    for (int f = 0; f < 6; f++) {
        TstFace& face = w->faces[f];
        face = TstFace{};
        face.cornerCount = 4;
        for (int c = 0; c < 4; c++)
            face.corners[c] = faces[f][c];
        face.material = 0;
    }
    w->pointSetCount = 2;
    w->pointSets[0] = {3, {{-hx, cy - hy, -hz}, {hx, cy - hy, -hz}, {0, cy + hy, 0}, {}}};
    w->pointSets[1] = {4, {{-hx, cy - hy, hz}, {hx, cy - hy, hz}, {hx, cy + hy, hz}, {-hx, cy + hy, hz}}};
}

// The same box as a CMod model: version 3 with texture coordinates for the
// guns, version 2 (one quad kept, quadFlag 0) for the rest.
void FillCModBox(int version, float hx, float hy, float hz, float cy)
{
    ResetCModWorkspace();
    CModWorkspace* w = &cmodWorkspace;
    w->version = version;
    w->vertexCount = 8;
    for (int n = 0; n < 8; n++) {
        const int k = n % 4;
        w->positions[n] = {(k == 0 || k == 3) ? -hx : hx, cy + (n < 4 ? -hy : hy), (k < 2) ? -hz : hz};
        w->vertexUV[n][0] = (k == 1 || k == 2) ? 0.5f : 0.0f;
        w->vertexUV[n][1] = n < 4 ? 0.0f : 0.5f;
    }
    static const int faces[6][4] = {{3, 2, 1, 0}, {7, 6, 2, 3}, {4, 7, 3, 0}, {5, 4, 0, 1}, {6, 5, 1, 2}, {4, 5, 6, 7}};
    w->faceCount = 6;
    for (int f = 0; f < 6; f++) {
        w->faces[f].cornerCount = 4;
        for (int c = 0; c < 4; c++)
            w->faces[f].corners[c] = faces[f][c];
        w->faces[f].quadFlag = 0;
    }
}

int SaveTst(const std::string& path, int withCollisionMesh)
{
    const int ok = withCollisionMesh ? SaveStreamedFile(path.c_str(), [](BinaryStream* s) { return WriteTstFile(s, 1); })
                                     : SaveStreamedFile(path.c_str(), [](BinaryStream* s) { return WriteTstFile(s, 0); });
    if (!ok)
        std::fprintf(stderr, "make_sample_data: cannot write %s\n", path.c_str());
    return ok;
}

struct CModSample
{
    const char* name;
    int version;
    float hx, hy, hz, cy;
};

// Sizes in file units: the phone is stored 8 times larger and the
// walkie-talkie about 10 times, as their corrections scale them down.
const CModSample CMOD_SAMPLES[] = {
    {"ak47", 3, 0.03f, 0.08f, 0.45f, 0.0f},
    {"m16", 3, 0.03f, 0.08f, 0.45f, 0.0f},
    {"mp5", 3, 0.03f, 0.07f, 0.3f, 0.0f},
    {"ak47_magazine", 2, 0.015f, 0.08f, 0.03f, 0.0f},
    {"m16_magazine", 2, 0.015f, 0.08f, 0.03f, 0.0f},
    {"mp5_magazine", 2, 0.015f, 0.07f, 0.02f, 0.0f},
    {"9mm_magazine", 2, 0.012f, 0.05f, 0.02f, 0.0f},
    {"9mm", 3, 0.02f, 0.06f, 0.12f, 0.0f},
    {"cellphone", 2, 0.35f, 0.8f, 0.15f, 0.0f},
    {"walkietalkie", 2, 0.4f, 1.2f, 0.3f, 0.0f},
    {"grenade", 2, 0.04f, 0.06f, 0.04f, 0.0f},
    {"soccerball", 2, 0.11f, 0.11f, 0.11f, 0.0f},
};

struct PlacedItem
{
    const char* typeName;
    Vec3 position;
};

int SaveItemSetFile(const std::string& path, std::initializer_list<PlacedItem> items)
{
    static ItemSet set;
    set = ItemSet{};
    for (const PlacedItem& item : items) {
        ItemSetEntry& e = set.entries[set.entryCount++];
        std::snprintf(e.typeName, sizeof e.typeName, "%s", item.typeName);
        e.position = item.position;
        e.orientation = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    }
    return SaveStreamedRecord(
        path.c_str(),
        [](BinaryStream* s, void* record) {
            WriteStreamInt32(s, ITEM_SET_FILE_VERSION);
            return StreamItemSetFile(s, (ItemSet*)record);
        },
        &set);
}

int SaveMissionMap(const std::string& path)
{
    static MissionMap map;
    map = MissionMap{};
    map.guardCount = 2;
    map.guards[0] = {{6, 0, 10}, 0};
    map.guards[1] = {{14, 0, 10}, 1.5707964f};
    return SaveStreamedRecord(
        path.c_str(),
        [](BinaryStream* s, void* record) {
            WriteStreamInt32(s, MISSION_FILE_VERSION);
            return StreamMissionFile(s, (MissionMap*)record);
        },
        &map);
}

// An .it3 box of half sizes (x, y, z) on the floor: five textured quads and
// one hull of its eight corners.
int SaveIt3Box(const std::string& path, float x, float y, float z)
{
    It3MeshBlock& m = it3Workspace.meshes[0];
    m = It3MeshBlock{};
    m.vertexCount = 8;
    for (int n = 0; n < 8; n++) {
        const int k = n % 4;
        m.positions[n] = {(k == 0 || k == 3) ? -x : x, n < 4 ? 0.0f : 2 * y, k < 2 ? -z : z};
    }
    static const int faces[5][4] = {{7, 6, 2, 3}, {4, 7, 3, 0}, {5, 4, 0, 1}, {6, 5, 1, 2}, {4, 5, 6, 7}};
    m.polygonCount = 5;
    for (int f = 0; f < 5; f++) {
        m.polygons[f].cornerCount = 4;
        for (int c = 0; c < 4; c++) {
            m.polygons[f].corners[c] = faces[f][c];
            m.polygons[f].cornerUV[c][0] = (c == 1 || c == 2) ? 1.0f : 0.0f;
            m.polygons[f].cornerUV[c][1] = c < 2 ? 1.0f : 0.0f;
        }
    }
    ModelFileWorkspace* w = &modelFileWorkspace;
    w->hullPointCount = 8;
    for (int n = 0; n < 8; n++)
        w->hullPoints[n] = m.positions[n];
    w->hullCount = 1;
    w->hulls[0] = TstHull{};
    w->hulls[0].indexCount = 8;
    for (int n = 0; n < 8; n++)
        w->hulls[0].indices[n] = n;
    static const int hullFaces[6][4] = {{3, 2, 1, 0}, {7, 6, 2, 3}, {4, 7, 3, 0}, {5, 4, 0, 1}, {6, 5, 1, 2}, {4, 5, 6, 7}};
    w->hulls[0].faceCount = 6;
    for (int f = 0; f < 6; f++) {
        w->hulls[0].faces[f].indexCount = 4;
        for (int c = 0; c < 4; c++)
            w->hulls[0].faces[f].indices[c] = hullFaces[f][c];
    }
    return SaveStreamedFile(path.c_str(), StreamIt3File);
}

// An .itm model: a small box around its origin with the muzzle (kind 0) and
// the two hands' points (kinds 1 and 2).
int SaveItmBox(const std::string& path, float x, float y, float z)
{
    ItmFile* f = &itmFile;
    *f = ItmFile{};
    f->origin = {0.0f, 0.0f, 0.0f};
    f->inverseInertia = {4.0f, 4.0f, 8.0f};
    f->pointCount = 3;
    f->points[0] = {0, {0.0f, 0.0f, -z}};
    f->points[1] = {1, {0.0f, -y, 0.0f}};
    f->points[2] = {2, {0.0f, -y, -0.5f * z}};
    f->vertexCount = 8;
    for (int n = 0; n < 8; n++) {
        const int k = n % 4;
        f->positions[n] = {(k == 0 || k == 3) ? -x : x, n < 4 ? -y : y, k < 2 ? -z : z};
        f->uvs[n][0] = (k == 1 || k == 2) ? 1.0f : 0.0f;
        f->uvs[n][1] = n < 4 ? 0.0f : 1.0f;
    }
    static const int faces[6][4] = {{3, 2, 1, 0}, {7, 6, 2, 3}, {4, 7, 3, 0}, {5, 4, 0, 1}, {6, 5, 1, 2}, {4, 5, 6, 7}};
    f->polygonCount = 6;
    for (int p = 0; p < 6; p++) {
        f->polygons[p][0] = 4;
        for (int c = 0; c < 4; c++)
            f->polygons[p][1 + c] = faces[p][c];
    }
    return SaveStreamedFile(path.c_str(), StreamItmFile);
}

}  // namespace

int WriteModelFiles(const SampleDataOptions& options)
{
    const std::string data = options.dataDir + "/data";
    if (!MakeDirectories(data + "/model"))
        return 0;
    int ok = 1;
    FillTstBox(0.9f, 0.7f, 2.2f, 0.0f);
    ok &= SaveTst(data + "/helitest.tst", 0);
    FillTstBox(1.0f, 1.1f, 2.5f, 1.1f);
    ok &= SaveTst(data + "/van.tst", 1);

    for (const CModSample& m : CMOD_SAMPLES) {
        FillCModBox(m.version, m.hx, m.hy, m.hz, m.cy);
        ok &= SaveStreamedFile((data + "/model/" + m.name + ".cmo").c_str(), StreamCModFile);
    }
    // Heads and hair: version 3 boxes around the head's centre, slightly
    // larger for each style so that they differ.
    const char* kinds[4] = {"fhead", "mhead", "fhair", "mhair"};
    const int counts[4] = {5, 5, 9, 9};
    for (int k = 0; k < 4; k++) {
        for (int i = 1; i <= counts[k]; i++) {
            const float grow = 0.005f * (float)i;
            const bool hair = k >= 2;
            FillCModBox(3, 0.1f + grow, hair ? 0.05f : 0.12f, 0.11f + grow, hair ? 0.62f : 0.5f);
            char name[32];
            std::snprintf(name, sizeof name, "%s%d", kinds[k], i);
            ok &= SaveStreamedFile((data + "/model/" + name + ".cmo").c_str(), StreamCModFile);
        }
    }
    // Item model files of the item types that carry their own models.
    if (!MakeDirectories(data + "/item"))
        return 0;
    ok &= SaveIt3Box(data + "/item/computer.it3", 0.25f, 0.25f, 0.25f);
    ok &= SaveIt3Box(data + "/item/tabletest2.it3", 1.0f, 0.5f, 0.5f);
    ok &= SaveIt3Box(data + "/item/cubewall.it3", 1.75f, 0.75f, 0.125f);
    ok &= SaveItmBox(data + "/uzi.itm", 0.04f, 0.09f, 0.3f);
    ok &= SaveItmBox(data + "/uzi_magazine.itm", 0.02f, 0.1f, 0.04f);
    ok &= SaveItmBox(data + "/watermelon.itm", 0.12f, 0.2f, 0.12f);

    // Item sets (type names as the item type table gives them) and a mission
    // map of two guards.
    if (!MakeDirectories(data + "/itemset") || !MakeDirectories(data + "/mission"))
        return 0;
    ok &= SaveItemSetFile(data + "/itemset/desk.wis", {{"computer", {0, 0.75f, 0}}, {"Briefcase", {0.5f, 0.75f, 0.25f}}});
    ok &= SaveItemSetFile(data + "/itemset/shelf.wis", {{"Soccer Ball", {0, 1, 0}}, {"Burger", {0.25f, 1, 0}},
                                                        {"Bottle", {-0.25f, 1, 0}}});
    // The sets the maps' buildings and cities name: an office desk with its
    // computer, and a kitchen counter.
    ok &= SaveItemSetFile(data + "/itemset/office.wis", {{"computer", {0, 0.75f, 0}}, {"Briefcase", {0.5f, 0.75f, 0.25f}}});
    ok &= SaveItemSetFile(data + "/itemset/kitchen.wis", {{"Burger", {0, 1, 0}}, {"Bottle", {0.25f, 1, 0}}});
    ok &= SaveMissionMap(data + "/mission/test.vlm");
    // The pictures the texture stage loads: power-of-two sides, one colour
    // each with a darker border so that orientation shows.
    const struct
    {
        const char* path;
        int width, height;
        uint8_t r, g, b;
    } pictures[] = {
        {"/data/model/tex_1.png", 64, 64, 200, 180, 150},     {"/data/model/tex_2.png", 64, 64, 90, 90, 100},
        {"/data/model/gun_tex.png", 32, 32, 40, 40, 45},      {"/data/model/walkie-talkie1.png", 32, 32, 30, 60, 30},
        {"/data/model/grenade.png", 32, 32, 60, 80, 40},      {"/data/model/soccerball.png", 32, 32, 240, 240, 240},
        {"/data/model/watermelon.png", 32, 32, 40, 140, 50},  {"/data/terrain_normal.png", 64, 64, 128, 128, 255},
        {"/data/terrain_detail.png", 64, 64, 120, 110, 90},   {"/data/terrain.png", 128, 128, 90, 120, 60},
        {"/data/terrain_reflection.png", 64, 64, 150, 170, 200}, {"/texture/cash_one.png", 64, 32, 120, 160, 110},
        {"/texture/cash_five.png", 64, 32, 120, 150, 120},    {"/texture/cash_ten.png", 64, 32, 130, 150, 110},
        {"/texture/cash_twenty.png", 64, 32, 110, 150, 120},  {"/texture/cash_fifty.png", 64, 32, 120, 140, 110},
        {"/texture/cash_hundred.png", 64, 32, 110, 140, 100}, {"/texture/cash_thousand.png", 64, 32, 100, 130, 90},
        {"/texture/title.png", 256, 64, 20, 30, 60},          {"/texture/box.png", 64, 64, 160, 120, 70},
    };
    for (const auto& p : pictures) {
        std::string rgba((size_t)p.width * p.height * 4, '\0');
        for (int y = 0; y < p.height; y++)
            for (int x = 0; x < p.width; x++) {
                const bool edge = x == 0 || y == 0 || x == p.width - 1 || y == p.height - 1;
                uint8_t* px = (uint8_t*)&rgba[((size_t)y * p.width + x) * 4];
                px[0] = edge ? p.r / 2 : p.r;
                px[1] = edge ? p.g / 2 : p.g;
                px[2] = edge ? p.b / 2 : p.b;
                px[3] = 255;
            }
        ok &= WritePngRgba(options.dataDir + p.path, p.width, p.height, (const uint8_t*)rgba.data());
    }
    if (!ok)
        std::fprintf(stderr, "make_sample_data: writing the models failed\n");
    return ok;
}
