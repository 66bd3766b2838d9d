// The city map: at every game reset the city is photographed once from
// straight above into the 512 x 512 texture cityMapTexture, which the HUD map
// shows; mapOrigin places the picture in the world. The picture covers
// 2048 x 2048 world units in x and z from mapOrigin, with +x to the right
// and +z toward the bottom of the picture.
//
// The picture is drawn into a framebuffer of its own (the texture itself
// with a depth buffer), so whatever framebuffer was bound before is bound
// again afterwards, whatever its size.
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int CITY_MAP_SIZE = 512;             // texels per side
constexpr float CITY_MAP_SPAN = 2048.0f;       // world units per side
constexpr float CITY_MAP_ORIGIN_X = 896.0f;    // normal maps
constexpr float CITY_MAP_ORIGIN_Z = 896.0f;
constexpr float ROUND_MAP_ORIGIN_X = 960.0f;   // the round map: only the origin moves
constexpr float ROUND_MAP_ORIGIN_Z = 896.0f;

// The world corner of the map picture.
extern Vec3 mapOrigin;

// Counters of the last picture (tests): draws issued and materials drawn.
struct CityMapStats
{
    int32_t draws;
    int32_t materials;
};
extern CityMapStats cityMapStats;

// Drawn by RenderCityMapTexture (render/level_textures.h).

// mapOrigin back to zero and the framebuffer's GL names forgotten.
void ResetCityMap();
