// The sample models, written with the game's own model writers: the two
// vehicle mesh files (data/helitest.tst, data/van.tst), every CMod model
// the start-up loads (data/model/*.cmo): guns, magazines, phone,
// walkie-talkie, grenade, ball, five heads and nine hair styles per gender;
// two item sets (data/itemset/*.wis) and the mission map data/mission/test.vlm.
// The shapes are plain boxes sized so that each model passes the reader's
// unit-sphere test after its corrections.

#include "sample_data.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "models/cmod_models.h"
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
    // Item sets (type names as the item type table gives them) and a mission
    // map of two guards.
    if (!MakeDirectories(data + "/itemset") || !MakeDirectories(data + "/mission"))
        return 0;
    ok &= SaveItemSetFile(data + "/itemset/desk.wis", {{"computer", {0, 0.75f, 0}}, {"Briefcase", {0.5f, 0.75f, 0.25f}}});
    ok &= SaveItemSetFile(data + "/itemset/shelf.wis", {{"Soccer Ball", {0, 1, 0}}, {"Burger", {0.25f, 1, 0}},
                                                        {"Bottle", {-0.25f, 1, 0}}});
    ok &= SaveMissionMap(data + "/mission/test.vlm");
    if (!ok)
        std::fprintf(stderr, "make_sample_data: writing the models failed\n");
    return ok;
}
