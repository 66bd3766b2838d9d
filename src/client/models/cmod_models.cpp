// CMod model files.
#include "models/cmod_models.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "foundation/clear_table.h"
#include "foundation/invariant.h"
#include "foundation/safe_file.h"
#include "models/model_builder.h"
#include "models/model_slots.h"
#include "records/item.h"

// Reads CMod model files and turns them into finished models, and for item types also into
// collision hulls. StreamCModFile moves a file to or from the shared cmodWorkspace; LoadCModModel
// then checks the result, converts it into the shared modelBuilder and calls FinishModel for the
// slot. Both work areas are overwritten by each load, so models must be loaded one at a time. The
// limits are checked before the builder is touched, so a refused file changes neither the builder
// nor the item's hull.
CModWorkspace cmodWorkspace;

static const char CMOD_MAGIC[4] = {'C', 'M', 'o', 'd'};
constexpr int ITEM_MODEL_M16 = 3;
constexpr int ITEM_MODEL_WALKIE_TALKIE = 26;

// One routine serves both directions, so the order of the calls is the file format: when writing,
// the workspace supplies the values, when reading, it receives them. Returns 1 on success and 0 on
// failure.
int StreamCModFile(BinaryStream* s)
{
    CModWorkspace* w = &cmodWorkspace;
    char magic[4];
    std::memcpy(magic, CMOD_MAGIC, 4);
    StreamBytes(s, magic, 4);
    // Taken from the workspace for writing and replaced by the file's value when reading; it is
    // stored back only once it has passed the check.
    int32_t version = w->version;
    StreamInt32(s, &version);
    if (s->error || std::memcmp(magic, CMOD_MAGIC, 4) != 0 || version < 1 || version > 3) {
        if (!s->error && !s->problem)
            s->problem = "it is not a model file of versions 1 to 3";
        return 0;
    }
    w->version = version;

    // The bytes of one vertex: 12 for the position and 4 for the word make 16, and version 3 adds
    // 8 for the texture coordinates.
    const int64_t vertexBytes = version == 3 ? 24 : 16;
    const int32_t vertices = StreamCount(s, &w->vertexCount, CMOD_MAX_VERTICES, vertexBytes);
    for (int i = 0; i < vertices; i++) {
        StreamVec3(s, &w->positions[i]);
        if (version == 3) {
            StreamFloat32(s, &w->vertexUV[i][0]);
            StreamFloat32(s, &w->vertexUV[i][1]);
        }
        StreamInt32(s, &w->vertexWords[i]);
    }
    // The least a face can take, with no corners: count and word make 8 bytes, and the quad flag
    // from version 2 on makes 12.
    const int32_t faces = StreamCount(s, &w->faceCount, CMOD_MAX_FACES, version >= 2 ? 12 : 8);
    for (int f = 0; f < faces && !s->error; f++) {
        CModFace* face = &w->faces[f];
        const int32_t corners = StreamCount(s, &face->cornerCount, CMOD_FACE_MAX_CORNERS, 4);
        for (int c = 0; c < corners; c++) {
            StreamInt32(s, &face->corners[c]);
            // Corners later index the position and texture coordinate arrays directly, so an index
            // outside the vertices fails the whole file here.
            if (face->corners[c] < 0 || face->corners[c] >= w->vertexCount)
                FailStream(s);
        }
        StreamInt32(s, &face->faceWord);
        if (version >= 2)
            StreamInt32(s, &face->quadFlag);
        else if (!s->writing)
            face->quadFlag = 0;
    }
    int32_t extras = w->extraCount;
    if (s->writing) {
        if (extras < 0 || extras > CMOD_MAX_EXTRAS)
            FailStream(s);
        StreamInt32Array(s, &extras, 1);
        StreamInt32Array(s, w->extras, s->error ? 0 : extras);
    } else {
        // The list is read past; only the first CMOD_MAX_EXTRAS are kept.
        StreamCount(s, &extras, INT32_MAX, 4);
        const int32_t kept = extras < CMOD_MAX_EXTRAS ? extras : CMOD_MAX_EXTRAS;
        StreamInt32Array(s, w->extras, kept);
        // Passed over, not read: the list may run to gigabytes.
        SkipStreamBytes(s, 4 * ((int64_t)extras - kept));
        w->extraCount = kept;
    }
    if (s->error) {
        // A failed read leaves no half-filled lists behind; a failed write keeps the workspace,
        // which is the caller's data.
        if (!s->writing) {
            w->vertexCount = 0;
            w->faceCount = 0;
            w->extraCount = 0;
        }
        return 0;
    }
    return 1;
}

// Compares with the first and last entries only, so it relies on the table's models lying in one
// ascending run of slots.
static bool SlotIn(int slot, const int32_t* table, int first, int last)
{
    return slot >= table[first] && slot <= table[last];
}

// The file position corrected for the model of this slot, in table order.
static Vec3 CorrectPosition(int slot, Vec3 p)
{
    if (slot == itemModels[ITEM_MODEL_CELL_PHONE])
        p = {p.x * 0.125f, p.y * 0.125f, p.z * 0.125f};
    if (slot == itemModels[ITEM_MODEL_WALKIE_TALKIE])
        p = {p.x * 0.09375f, p.y * 0.09375f, p.z * 0.09375f};
    if (SlotIn(slot, headModels, 0, MODEL_TABLE_HEADS - 1))
        p.y -= 0.0234375f;
    // The first half of the heads is lowered twice, by 0.0234375 and 0.03125, together 0.0546875;
    // the second half gets only the first step. Hair below follows the same rule.
    if (SlotIn(slot, headModels, 0, MODEL_TABLE_HEADS / 2 - 1))
        p.y -= 0.03125f;
    if (SlotIn(slot, hairModels, 0, MODEL_TABLE_HAIR - 1))
        p.y -= 0.0234375f;
    if (SlotIn(slot, hairModels, 0, MODEL_TABLE_HAIR / 2 - 1))
        p.y -= 0.03125f;
    if (slot == itemModels[ITEM_MODEL_M16])
        p.z -= 0.03125f;
    // Negating both x and z is a half turn about the y axis, not a mirroring, so the winding of
    // the faces is kept. It comes last, so the shifts above are in the file's own axes.
    p.x = -p.x;
    p.z = -p.z;
    return p;
}

// The model position of a file position: an item mode model is scaled for
// its item and nothing more.
static Vec3 ModelPosition(int slot, int itemType, Vec3 p)
{
    if (itemType >= 0)
        return Vec3{p.x * CMOD_ITEM_SCALE, p.y * CMOD_ITEM_SCALE, p.z * CMOD_ITEM_SCALE};
    return CorrectPosition(slot, p);
}

// Item mode: the hull has room for every vertex and every face, and each
// face's corners fit a hull face.
static bool FitsItemHull(const CModWorkspace* w, int faces)
{
    // The vertex count is tested even when no faces are kept, because the hull still takes all the
    // points.
    if (w->vertexCount > ITEM_MODEL_HULL_POINTS || faces > ITEM_MODEL_HULL_FACES)
        return false;
    for (int f = 0; f < faces; f++)
        if (w->faces[f].cornerCount > ITEM_MODEL_HULL_FACE_CORNERS)
            return false;
    return true;
}

// The item type's model hull from the finished builder's positions and the
// file's faces.
static void FillItemHull(int itemType, const CModWorkspace* w, int faces)
{
    ItemModelHull* hull = &itemTypes[itemType].modelHull;
    hull->pointCount = modelBuilder.vertexCount;
    for (int i = 0; i < modelBuilder.vertexCount; i++)
        hull->points[i] = modelBuilder.positions[i];
    hull->faceCount = 0;
    // Takes every face it is given, including those that yield no triangles, such as a quad with
    // its flag set or a face of five corners. The hull can therefore have faces that are not
    // drawn.
    for (int f = 0; f < faces; f++) {
        ItemModelHullFace* face = &hull->faces[hull->faceCount++];
        *face = ItemModelHullFace{};
        face->cornerCount = w->faces[f].cornerCount;
        for (int c = 0; c < face->cornerCount; c++)
            face->corners[c] = w->faces[f].corners[c];
    }
}

// Loads data/model/<name>.cmo into a model slot. An itemType of -1 means an ordinary model with
// its per-slot corrections; 0 or more scales it for that item type and fills the type's hull as
// well. On any refusal it returns before FinishModel is called.
void LoadCModModel(int slot, int itemType, const char* name)
{
    VL_ASSERT(itemType >= -1 && itemType < MAX_ITEM_TYPES);
    VL_ASSERT_INDEX(slot, MAX_MODELS);
    char path[64];
    const int length = std::snprintf(path, sizeof path, "data/model/%s.cmo", name);
    if (length < 0 || length >= (int)sizeof path || std::strlen(name) > CMOD_NAME_MAX) {
        LogWorldFileProblem("model: the name \"%.48s...\" is too long", name);
        return;
    }
    const char* why = nullptr;
    FILE* file = OpenDataFile(path, CMOD_FILE_MAX_BYTES, &why);
    if (file == nullptr) {
        if (why)
            LogFileRefusal("Model", path, why);
        return;  // a missing model leaves its slot as it was
    }
    BinaryStream s;
    BeginFileReader(&s, file, -1);
    const int read = StreamCModFile(&s);
    std::fclose(file);
    if (!read) {
        LogFileRefusal("Model", path, StreamProblem(&s));
        return;
    }

    const CModWorkspace* w = &cmodWorkspace;
    int triangles = 0;
    for (int f = 0; f < w->faceCount; f++) {
        const CModFace& face = w->faces[f];
        // Must count as the append loop below does: a triangle gives 1, a quad with flag 0 gives
        // 2, anything else none. Ten triangles and five such quads give 20.
        triangles += face.cornerCount == 3 ? 1 : face.cornerCount == 4 && face.quadFlag == 0 ? 2 : 0;
    }
    if (triangles > MAX_FINISHED_TRIANGLES) {
        LogWorldFileProblem("model: %s has more triangles than a model holds", path);
        return;
    }

    // A model beyond the unit sphere was made at the wrong scale: it keeps its
    // vertices and is drawn with no triangles.
    bool tooLarge = false;
    for (int i = 0; i < w->vertexCount; i++) {
        // Measured after scaling and correction, since that is the size the model will have. A
        // vertex at (0.8, 0.6, 0.1) has a squared length of 1.01 and is too far out.
        const Vec3 p = ModelPosition(slot, itemType, w->positions[i]);
        if (p.x * p.x + p.y * p.y + p.z * p.z > 1.0f)
            tooLarge = true;
    }
    // Zero faces also means a hull with points but no faces in item mode.
    const int faces = tooLarge ? 0 : w->faceCount;
    if (itemType >= 0 && !FitsItemHull(w, faces)) {
        LogWorldFileProblem("model: %s does not fit the collision hull of item type %d", path, itemType);
        return;
    }

    ModelBuilder* b = &modelBuilder;
    b->vertexCount = w->vertexCount;
    for (int i = 0; i < w->vertexCount; i++) {
        b->positions[i] = ModelPosition(slot, itemType, w->positions[i]);
        b->vertexUV[i][0] = w->version == 3 ? w->vertexUV[i][0] : 0.0f;
        b->vertexUV[i][1] = w->version == 3 ? w->vertexUV[i][1] : 0.0f;
    }

    b->triangleCount = 0;
    // Adds one triangle from three corner positions of a face. Version 3 takes the texture
    // coordinates from the vertices; older files have none, so all three corners get the same u
    // and v.
    auto append = [b, w](const int32_t* corners, int a, int c1, int c2, float u, float v) {
        const int t = b->triangleCount++;
        const int idx[3] = {corners[a], corners[c1], corners[c2]};
        for (int m = 0; m < 3; m++) {
            b->triangles[t][m] = idx[m];
            b->triangleUV[t][2 * m] = w->version == 3 ? w->vertexUV[idx[m]][0] : u;
            b->triangleUV[t][2 * m + 1] = w->version == 3 ? w->vertexUV[idx[m]][1] : v;
        }
        b->shading[t] = SHADING_FLAT;
    };
    for (int f = 0; f < faces; f++) {
        const CModFace& face = w->faces[f];
        if (face.cornerCount == 3) {
            append(face.corners, 0, 1, 2, 1.0f, 0.0f);
        } else if (face.cornerCount == 4 && face.quadFlag == 0) {
            // The quad is split along the diagonal from corner 0 to corner 2, and both halves keep
            // the quad's winding.
            append(face.corners, 0, 1, 2, 0.0f, 0.0f);
            append(face.corners, 0, 2, 3, 0.0f, 0.0f);
        }
    }
    // Done before FinishModel, so the hull gets the positions exactly as they were set above.
    if (itemType >= 0)
        FillItemHull(itemType, w, faces);
    FinishModel(slot, 1);
}

void ResetCModWorkspace()
{
    ZDClearTable(&cmodWorkspace, sizeof cmodWorkspace);
}
