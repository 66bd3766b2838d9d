// Block type setup.
//
// Sections:
//   TABLES        named ids and section records
//   SECTION READ  finding and reading a block section of the archive
//   SECTIONS      staging one block section
//   BUILT-INS     kerb ramp, slab tiles, slopes, ramps, slabs, railing
//   SETUP         the three phases
#include "world/block_type_setup.h"

#include <cstdio>
#include <cstring>

#include "foundation/clear_table.h"
#include "foundation/vec3_ops.h"
#include "world/bezier_patch.h"
#include "world/block_file.h"
#include "world/block_shapes.h"
#include "world/block_staging.h"

// ===========================================================================
// TABLES
// ===========================================================================

int32_t slabTileTypes[16];
int32_t kerbRampTypes;
int32_t railingTypes;
// Both slope tables are indexed by N itself, not N - 4, and by k < N. Setup leaves the other
// entries at 0, which is also the id of slab tile 0, so a lookup outside the filled range gives a
// real type id, not a marker.
int32_t slopeSurfaceTypes[SLOPE_LENGTHS][SLOPE_DIRECTIONS][SLOPE_STEPS];
int32_t slopePlateTypes[SLOPE_LENGTHS][SLOPE_DIRECTIONS][SLOPE_STEPS];
// Half-open range: first id, and one past the last. It covers the turnable groups and the block
// sections, but not the kerb ramp, the railing or the full ramps. With 10 block sections it runs
// from 644 to 756.
int32_t rotatableTypesFirst;
int32_t rotatableTypesEnd;
int32_t fullRampTypes[4];
int32_t rimmedSlabTypes;
int32_t postedSlabTypes;
int32_t blockSectionCount;
char blockSectionNames[MAX_BLOCK_SECTIONS][BLOCK_SECTION_NAME_SIZE];
int32_t blockSectionTypes[MAX_BLOCK_SECTIONS][4];
int32_t safeType;
int32_t baseTableType;
int32_t garageDoorTypes[4];

static const float SIXTEENTH = 1.0f / 16.0f;

// ===========================================================================
// SECTION READ
// ===========================================================================

// Copies a name field of `fieldSize` bytes that may lack its terminator.
static void CopyNameField(char* out, int outSize, const char* field, int fieldSize)
{
    int n = 0;
    // The length is tested before the byte, so a field without a terminator is read no further
    // than its last byte.
    while (n < fieldSize && field[n] != '\0')
        ++n;
    if (n > outSize - 1)
        n = outSize - 1;
    std::memcpy(out, field, (size_t)n);
    out[n] = '\0';
}

// Reads the named block section of archive handle 0 into the block geometry
// tables. Returns 1 when a whole, well-formed section was read; otherwise the
// caller builds an empty type (the tables may hold anything).
static int ReadBlockSection(const char* name)
{
    const WorldArchive& archive = worldArchives[0];
    if (!archive.file || archive.writeMode)
        return 0;
    const int entry = SeekWorldArchiveEntry(0, name, ARCHIVE_TAG_BLOCK);
    if (entry < 0)
        return 0;
    BinaryStream s;
    if (!BeginWorldArchiveSection(&s, 0, entry) || !SerializeBlockSection(&s)) {
        LogWorldFileProblem("block section \"%.64s\": refused (version, size, count or degree, or truncated)", name);
        return 0;
    }
    return 1;
}

// ===========================================================================
// SECTIONS
// ===========================================================================

static void FinishTurnedSeries(int32_t t)
{
    // Builds ids t to t + 3 from one staged mesh, which is not staged again between the turns.
    // Each turn is given the size of the type before it, so the caller must set the size of t
    // before calling.
    FinishBlockType(t);
    for (int32_t j = 1; j <= 3; ++j) {
        const int32_t size[3] = {blockTypes[t + j - 1].sizeX, blockTypes[t + j - 1].sizeY,
                                 blockTypes[t + j - 1].sizeZ};
        RotateBlockMeshQuarterTurn(t + j, size);
        FinishBlockType(t + j);
    }
}

// Stages boxes, then patches, then the outer plates, from the block geometry tables that
// ReadBlockSection filled. It only appends, so the caller resets the staging first.
static void StageSectionGeometry()
{
    for (int32_t i = 0; i < blockBoxCount; ++i) {
        const BlockSectionBox& b = blockBoxes[i];
        AddCornerBox(b.corners, b.words[0], b.faceMask);
    }
    for (int32_t i = 0; i < blockGeometry.patchCount; ++i) {
        const BlockSectionPatch& p = blockPatches[i];
        for (int j = 0; j < 16; ++j) {
            patchPoints[j] = p.points[j];
            patchTexCoords[j][0] = p.texCoords[j][0];
            patchTexCoords[j][1] = p.texCoords[j][1];
        }
        int32_t word = p.material;
        if (p.autoProjection) {
            // The facing is judged from grid corners 0, 3 and 15 alone, however the patch curves
            // between them. With P0 (0, 1, 0), P3 (1, 1, 0) and P15 (1, 1, 1) the product (1, 0,
            // 1) x (1, 0, 0) is (0, 1, 0), facing up. The code is ORed in, so it comes out
            // unchanged only if those bits of the material word are 0.
            const Vec3 n = VecNormalized(VecCross(VecSub(p.points[15], p.points[0]), VecSub(p.points[3], p.points[0])));
            word |= ProjectionCodeForNormal(&n) << MATERIAL_PROJECTION_SHIFT;
        }
        AddBezierPatch(patchPoints, patchTexCoords, p.stepsU, p.degreeU, p.stepsV, p.degreeV, word);
    }

    const BlockSectionHeader& h = blockGeometry;
    // Plates line only the outer cells of the block: a 3 x 2 x 2 block gets 6 floor plates at y =
    // 0 and 6 ceiling plates at y = 1. For the positive sides the cell is size - 1, because the
    // plate itself lies at the far side of its cell.
    if (h.floor)
        for (int32_t z = 0; z < h.sizeZ; ++z)
            for (int32_t x = 0; x < h.sizeX; ++x) {
                const Vec3 at{(float)x, 0.0f, (float)z};
                AddCellPlate(0, &at);
            }
    if (h.ceiling)
        for (int32_t z = 0; z < h.sizeZ; ++z)
            for (int32_t x = 0; x < h.sizeX; ++x) {
                const Vec3 at{(float)x, (float)(h.sizeY - 1), (float)z};
                AddCellPlate(5, &at);
            }
    if (h.wallPosZ)
        for (int32_t y = 0; y < h.sizeY; ++y)
            for (int32_t x = 0; x < h.sizeX; ++x) {
                const Vec3 at{(float)x, (float)y, (float)(h.sizeZ - 1)};
                AddCellPlate(3, &at);
            }
    if (h.wallNegX)
        for (int32_t y = 0; y < h.sizeY; ++y)
            for (int32_t z = 0; z < h.sizeZ; ++z) {
                const Vec3 at{0.0f, (float)y, (float)z};
                AddCellPlate(4, &at);
            }
    if (h.wallNegZ)
        for (int32_t y = 0; y < h.sizeY; ++y)
            for (int32_t x = 0; x < h.sizeX; ++x) {
                const Vec3 at{(float)x, (float)y, 0.0f};
                AddCellPlate(1, &at);
            }
    if (h.wallPosX)
        for (int32_t y = 0; y < h.sizeY; ++y)
            for (int32_t z = 0; z < h.sizeZ; ++z) {
                const Vec3 at{(float)(h.sizeX - 1), (float)y, (float)z};
                AddCellPlate(2, &at);
            }
}

static void BuildBlockSection(int32_t k)
{
    const char* name = blockSectionNames[k];
    const int32_t t = blockSectionTypes[k][0];

    // The special ids are recorded before the section is read, so they are set even when it is
    // refused and its types end up empty. Sections are built in order of k, so the last one with a
    // given name wins.
    if (std::strcmp(name, "bc-safe01") == 0)
        safeType = t;
    if (std::strcmp(name, "basetable") == 0)
        baseTableType = t;
    const int isGarageDoor = std::strcmp(name, "garagedoor") == 0;
    if (isGarageDoor)
        for (int j = 0; j < 4; ++j)
            garageDoorTypes[j] = t + j;

    // Without this the section would be added to the mesh of the previous build, and an unreadable
    // section would not come out empty.
    ResetStaging();
    std::snprintf(blockTypes[t].name, sizeof(blockTypes[t].name), "%s", name);

    if (ReadBlockSection(name)) {
        StageSectionGeometry();
        SetBlockTypeSize(t, blockGeometry.sizeX, blockGeometry.sizeY, blockGeometry.sizeZ);
    } else {
        // A section that cannot be read keeps its ids as empty one-cell
        // types rather than taking the previous section's geometry.
        SetBlockTypeSize(t, 1, 1, 1);
    }
    FinishTurnedSeries(t);
    // Each turned copy is a block type of its own, so all four need the flag.
    if (isGarageDoor)
        for (int j = 0; j < 4; ++j)
            blockTypes[t + j].garageDoor = 1;
}

// ===========================================================================
// BUILT-INS
// ===========================================================================

static void SetPatchTexCoords(float u0, float v0, float u1, float v1, float u2, float v2, float u3, float v3)
{
    // The pairs go round the grid corners 0, 3, 15, 12, the order in which StagePatchQuad takes
    // its corners. The other twelve points keep the coordinates of whatever used the grid last.
    patchTexCoords[0][0] = u0;
    patchTexCoords[0][1] = v0;
    patchTexCoords[3][0] = u1;
    patchTexCoords[3][1] = v1;
    patchTexCoords[15][0] = u2;
    patchTexCoords[15][1] = v2;
    patchTexCoords[12][0] = u3;
    patchTexCoords[12][1] = v3;
}

// Corners go round the quad, each matching the pair at the same place in SetPatchTexCoords.
// Texture coordinates are not passed here; builders put them in the shared grid beforehand.
static void Quad(Vec3 q0, Vec3 q1, Vec3 q2, Vec3 q3, int32_t word)
{
    StagePatchQuad(&q0, &q1, &q2, &q3, word);
}

// For types with no turned copies: the size is set first, then this one id is finished.
static void FinishOneCell(int32_t t)
{
    SetBlockTypeSize(t, 1, 1, 1);
    FinishBlockType(t);
}

static void BuildKerbRamp()
{
    ResetStaging();
    // Control rows of a cubic profile rising 1/16 from z = 0 to z = 1. The first two rows share a
    // height, and so do the last two, which makes the ramp level at both ends. Halfway it is at z
    // = 0.5, y = (3 * 0.0625 + 0.0625) / 8 = 0.03125. Along x the patch is straight, so only
    // columns 0 and 3 are set.
    const float rows[4][2] = {{0.0f, 0.0f}, {0.0f, 0.25f}, {0.0625f, 0.75f}, {0.0625f, 1.0f}};  // y, z
    for (int i = 0; i < 4; ++i) {
        patchPoints[4 * i + 0] = Vec3{0.0f, rows[i][0], rows[i][1]};
        patchPoints[4 * i + 3] = Vec3{1.0f, rows[i][0], rows[i][1]};
    }
    SetPatchTexCoords(0, 1, 1, 1, 1, 0, 0, 0);
    AddBezierPatch(patchPoints, patchTexCoords, 1, 1, 8, 3, PROJECTION_DOWN << MATERIAL_PROJECTION_SHIFT);
    SetBlockTypeSize(kerbRampTypes, 1, 1, 1);
    FinishTurnedSeries(kerbRampTypes);
}

static void BuildSlabTiles()
{
    // Edge strips in the order bit 1, bit 8, bit 4, bit 2.
    struct Strip
    {
        int bit;
        Vec3 q[4];
    };
    // Bit 1 << k puts a strip on side k, numbered as in composite keys: z = 0, x = 1, z = 1, x =
    // 0. Tile 5 thus has strips at z = 0 and z = 1. The corner order turns each strip outward: the
    // first gives (P2 - P0) x (P1 - P0) = (0, 0, -1/16).
    static const Strip STRIPS[4] = {
        {1, {{1, SIXTEENTH, 0}, {0, SIXTEENTH, 0}, {0, 0, 0}, {1, 0, 0}}},
        {8, {{0, SIXTEENTH, 0}, {0, SIXTEENTH, 1}, {0, 0, 1}, {0, 0, 0}}},
        {4, {{0, SIXTEENTH, 1}, {1, SIXTEENTH, 1}, {1, 0, 1}, {0, 0, 1}}},
        {2, {{1, SIXTEENTH, 1}, {1, SIXTEENTH, 0}, {1, 0, 0}, {1, 0, 1}}},
    };
    for (int i = 0; i < 16; ++i) {
        ResetStaging();
        SetPatchTexCoords(0, 1, 1, 1, 1, 0, 0, 0);
        Quad({0, SIXTEENTH, 0}, {1, SIXTEENTH, 0}, {1, SIXTEENTH, 1}, {0, SIXTEENTH, 1}, 5);
        for (const Strip& s : STRIPS) {
            if (!(i & s.bit))
                continue;
            // A strip is 1 long and 1/16 high, so v spans only 1/16 to keep the texture
            // unstretched. This overwrites the coordinates of the top quad, which is why they are
            // set again for each tile.
            SetPatchTexCoords(0, SIXTEENTH, 1, SIXTEENTH, 1, 0, 0, 0);
            Quad(s.q[0], s.q[1], s.q[2], s.q[3], 0);
        }
        FinishOneCell(slabTileTypes[i]);
    }
}

// Heights at the corners (0, 0), (1, 0), (1, 1), (0, 1) of a slope step
// rising from a to b in direction d.
static void SlopeHeights(int d, float a, float b, float out[4])
{
    // 1 marks a corner at the upper height b. Directions 0 to 3 rise toward x = 1, z = 1, x = 0
    // and z = 0.
    static const int PATTERN[4][4] = {{0, 1, 1, 0}, {0, 0, 1, 1}, {1, 0, 0, 1}, {1, 1, 0, 0}};
    for (int c = 0; c < 4; ++c)
        out[c] = PATTERN[d][c] ? b : a;
}

// For each length N, a slope climbs one cell over N steps, and each step is its own block type.
// Plates are slabs 1/16 thick lying on the slope; surfaces are single quads on the slope itself.
// The staging is reset for each step because each is finished separately.
static void BuildSlopes()
{
    for (int N = SLOPE_MIN_LENGTH; N <= SLOPE_MAX_LENGTH; ++N) {
        const float h = 1.0f / (float)N;
        for (int d = 0; d < SLOPE_DIRECTIONS; ++d) {
            float t = 0.0f;
            for (int k = 0; k < N; ++k) {
                const float a = t + SIXTEENTH;
                const float b = a + h;
                float top[4];
                SlopeHeights(d, a, b, top);
                static const float XZ[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
                Vec3 corners[8];
                for (int c = 0; c < 4; ++c) {
                    // Corners 0 to 3 are the bottom ring and 4 to 7 the top ring, both in the x, z
                    // order that SlopeHeights uses.
                    corners[c] = Vec3{XZ[c][0], top[c] - SIXTEENTH, XZ[c][1]};
                    corners[4 + c] = Vec3{XZ[c][0], top[c], XZ[c][1]};
                }
                ResetStaging();
                AddCornerBox(corners, 0, 0x3E);
                const int32_t id = slopePlateTypes[N][d][k];
                // The plate lies 1/16 above the slope, so its last step pokes out of the cell and
                // needs two cells of height. For N = 4, step 3 runs from 0.8125 to 1.0625 and gets
                // 2, while step 2 ends at 0.8125 and gets 1.
                SetBlockTypeSize(id, 1, b >= 1.0f ? 2 : 1, 1);
                FinishBlockType(id);
                t = t + h;
            }
        }
        for (int d = 0; d < SLOPE_DIRECTIONS; ++d) {
            float t = 0.0f;
            for (int k = 0; k < N; ++k) {
                const float a = t;
                // This is the same sum that becomes t for the next step, so neighbouring surface
                // steps meet at the same height.
                const float b = t + h;
                float y[4];
                SlopeHeights(d, a, b, y);
                ResetStaging();
                SetPatchTexCoords(0, 0, 1, 0, 1, 1, 0, 1);
                Quad({0, y[0], 0}, {1, y[1], 0}, {1, y[2], 1}, {0, y[3], 1}, 0);
                FinishOneCell(slopeSurfaceTypes[N][d][k]);
                t = t + h;
            }
        }
    }
}

// Ramp j climbs a full cell toward side j: z = 0, x = 1, z = 1, x = 0. This is not the direction
// order of SlopeHeights: ramp 0 matches slope direction 3, and ramp j matches direction j - 1 for
// the rest.
static void BuildFullRamps()
{
    static const float HEIGHTS[4][4] = {{1, 1, 0, 0}, {0, 1, 1, 0}, {0, 0, 1, 1}, {1, 0, 0, 1}};
    for (int j = 0; j < 4; ++j) {
        ResetStaging();
        SetPatchTexCoords(0, 1, 1, 1, 1, 0, 0, 0);
        const float* y = HEIGHTS[j];
        Quad({0, y[0], 0}, {1, y[1], 0}, {1, y[2], 1}, {0, y[3], 1}, 0);
        FinishOneCell(fullRampTypes[j]);
    }
}

// Stages an unturned box with one material on all six faces; the turned versions come later from
// FinishTurnedSeries.
static void Box(const Vec3& origin, const Vec3& size, int32_t faceMask, int32_t material)
{
    const int32_t materials[6] = {material, material, material, material, material, material};
    AddBlockBox(0, &origin, &size, faceMask, materials);
}

// Builds three series of four turned types, each made of boxes staged together: a slab 1/12 high
// with a rim along z = 0, the same slab with a post at the corner x = 0, z = 0, and a railing on a
// thin plate.
static void BuildSlabsAndRailing()
{
    const float twelfth = 1.0f / 12.0f;
    const Vec3 zero{0, 0, 0};

    ResetStaging();
    Box(zero, Vec3{1, twelfth, 1}, (1 << 1) | (1 << 5), 1);
    Box(zero, Vec3{1, 0.3125f, SIXTEENTH}, (1 << 1) | (1 << 3) | (1 << 5), 1);
    SetBlockTypeSize(rimmedSlabTypes, 1, 1, 1);
    FinishTurnedSeries(rimmedSlabTypes);

    ResetStaging();
    Box(zero, Vec3{1, twelfth, 1}, (1 << 1) | (1 << 4) | (1 << 5), 1);
    Box(zero, Vec3{SIXTEENTH, 0.3125f, SIXTEENTH}, (1 << 1) | (1 << 4) | (1 << 5), 1);
    SetBlockTypeSize(postedSlabTypes, 1, 1, 1);
    FinishTurnedSeries(postedSlabTypes);

    ResetStaging();
    Box(zero, Vec3{1, SIXTEENTH, 1}, (1 << 1) | (1 << 3) | (1 << 5), 1);
    Box(Vec3{0.5f, 0, 0.5f}, Vec3{SIXTEENTH, 0.3125f, SIXTEENTH}, 0x3F, 0);
    // The bar spans y 0.25 to 0.4375 and is centred on z = 0.5. The post below reaches y = 0.3125,
    // so it ends inside the bar and leaves no gap.
    Box(Vec3{0, 0.25f, 0.4375f}, Vec3{1, 0.1875f, 0.125f}, 0x3F, 0);
    SetBlockTypeSize(railingTypes, 1, 1, 1);
    FinishTurnedSeries(railingTypes);
}

// ===========================================================================
// SETUP
// ===========================================================================

static void CollectBlockSections()
{
    blockSectionCount = 0;
    const WorldArchive& archive = worldArchives[0];
    // Only an open file is required here, not read mode. Sections of an archive open for writing
    // still get ids, and ReadBlockSection then refuses them, leaving empty types.
    if (!archive.file)
        return;
    int reportedFull = 0;
    const int32_t entryCount = archive.header.entryCount;
    // The entry count comes from the archive header, so the loop is also held to the size of the
    // entry table. Sections are kept in archive order, which decides their ids.
    for (int32_t i = 0; i < entryCount && i < MAX_WORLD_ARCHIVE_ENTRIES; ++i) {
        const WorldArchiveEntry& e = archive.entries[i];
        if (e.tag != ARCHIVE_TAG_BLOCK)
            continue;
        if (blockSectionCount >= MAX_BLOCK_SECTIONS) {
            if (!reportedFull)
                std::fprintf(stderr, "world: more than %d block sections; the rest are left out\n",
                             MAX_BLOCK_SECTIONS);
            reportedFull = 1;
            continue;
        }
        CopyNameField(blockSectionNames[blockSectionCount], BLOCK_SECTION_NAME_SIZE, e.name,
                      WORLD_ARCHIVE_NAME_SIZE);
        ++blockSectionCount;
    }
}

// Hands out n consecutive ids and returns the first: with the count at 716, TakeIds(4) returns 716
// and leaves 720. There is no limit check here; MAX_BLOCK_SECTIONS keeps the total within range.
static int32_t TakeIds(int32_t n)
{
    const int32_t first = blockTypeCount;
    blockTypeCount += n;
    return first;
}

// Ids follow purely from the order and size of the TakeIds calls, so moving or resizing one
// renumbers everything after it. All ids are handed out before anything is built, since the
// builders look up their targets in the tables filled here.
int32_t SetupBlockTypes()
{
    // Phase 1: ids.
    blockTypeCount = 0;
    for (int i = 0; i < 16; ++i)
        slabTileTypes[i] = TakeIds(1);
    kerbRampTypes = TakeIds(20);
    railingTypes = kerbRampTypes + 4;
    TakeIds(20);
    TakeIds(10);
    // The lengths 4 to 12 add up to 72 steps; times 4 directions and 2 kinds that makes 576 ids,
    // 66 to 641. Within each N the surfaces come before the plates.
    for (int N = SLOPE_MIN_LENGTH; N <= SLOPE_MAX_LENGTH; ++N) {
        for (int d = 0; d < SLOPE_DIRECTIONS; ++d)
            for (int k = 0; k < N; ++k)
                slopeSurfaceTypes[N][d][k] = TakeIds(1);
        for (int d = 0; d < SLOPE_DIRECTIONS; ++d)
            for (int k = 0; k < N; ++k)
                slopePlateTypes[N][d][k] = TakeIds(1);
    }
    // Rounds up to a multiple of four, here 642 to 644. The sizes taken after this are multiples
    // of four too, so each turned series in the range starts on one.
    rotatableTypesFirst = (blockTypeCount + 3) & ~3;
    blockTypeCount = rotatableTypesFirst;
    static const int GROUPS[6] = {8, 8, 12, 16, 8, 20};
    for (int g = 0; g < 6; ++g) {
        const int32_t first = TakeIds(GROUPS[g]);
        if (g == 5) {
            // The last group starts at 644 + 52 = 696, which puts the rimmed slabs at 708 and the
            // posted slabs at 712.
            rimmedSlabTypes = first + 12;
            postedSlabTypes = first + 16;
        }
    }
    CollectBlockSections();
    for (int32_t k = 0; k < blockSectionCount; ++k) {
        const int32_t first = TakeIds(4);
        for (int j = 0; j < 4; ++j)
            blockSectionTypes[k][j] = first + j;
    }
    // Taken before the full ramps are added, so their four ids lie just past the rotatable range.
    rotatableTypesEnd = blockTypeCount;
    for (int j = 0; j < 4; ++j)
        fullRampTypes[j] = rotatableTypesEnd + j;
    blockTypeCount = rotatableTypesEnd + 4;

    // Every id built below gets its name and flag from this world only.
    for (int32_t t = 0; t < blockTypeCount; ++t) {
        // Done before phase 3 because BuildBlockSection sets the name and the garage door flag;
        // clearing later would wipe them.
        blockTypes[t].name[0] = '\0';
        blockTypes[t].garageDoor = 0;
    }

    // Phase 2: composite types are made again for the new world.
    ClearCompositeTypeCache();

    // Phase 3: block sections, then the built-in types.
    for (int32_t k = 0; k < blockSectionCount; ++k)
        BuildBlockSection(k);
    BuildKerbRamp();
    BuildSlabTiles();
    BuildSlopes();
    BuildFullRamps();
    BuildSlabsAndRailing();
    return 0;
}

// Unlike SetupBlockTypes, this also drops the special ids, which would otherwise carry over into a
// world without sections of those names. The block types themselves and their count are not
// touched here.
void ResetBlockTypeSetup()
{
    std::memset(slabTileTypes, 0, sizeof(slabTileTypes));
    kerbRampTypes = 0;
    railingTypes = 0;
    std::memset(slopeSurfaceTypes, 0, sizeof(slopeSurfaceTypes));
    std::memset(slopePlateTypes, 0, sizeof(slopePlateTypes));
    rotatableTypesFirst = 0;
    rotatableTypesEnd = 0;
    std::memset(fullRampTypes, 0, sizeof(fullRampTypes));
    rimmedSlabTypes = 0;
    postedSlabTypes = 0;
    blockSectionCount = 0;
    ZDClearTable(blockSectionNames, sizeof(blockSectionNames));
    std::memset(blockSectionTypes, 0, sizeof(blockSectionTypes));
    safeType = 0;
    baseTableType = 0;
    std::memset(garageDoorTypes, 0, sizeof(garageDoorTypes));
    ClearBlockGeometry();
}
