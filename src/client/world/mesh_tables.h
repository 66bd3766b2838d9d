// Tables that the block-world meshers read but do not fill: the city texture
// records (texture scales of cube faces, the texture-array flag), the wall
// texture layers that building placement interns (cell face values with bit
// 15 set refer to them), and the anchor offsets of the fixture shapes.
//
// Their writers (asset start-up, level generation, the hull shapes) set them
// up; until those run, ResetMeshTables() gives the start-up values: every
// scale 0.25, four built-in textures of which number 3 is the drawn texture
// array, no wall layers, and the traffic-light anchor (0, 3.25, -1).
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int MAX_CITY_TEXTURES = 256;
constexpr int CITY_TEXTURE_NAME_SIZE = 64;
constexpr int BUILTIN_CITY_TEXTURES = 4;
constexpr int32_t DEFAULT_TEXTURE_ARRAY_MATERIAL = 3;
constexpr float DEFAULT_CITY_TEXTURE_SCALE = 0.25f;

constexpr int MAX_WALL_TEXTURE_LAYERS = 4096;
// A face value with bit 15 set names wall layer (value & 0x3FF).
constexpr int32_t WALL_LAYER_INDEX_MASK = 0x3FF;

constexpr int MAX_FIXTURE_SHAPES = 128;
constexpr int32_t FIXTURE_SHAPE_TRAFFIC_LIGHT = 1;
constexpr int32_t FIXTURE_SHAPE_DOOR = 6;

struct CityTexture
{
    float scaleU, scaleV;  // texture repeats per world unit of a cube face
    float params[2];       // the two further leading parameters (1.0, 1.2)
    int32_t farOnly;       // faces left out where a chunk is drawn in detail
    char name[CITY_TEXTURE_NAME_SIZE];
    int32_t arrayEntry;    // 1 for the drawn wall texture array; never merged
};

struct WallTextureLayer
{
    int32_t texture;     // the face value the wall had before (16 bits)
    int32_t buildBlock;  // build block number of the cell
    int32_t part;        // wall piece number
};

extern CityTexture cityTextures[MAX_CITY_TEXTURES];
extern int32_t cityTextureCount;
extern int32_t textureArrayMaterial;

extern WallTextureLayer wallTextureLayers[MAX_WALL_TEXTURE_LAYERS];
extern int32_t wallTextureLayerCount;

// Where a fixture of each kind (shape number = bits 0-6 of the fixture word)
// stands relative to the centre of its cell's floor, before its quarter
// turns.
extern Vec3 fixtureAnchorOffsets[MAX_FIXTURE_SHAPES];

// Start-up values of all three tables.
void ResetMeshTables();

// Scales of texture t; a number outside the table reads texture 0's.
float CityTextureScaleU(int32_t t);
float CityTextureScaleV(int32_t t);

// 1 when material m is the drawn texture array (never merged, drawn by the
// array program); 0 for numbers outside the table.
int IsArrayTextureMaterial(int32_t m);
