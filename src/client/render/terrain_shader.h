// The terrain program: the colour pass of the terrain, lit from the normal
// map and the light state, coloured by the colour map and the tiling detail
// texture, shadowed by the screen-space shadow mask, and cut out where the
// land mask says the city's own geometry stands.
//
// Inputs: attribute 0 position and 1 normal (3 floats each, world units);
// uniforms "lightdirection", "lightambient", "lightdiffuse", "viewposition"
// (vec3), "modelviewprojectionmatrix" (mat4, row-vector matrix uploaded
// untransposed) and "land_usemask" (int: 1 discards masked fragments);
// samplers tex_normal (unit 0), tex_detail (1), tex_color (2), tex_mask (3,
// an unsigned integer texture: the GL_R16UI land mask) and tex_shadow (4).
//
// The world frame's terrain pass draws with the shader table's
// PROGRAM_TERRAIN once the table is built (terrain_draw.cpp); this program
// remains for terrain drawn before that (start-up, tests of the terrain
// drawing alone). It is not the same shader: plain Lambert light with a
// distance haze, no wrap lighting, specular or sRGB conversion.
#pragma once

#include <cstdint>

constexpr int TERRAIN_UNIT_NORMAL = 0;
constexpr int TERRAIN_UNIT_DETAIL = 1;
constexpr int TERRAIN_UNIT_COLOR = 2;
constexpr int TERRAIN_UNIT_MASK = 3;
constexpr int TERRAIN_UNIT_SHADOW = 4;

struct TerrainProgram
{
    uint32_t program;  // GL program name, 0 until built
    int32_t lightDirection;
    int32_t lightAmbient;
    int32_t lightDiffuse;
    int32_t viewPosition;
    int32_t modelViewProjection;
    int32_t landUseMask;
};

extern TerrainProgram terrainProgram;

// The GLSL sources (kept for tests that compile them on their own).
extern const char* const TERRAIN_VERTEX_SOURCE;
extern const char* const TERRAIN_FRAGMENT_SOURCE;

// Compiles and links the program and fixes its sampler units (GL context
// current). 1 on success; 0 with the compiler's log in the diagnostics log.
int BuildTerrainProgram();

// Compiles two stages and links them; the GL program name, or 0 with the
// compiler's or linker's log in the diagnostics log under what.
uint32_t LinkTerrainStages(const char* vertexSource, const char* fragmentSource, const char* what);

// Forgets the program (tests; the GL name is not deleted).
void ResetTerrainProgram();
