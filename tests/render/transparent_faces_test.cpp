// Transparent faces of the detail chunks: which quarters and parts give
// faces, the face's normal and distance, and the cut at the list's capacity.
#include <gtest/gtest.h>

#include <vector>

#include "city_fixture.h"
#include "render/transparent_faces.h"

namespace {

class TransparentFacesTest : public CityFixture {
protected:
    // Gives quarter q of Brick b a mesh record with `parts` shown part quads;
    // part i is the unit square at height i, lying in the x-z plane.
    static BrickMesh& GiveParts(int32_t b, int32_t q, int32_t parts)
    {
        const int32_t n = ClaimBrickMesh(b, q);
        EXPECT_GE(n, 0);
        BrickMesh& m = brickMeshes[n];
        m.partCount = parts;
        for (int32_t i = 0; i < parts; ++i) {
            BrickMeshPart& p = m.parts[i];
            p.shown = 1;
            p.part = i;
            const float y = (float)i;
            p.corners[0] = Vec3{0, y, 0};
            p.corners[1] = Vec3{0, y, 4};
            p.corners[2] = Vec3{4, y, 4};
            p.corners[3] = Vec3{4, y, 0};
        }
        return m;
    }
};

TEST_F(TransparentFacesTest, ShownPartsOfWantedMeshedQuartersOnly)
{
    const int32_t b = AddBrick(0, 0, 0);
    GiveParts(b, 0, 1);
    BrickMesh& wanted = GiveParts(b, 2, 3);
    wanted.parts[1].shown = 0;  // broken off
    bricks[b].meshSlots[1] = BRICK_MESH_EMPTY;
    bricks[b].meshSlots[3] = BRICK_MESH_NONE;
    for (int q = 0; q < BRICK_QUARTERS; ++q)
        bricks[b].quarterVisible[q] = q != 0;
    worldCameraPosition = Vec3{2, 3, 2};

    CollectTransparentFaces(b);
    ASSERT_EQ(transparentFaceCount, 2);
    // Parts 0 and 2 of quarter 2, in list order, corners as in the part.
    EXPECT_EQ(transparentFaces[0].corners[1].z, 4.0f);
    EXPECT_EQ(transparentFaces[0].corners[0].y, 0.0f);
    EXPECT_EQ(transparentFaces[1].corners[0].y, 2.0f);
    // Normal of (c2 - c0) x (c1 - c0): down for these corners.
    EXPECT_EQ(transparentFaces[0].normal.x, 0.0f);
    EXPECT_EQ(transparentFaces[0].normal.y, -1.0f);
    EXPECT_EQ(transparentFaces[0].normal.z, 0.0f);
    // Distance to the centre (2, y, 2).
    EXPECT_EQ(transparentFaces[0].distance, 3.0f);
    EXPECT_EQ(transparentFaces[1].distance, 1.0f);

    // Out-of-table Brick numbers add nothing.
    CollectTransparentFaces(-1);
    CollectTransparentFaces(MAX_BRICKS);
    EXPECT_EQ(transparentFaceCount, 2);
}

TEST_F(TransparentFacesTest, ADegeneratePartGetsAZeroNormal)
{
    const int32_t b = AddBrick(0, 0, 0);
    BrickMesh& m = GiveParts(b, 0, 1);
    m.parts[0].corners[1] = Vec3{2, 0, 0};
    m.parts[0].corners[2] = Vec3{4, 0, 0};  // corners 0, 1, 2 on one line
    bricks[b].quarterVisible[0] = 1;
    CollectTransparentFaces(b);
    ASSERT_EQ(transparentFaceCount, 1);
    EXPECT_EQ(transparentFaces[0].normal.x, 0.0f);
    EXPECT_EQ(transparentFaces[0].normal.y, 0.0f);
    EXPECT_EQ(transparentFaces[0].normal.z, 0.0f);
}

// 16,000 faces already listed and 500 shown parts in the chunk: 384 are
// added and the rest dropped; the faces before stay untouched.
TEST_F(TransparentFacesTest, AFullListDropsTheRest)
{
    const int32_t b = AddBrick(0, 0, 0);
    GiveParts(b, 0, 250);
    GiveParts(b, 1, 250);
    bricks[b].quarterVisible[0] = 1;
    bricks[b].quarterVisible[1] = 1;
    transparentFaceCount = 16000;
    transparentFaces[15999].distance = -5.0f;
    transparentFaces[MAX_TRANSPARENT_FACES - 1].distance = -7.0f;
    CollectTransparentFaces(b);
    EXPECT_EQ(transparentFaceCount, MAX_TRANSPARENT_FACES);
    EXPECT_EQ(transparentFaces[15999].distance, -5.0f);
    EXPECT_NE(transparentFaces[MAX_TRANSPARENT_FACES - 1].distance, -7.0f);
    // The last face added is quarter 1's part entry 133 (250 + 134 = 384).
    EXPECT_EQ(transparentFaces[MAX_TRANSPARENT_FACES - 1].corners[0].y, 133.0f);
    CollectTransparentFaces(b);
    EXPECT_EQ(transparentFaceCount, MAX_TRANSPARENT_FACES);
}

}  // namespace
