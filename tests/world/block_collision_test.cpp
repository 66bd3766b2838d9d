#include "world_fixture.h"

#include <memory>

#include "world/block_collision.h"
#include "world/cell_edit.h"

namespace {

const int16_t ALL_FACES[8] = {0, 0, 0, 0, 0, 0, 0, 0};
const int16_t NO_FACES[8] = {-1, -1, -1, -1, -1, -1, -1, -1};

class CollisionTest : public WorldTest {
protected:
    std::unique_ptr<BlockFaceSet> set{new BlockFaceSet()};
    BlockEdgeList list{};

    void SetUp() override
    {
        WorldTest::SetUp();
        MakeMap(0, 1, 1, 1);
    }

    void Faces(Vec3 lo, Vec3 hi) { CollectBlockFaces(set.get(), 0, &lo, &hi); }
    void Edges(Vec3 lo, Vec3 hi)
    {
        list.count = 0;
        CollectBlockEdges(&list, 0, &lo, &hi);
    }
};

} // namespace

TEST_F(CollisionTest, IsolatedCube)
{
    SetCell(0, 2, 2, 2, CELL_KIND_CUBE, ALL_FACES);
    Faces({0, 0, 0}, {20, 20, 20});
    EXPECT_EQ(set->vertexCount, 8);
    EXPECT_EQ(set->faceCount, 6);
    EXPECT_EQ(set->edgeCount, 12);
    EXPECT_EQ(set->faces[0].cornerCount, 4);
    EXPECT_FLOAT_EQ(set->faces[0].normal.y, -1.0f);
    EXPECT_FLOAT_EQ(set->vertices[0].x, 8.0f);  // (2 + 0) * 4
    EXPECT_FLOAT_EQ(set->vertices[0].z, 12.0f);

    Edges({0, 0, 0}, {20, 20, 20});
    EXPECT_EQ(list.count, 12);
    EXPECT_FLOAT_EQ(list.segments[0].start.x, 8.0f);
    EXPECT_FLOAT_EQ(list.segments[0].end.x, 12.0f);
}

TEST_F(CollisionTest, AdjacentCubesShareTheirContactFace)
{
    SetCell(0, 2, 2, 2, CELL_KIND_CUBE, ALL_FACES);
    SetCell(0, 3, 2, 2, CELL_KIND_CUBE, ALL_FACES);
    Faces({0, 0, 0}, {20, 20, 20});
    EXPECT_EQ(set->faceCount, 10);
    EXPECT_EQ(set->vertexCount, 12);
}

TEST_F(CollisionTest, UntexturedAndHiddenFacesAreSkipped)
{
    int16_t faces[8] = {0, 0, -1, 0, 0, 0, 0, 0};  // face 2 (-x) has no texture
    SetCell(0, 2, 2, 2, CELL_KIND_CUBE, faces);
    Faces({0, 0, 0}, {20, 20, 20});
    EXPECT_EQ(set->faceCount, 5);
    Edges({0, 0, 0}, {20, 20, 20});
    EXPECT_EQ(list.count, 8);  // the four edges of face 2 are gone

    // A cube whose neighbours hide all but one face gives no edges.
    ResetBlockWorld();
    InitBlockWorldMemory();
    MakeMap(0, 1, 1, 1);
    SetCell(0, 5, 5, 5, CELL_KIND_CUBE, ALL_FACES);
    SetCell(0, 4, 5, 5, CELL_KIND_CUBE, NO_FACES);
    SetCell(0, 6, 5, 5, CELL_KIND_CUBE, NO_FACES);
    SetCell(0, 5, 4, 5, CELL_KIND_CUBE, NO_FACES);
    SetCell(0, 5, 6, 5, CELL_KIND_CUBE, NO_FACES);
    SetCell(0, 5, 5, 4, CELL_KIND_CUBE, NO_FACES);
    Edges({20, 20, 20}, {23.9f, 23.9f, 23.9f});
    EXPECT_EQ(list.count, 0);
}

TEST_F(CollisionTest, MultiCellBlockIsAddedOnce)
{
    ResetStaging();
    StageTestQuad({0, 2, 0}, {2, 2, 0}, {2, 2, 2}, {0, 2, 2}, 0);
    StageTestQuad({0, 0, 0}, {0, 0, 2}, {2, 0, 2}, {2, 0, 0}, 0);
    SetBlockTypeSize(800, 2, 2, 2);
    FinishBlockType(800);
    SetCell(0, 4, 4, 4, CELL_KIND_BLOCK | 800, NO_FACES);
    SetPropCell(0, 8, 4, 4, CELL_KIND_BLOCK | 800);
    SetPropBlock(0, 8, 4, 4, CELL_KIND_BLOCK | 800, nullptr);
    Faces({0, 0, 0}, {60, 60, 60});
    // Two polygons from the cell layer and two from the prop layer.
    EXPECT_EQ(set->faceCount, 4);

    // Met only through two of its extension cells, the block is still added
    // once; only its bottom polygon (y = 16) touches this box.
    Faces({20, 16, 20}, {23, 23, 23});
    EXPECT_EQ(set->faceCount, 1);
}

TEST_F(CollisionTest, BoxRangeAndPolygonBounds)
{
    // A negative coordinate of -2 still includes cell 0: trunc(-0.5) = 0.
    SetCell(0, 0, 0, 0, CELL_KIND_CUBE, ALL_FACES);
    Faces({-2, -2, -2}, {1, 1, 1});
    EXPECT_EQ(set->faceCount, 5);  // the bottom face at y = 0 is hidden
    Faces({-8, -8, -8}, {-5, -5, -5});
    EXPECT_EQ(set->faceCount, 0);

    // A BlockType polygon entirely above the box is skipped.
    ResetStaging();
    StageTestQuad({0, 0.9f, 0}, {1, 0.9f, 0}, {1, 0.9f, 1}, {0, 0.9f, 1}, 0);
    StageTestQuad({0, 0.1f, 0}, {1, 0.1f, 0}, {1, 0.1f, 1}, {0, 0.1f, 1}, 0);
    SetBlockTypeSize(801, 1, 1, 1);
    FinishBlockType(801);
    SetCell(0, 3, 3, 3, CELL_KIND_BLOCK | 801, NO_FACES);
    Faces({12, 12, 12}, {15, 13, 15});  // y up to 13: the plate at 12.4 only
    ASSERT_EQ(set->faceCount, 1);
    EXPECT_FLOAT_EQ(set->vertices[set->faces[0].corners[0]].y, 12.4f);
    EXPECT_FLOAT_EQ(set->faces[0].normal.y, 1.0f);
}

// A cube's faces come bottom (-y), +z, -x, -z, +x, top; each welds to the
// corners already listed. With room for 6 more vertices the bottom takes 4
// and +z the 2 it does not share; -x would need 1 more and is dropped whole,
// as is every later face, so no face names a vertex past the list. With
// room for 7, -x fits and -z, +x and the top (each short of one) do not.
TEST_F(CollisionTest, FullVertexListDropsWholeFaces)
{
    struct Case {
        int room;   // free vertex entries before the cube
        int faces;  // faces added
        int used;   // vertices added
    };
    for (const Case c : {Case{3, 0, 0}, Case{6, 2, 6}, Case{7, 3, 7}, Case{8, 6, 8}}) {
        // The list filled with points far away.
        set->vertexCount = FACE_SET_MAX_VERTICES - c.room;
        for (int i = 0; i < set->vertexCount; ++i)
            set->vertices[i] = Vec3{-1000.0f - i, 0, 0};
        set->faceCount = 0;
        set->edgeCount = 0;
        AddCubeFaces(set.get(), 0, 0, 0, CELL_KIND_CUBE | 0x3F | 0xFC0, 4.0f);
        ASSERT_EQ(set->faceCount, c.faces) << "room " << c.room;
        EXPECT_EQ(set->vertexCount, FACE_SET_MAX_VERTICES - c.room + c.used) << "room " << c.room;
        for (int f = 0; f < set->faceCount; ++f)
            for (int k = 0; k < 4; ++k) {
                const int32_t i = set->faces[f].corners[k];
                EXPECT_GE(i, FACE_SET_MAX_VERTICES - c.room) << "room " << c.room << " face " << f;
                EXPECT_LT(i, set->vertexCount) << "room " << c.room << " face " << f;
                const Vec3& p = set->vertices[i];
                EXPECT_TRUE((p.x == 0 || p.x == 4) && (p.y == 0 || p.y == 4) && (p.z == 0 || p.z == 4))
                    << "room " << c.room << " face " << f << " corner " << k;
            }
        if (c.faces == 2 || c.faces == 3) {
            EXPECT_FLOAT_EQ(set->faces[0].normal.y, -1.0f);
            EXPECT_FLOAT_EQ(set->faces[1].normal.z, 1.0f);
        }
    }
}

TEST_F(CollisionTest, EdgeListStopsAt256)
{
    ResetStaging();
    for (int i = 0; i < 70; ++i)
        StageTestQuad({0, 0.01f * i, 0}, {1, 0.01f * i, 0}, {1, 0.01f * i, 1}, {0, 0.01f * i, 1}, 0);
    SetBlockTypeSize(802, 1, 1, 1);
    FinishBlockType(802);
    const int32_t cell[3] = {1, 1, 1};
    list.count = 0;
    AddBlockTypeEdges(&list, 0, cell, CELL_KIND_BLOCK | 802, 4.0f);
    EXPECT_EQ(list.count, 256);
    AddCubeEdges(&list, 0, cell, CELL_KIND_CUBE | 0xFFF, 4.0f);
    EXPECT_EQ(list.count, 256);
    list.count = -5;
    AddCubeEdges(&list, 0, cell, CELL_KIND_CUBE | 0xFFF, 4.0f);
    EXPECT_EQ(list.count, -5);
    list.count = 0;
    AddCubeEdges(&list, 9, cell, CELL_KIND_CUBE | 0xFFF, 4.0f);
    EXPECT_EQ(list.count, 0);
}

TEST_F(CollisionTest, EdgesUseTheMapOrigin)
{
    const Vec3 origin{100, 0, 0};
    InitBlockMap(1, &origin, 1, 1, 1, 2.0f);
    SetCell(1, 1, 1, 1, CELL_KIND_CUBE, ALL_FACES);
    list.count = 0;
    const Vec3 lo{100, 0, 0}, hi{106, 6, 6};
    CollectBlockEdges(&list, 1, &lo, &hi);
    ASSERT_EQ(list.count, 12);
    EXPECT_FLOAT_EQ(list.segments[0].start.x, 102.0f);
    EXPECT_FLOAT_EQ(list.segments[0].end.x, 104.0f);
}
