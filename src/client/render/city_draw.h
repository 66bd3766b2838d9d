// City chunk drawing: the cell meshes of every Brick in use, as queued in
// CityDrawLists, with one multi-draw per material through the world program
// (the texture-array program for the layered material). The main opaque pass
// of the city; also drawn mirrored into the water reflection.
//
// Main thread, GL context current.
#pragma once

#include <cstdint>

// Texture units of the world programs.
constexpr int CITY_UNIT_COLOUR = 0;
constexpr int CITY_UNIT_SHADOW_MASK = 1;
constexpr int CITY_UNIT_MATERIAL = 2;
constexpr int CITY_UNIT_CUBE_MAP = 3;
constexpr int CITY_UNIT_MARKING_COLOUR = 4;
constexpr int CITY_UNIT_MARKING_MATERIAL = 5;

// The two texture arrays of the road markings sit in the third and fourth
// texture slots of city texture 1.
constexpr int CITY_TEXTURE_MARKING_COLOUR_KIND = 2;
constexpr int CITY_TEXTURE_MARKING_MATERIAL_KIND = 3;
constexpr int32_t MARKING_CITY_TEXTURE = 1;

// Draws the queued cell meshes into the bound framebuffer. Does nothing when
// the cell vertex or index pool failed (or was never made) or the draw lists
// do not exist. Leaves texture unit 0 active, no program, no vertex or index
// buffer bound and attribute arrays 0 to 2 disabled; the textures of units
// 0 to 5 stay bound.
void DrawCityChunks();

// Binds PROGRAM_WORLD or PROGRAM_WORLD_ARRAY and sets its frame uniforms
// (viewposition, the light, the current model-view-projection matrix, flags
// 0); false, with nothing bound, when the program is not built.
bool UseWorldProgram(int32_t program);

// The track's program for the scene pass: PROGRAM_WORLD with its frame
// uniforms and the cube map and marking arrays the track's textures do not
// cover; installed as the track's program hook.
void SetupTrackDrawProgram(int mode);

// Binds texture slot `slot` (a drawing-layer texture number; outside the
// table binds 0) to `target` on texture unit `unit`, leaving that unit active.
void BindCityTextureSlot(int unit, uint32_t target, int32_t slot);

// Binds city texture m's colour (unit 0) and material (unit 2) textures,
// as 2D arrays for the layered material, and the road-marking arrays on
// units 4 and 5; unit 0 is active afterwards.
void BindCityMaterialTextures(int32_t m);

// Counts of the last DrawCityChunks, for tests and the benchmarks.
struct CityDrawCounters
{
    int32_t materialsDrawn;   // multi-draw calls
    int32_t drawsSubmitted;   // draws inside them
};
extern CityDrawCounters cityDrawCounters;

// Counters back to zero.
void ResetCityDraw();
