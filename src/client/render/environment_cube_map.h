// The environment cube map around the camera: every frame whose camera,
// light or terrain differs from the map's last drawing, the terrain is drawn
// into the six faces of level 0 (white where nothing covers a texel), then
// levels 1..9 are each filtered from the level above, so that shaders can
// choose a sharper or blurrier reflection by level. A camera standing still
// keeps the map it has; a moving one filters the levels again only where
// they may show terrain, above it the filtered sky keeps its values.
//
// The map is kept with world y and z mirrored against GL's cube axes: world
// direction (x, y, z) is cube direction (x, -y, -z).
#pragma once

#include <cstdint>

#include "foundation/math.h"

// The basis of cube face f (0..5, GL order +X, -X, +Y, -Y, +Z, -Z): rows
// right, up and back; the face looks along minus row 2.
void CubeFaceBasis(int face, Mat3* out);

// Draws the terrain into level 0 from worldCameraPosition, lit with half the
// previous frame's light, then builds the other levels. Restores the frame's
// depth function. When nothing the map is drawn from changed since it was
// last drawn (the camera position, the light, the coarse tile meshes, the
// land mask, the library textures, the targets, the programs, the depth
// mode and the culling switch, bit for bit), the map already holds this
// frame's picture: the draws are left out and only the GL state they leave
// behind is set.
void RenderEnvironmentCubeMap();
// 1 (the default): an unchanged map is kept; 0 draws it every frame (tests
// compare the two).
extern int32_t cubeMapKeep;
// Frames that drew the map (tests read it).
extern int32_t cubeMapDraws;
// 1 more whenever the cube texture gets new storage (render targets).
extern int32_t cubeMapTextureBuilds;
// Forgets the kept map's inputs, so the next frame draws it (start-up state).
void ResetEnvironmentCubeMap();
// 1 (the default): a terrain tile whose box lies wholly outside a face's view
// is not drawn into that face, which leaves the face's picture unchanged.
// 0 draws every tile into every face (tests compare the two).
extern int32_t cubeMapTileCulling;
// 1 (the default): the filtered levels are drawn only over the parts of the
// faces that may show terrain now or did at the map's last drawing; the
// rest, the sky's filtered white, keeps the values it has. 0 draws the
// levels whole (tests compare the two).
extern int32_t cubeMapSkyKeep;

// Builds levels 1..9 of the cube map from level 0, each from the level above
// only (never from the level being written), every texel of them. Leaves
// depth test and writes on, blending off. The map's next drawing filters
// only where terrain may show, so a level 0 other than the map's own
// drawing must be followed by ResetEnvironmentCubeMap.
void RenderSkyCubeMap();
