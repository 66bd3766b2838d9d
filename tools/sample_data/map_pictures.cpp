// The pictures the level generation reads besides the world files: each
// map's concrete and asphalt textures with their material maps and its city
// map (<data>/data/<map>/*.png), and the terrain's four textures
// (<data>/data/terrain*.png), the normal map baked from the coarse terrain
// that every map outside the round map shares, the others painted. Plain
// patterns: the point is that every picture exists, in a power-of-two size.

#include "sample_data.h"

#include <cstdio>

#if __has_include("world/terrain_texture.h")

#include <cstdint>
#include <cstring>
#include <vector>

#include "rules/map_choice.h"
#include "world/land.h"
#include "world/terrain_texture.h"
#include "world/world_memory.h"

namespace {

constexpr int MAP_TEXTURE_SIZE = 64;
constexpr int CITY_MAP_SIZE = 256;

// A square picture of two colours in tiles of `tile` texels.
std::vector<uint8_t> Tiles(int size, int tile, const uint8_t a[4], const uint8_t b[4])
{
    std::vector<uint8_t> rgba((size_t)size * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const uint8_t* c = ((x / tile + y / tile) % 2) ? a : b;
            for (int i = 0; i < 4; ++i)
                rgba[((size_t)y * size + x) * 4 + i] = c[i];
        }
    return rgba;
}

int WriteMapTextures(const std::string& folder)
{
    struct Picture {
        const char* name;
        uint8_t a[4], b[4];
        int tile;
    };
    const Picture pictures[] = {
        {"concrete2.png", {168, 164, 156, 255}, {150, 146, 140, 255}, 16},
        {"concrete2_material.png", {40, 200, 0, 255}, {48, 190, 0, 255}, 16},
        {"asphalt2.png", {58, 58, 62, 255}, {66, 66, 70, 255}, 4},
        {"asphalt2_material.png", {24, 220, 0, 255}, {30, 210, 0, 255}, 4},
    };
    for (const Picture& p : pictures) {
        const std::vector<uint8_t> rgba = Tiles(MAP_TEXTURE_SIZE, p.tile, p.a, p.b);
        if (!WritePngRgba(folder + "/" + p.name, MAP_TEXTURE_SIZE, MAP_TEXTURE_SIZE, rgba.data()))
            return 0;
    }
    const uint8_t land[4] = {96, 120, 72, 255};
    const uint8_t street[4] = {60, 60, 64, 255};
    const std::vector<uint8_t> map = Tiles(CITY_MAP_SIZE, 32, land, street);
    return WritePngRgba(folder + "/map.png", CITY_MAP_SIZE, CITY_MAP_SIZE, map.data());
}

// The painters fill rows in texture order (row 0 is t = 0) and the picture
// loader turns a file's rows over, so row 0 goes to the picture's bottom.
int WriteTexturePicture(const std::string& path, int size, const TerrainTexel* texels)
{
    const size_t rowBytes = (size_t)size * 4;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(texels);
    std::vector<uint8_t> flipped(rowBytes * (size_t)size);
    for (int row = 0; row < size; ++row)
        std::memcpy(&flipped[(size_t)(size - 1 - row) * rowBytes], bytes + (size_t)row * rowBytes, rowBytes);
    return WritePngRgba(path, size, size, flipped.data());
}

int WriteTerrainTextures(const std::string& folder)
{
    // The normal map needs the coarse terrain, which needs world memory (its
    // big tables are mapped lazily and cost only what is written).
    if (!InitWorldMemory())
        return 0;
    ResetMapChoice();
    GenerateTerrainHeights();
    std::vector<TerrainTexel> normal((size_t)TERRAIN_NORMAL_MAP_SIZE * TERRAIN_NORMAL_MAP_SIZE);
    PaintTerrainNormalMap(normal.data());
    if (!WriteTexturePicture(folder + "/terrain_normal.png", TERRAIN_NORMAL_MAP_SIZE, normal.data()))
        return 0;
    struct Painted {
        const char* name;
        int kind;
    };
    const Painted painted[] = {{"terrain.png", TERRAIN_TEXTURE_COLOR},
                               {"terrain_reflection.png", TERRAIN_TEXTURE_REFLECTION},
                               {"terrain_detail.png", TERRAIN_TEXTURE_DETAIL}};
    std::vector<TerrainTexel> texels((size_t)TERRAIN_TEXTURE_SIZE * TERRAIN_TEXTURE_SIZE);
    for (const Painted& p : painted) {
        PaintTerrainTexture(p.kind, texels.data());
        if (!WriteTexturePicture(folder + "/" + p.name, TERRAIN_TEXTURE_SIZE, texels.data()))
            return 0;
    }
    return 1;
}

}  // namespace

int WriteMapPictures(const SampleDataOptions& options)
{
    for (const SampleMap& map : SAMPLE_MAPS)
        if (!WriteMapTextures(options.dataDir + "/data/" + map.name))
            return 0;
    return WriteTerrainTextures(options.dataDir + "/data");
}

#else

int WriteMapPictures(const SampleDataOptions& options)
{
    std::fprintf(stderr, "make_sample_data: map pictures for %s skipped: no terrain painters\n",
                 options.dataDir.c_str());
    return 1;
}

#endif
