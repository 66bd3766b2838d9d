// The shader program table of the renderer: thirteen GLSL 3.30 core programs
// built from sources compiled into the program, their uniform locations in
// fixed slots, and the shader log of the last set-up.
//
// A pass draws with a program like this:
//     if (!UseShaderProgram(PROGRAM_OBJECT)) return;          // not built: skip the pass
//     glUniform3fv(ShaderUniform(PROGRAM_OBJECT, UNIFORM_OBJECT_VIEWPOSITION), 1, &cameraPosition.x);
//     ... bind textures on the units of the UNIT_* constants, draw ...
//     glUseProgram(0);
// A uniform the sources do not use has location -1, which GL ignores.
#pragma once

#include <cstdint>

constexpr int MAX_SHADER_PROGRAMS = 32;   // records; 0..12 are used
constexpr int SHADER_PROGRAM_COUNT = 13;
constexpr int MAX_PROGRAM_UNIFORMS = 55;  // uniform slots per record
constexpr int SHADER_LOG_SIZE = 262144;   // bytes of shaderLog, its NUL included
constexpr int INFO_LOG_SIZE = 65536;      // bytes of one GL info log

// Program indices.
constexpr int PROGRAM_WORLD = 0;           // lit city surfaces, 2D textures with an atlas overlay
constexpr int PROGRAM_WORLD_ARRAY = 1;     // lit city surfaces from texture arrays
constexpr int PROGRAM_SIMPLE = 2;          // glass: cube-map reflection with alpha
constexpr int PROGRAM_OBJECT = 3;          // placed models
constexpr int PROGRAM_SKINNING = 4;        // bone skinning into a transform-feedback buffer
constexpr int PROGRAM_LANDSCAPE_MASK = 5;  // encoded eye distance of the pre-pass
constexpr int PROGRAM_ATMOSPHERE = 6;      // atmospheric scattering over the scene
constexpr int PROGRAM_BLUR = 7;            // separable 15-tap blur (no pass binds it)
constexpr int PROGRAM_TERRAIN = 8;         // the terrain
constexpr int PROGRAM_SHADOW_VOLUME = 9;   // stencil shadow-volume extrusion (has a geometry stage)
constexpr int PROGRAM_SKY_CUBE = 10;       // one mip level of the environment cube map
constexpr int PROGRAM_HDR_COMPOSITE = 11;  // scene colour into the output texture
constexpr int PROGRAM_WATER = 12;          // the water plane

// Uniform slots, per program (the slot numbers are fixed per program).
constexpr int UNIFORM_WORLD_OORESOLUTION = 0;
constexpr int UNIFORM_WORLD_VIEWPOSITION = 1;
constexpr int UNIFORM_WORLD_FLAGS = 3;
constexpr int UNIFORM_WORLD_LIGHTDIRECTION = 5;
constexpr int UNIFORM_WORLD_ISREFLECTION = 6;
constexpr int UNIFORM_WORLD_PLANEPOSITION = 7;
constexpr int UNIFORM_WORLD_PLANENORMAL = 8;
constexpr int UNIFORM_WORLD_MVP = 9;
constexpr int UNIFORM_WORLD_LIGHTAMBIENT = 10;
constexpr int UNIFORM_WORLD_LIGHTDIFFUSE = 11;
constexpr int UNIFORM_WORLD_TEX_COLOR = 12;
constexpr int UNIFORM_WORLD_TEX_SHADOWMAP = 13;
constexpr int UNIFORM_WORLD_TEX_MATERIAL = 14;
constexpr int UNIFORM_WORLD_TEX_CUBEMAP = 15;
constexpr int UNIFORM_WORLD_TEX_ATLAS_COLOR = 16;
constexpr int UNIFORM_WORLD_TEX_ATLAS_MATERIAL = 17;
constexpr int UNIFORM_WORLD_CLIPPLANE = 34;

constexpr int UNIFORM_WORLD_ARRAY_OORESOLUTION = 0;
constexpr int UNIFORM_WORLD_ARRAY_VIEWPOSITION = 1;
constexpr int UNIFORM_WORLD_ARRAY_LIGHTDIRECTION = 5;
constexpr int UNIFORM_WORLD_ARRAY_ISREFLECTION = 6;
constexpr int UNIFORM_WORLD_ARRAY_PLANEPOSITION = 7;
constexpr int UNIFORM_WORLD_ARRAY_PLANENORMAL = 8;
constexpr int UNIFORM_WORLD_ARRAY_MVP = 9;
constexpr int UNIFORM_WORLD_ARRAY_LIGHTAMBIENT = 10;
constexpr int UNIFORM_WORLD_ARRAY_LIGHTDIFFUSE = 11;
constexpr int UNIFORM_WORLD_ARRAY_TEX_COLOR = 12;
constexpr int UNIFORM_WORLD_ARRAY_TEX_SHADOWMAP = 13;
constexpr int UNIFORM_WORLD_ARRAY_TEX_MATERIAL = 14;
constexpr int UNIFORM_WORLD_ARRAY_TEX_CUBEMAP = 15;
constexpr int UNIFORM_WORLD_ARRAY_FLAGS = 16;
constexpr int UNIFORM_WORLD_ARRAY_CLIPPLANE = 34;

constexpr int UNIFORM_SIMPLE_OORESOLUTION = 0;
constexpr int UNIFORM_SIMPLE_VIEWPOSITION = 1;
constexpr int UNIFORM_SIMPLE_LIGHTDIRECTION = 5;
constexpr int UNIFORM_SIMPLE_MVP = 9;
constexpr int UNIFORM_SIMPLE_LIGHTAMBIENT = 10;
constexpr int UNIFORM_SIMPLE_LIGHTDIFFUSE = 11;
constexpr int UNIFORM_SIMPLE_TEX_COLOR = 12;
constexpr int UNIFORM_SIMPLE_TEX_CUBEMAP = 13;

constexpr int UNIFORM_OBJECT_OORESOLUTION = 0;
constexpr int UNIFORM_OBJECT_VIEWPOSITION = 1;
constexpr int UNIFORM_OBJECT_OBJPOSITION = 2;
constexpr int UNIFORM_OBJECT_OBJORIENTATION = 3;
constexpr int UNIFORM_OBJECT_MVP = 4;
constexpr int UNIFORM_OBJECT_LIGHTDIRECTION = 5;
constexpr int UNIFORM_OBJECT_LIGHTAMBIENT = 6;
constexpr int UNIFORM_OBJECT_LIGHTDIFFUSE = 7;
constexpr int UNIFORM_OBJECT_VIEWDIRECTION = 8;
constexpr int UNIFORM_OBJECT_TEX_COLOR = 12;
constexpr int UNIFORM_OBJECT_TEX_SHADOWMAP = 13;
constexpr int UNIFORM_OBJECT_TEX_CUBEMAP = 14;
constexpr int UNIFORM_OBJECT_FLAGS = 15;

constexpr int UNIFORM_SKINNING_BONEORGPOSITION = 8;
constexpr int UNIFORM_SKINNING_BONEPOSITION = 9;
constexpr int UNIFORM_SKINNING_BONEORIENTATION = 10;

constexpr int UNIFORM_LANDSCAPE_MASK_MVP = 0;
constexpr int UNIFORM_LANDSCAPE_MASK_MODELVIEW = 1;
constexpr int UNIFORM_LANDSCAPE_MASK_LAND_USEMASK = 35;
constexpr int UNIFORM_LANDSCAPE_MASK_TEX_MASK = 37;

constexpr int UNIFORM_ATMOSPHERE_ATMOCONSTANT = 0;
constexpr int UNIFORM_ATMOSPHERE_ATMOWAVELENGTH = 1;
constexpr int UNIFORM_ATMOSPHERE_WORLDPOSITION = 2;
constexpr int UNIFORM_ATMOSPHERE_OORESOLUTION = 3;
constexpr int UNIFORM_ATMOSPHERE_LIGHTDIRECTION = 4;
constexpr int UNIFORM_ATMOSPHERE_MVP = 5;
constexpr int UNIFORM_ATMOSPHERE_NUMOFSAMPLES = 6;
constexpr int UNIFORM_ATMOSPHERE_TEX_DEPTH = 8;
constexpr int UNIFORM_ATMOSPHERE_FLAGS = 36;

constexpr int UNIFORM_BLUR_OORESOLUTION = 0;
constexpr int UNIFORM_BLUR_SAMPLEDIR = 1;
constexpr int UNIFORM_BLUR_BLURFILTER = 2;
constexpr int UNIFORM_BLUR_BLURFILTER2 = 3;
constexpr int UNIFORM_BLUR_MVP = 4;
constexpr int UNIFORM_BLUR_TEX_COLOR = 8;

constexpr int UNIFORM_TERRAIN_LIGHTDIRECTION = 0;
constexpr int UNIFORM_TERRAIN_LIGHTAMBIENT = 1;
constexpr int UNIFORM_TERRAIN_LIGHTDIFFUSE = 2;
constexpr int UNIFORM_TERRAIN_VIEWPOSITION = 3;
constexpr int UNIFORM_TERRAIN_MVP = 4;
constexpr int UNIFORM_TERRAIN_TEX_NORMAL = 8;
constexpr int UNIFORM_TERRAIN_TEX_DETAIL = 9;
constexpr int UNIFORM_TERRAIN_TEX_COLOR = 10;
constexpr int UNIFORM_TERRAIN_LAND_USEMASK = 35;
constexpr int UNIFORM_TERRAIN_TEX_MASK = 40;
constexpr int UNIFORM_TERRAIN_TEX_SHADOW = 41;

constexpr int UNIFORM_SHADOW_VOLUME_MODELMATRIX = 0;
constexpr int UNIFORM_SHADOW_VOLUME_MVP = 1;
constexpr int UNIFORM_SHADOW_VOLUME_LIGHTDIRECTION = 2;
constexpr int UNIFORM_SHADOW_VOLUME_SHADOWLENGTH = 3;
constexpr int UNIFORM_SHADOW_VOLUME_PROJECTIONMATRIX = 4;
constexpr int UNIFORM_SHADOW_VOLUME_VIEWMATRIX = 5;

constexpr int UNIFORM_SKY_CUBE_MVP = 4;
constexpr int UNIFORM_SKY_CUBE_TEXLOD = 8;
constexpr int UNIFORM_SKY_CUBE_TEX_COLOR = 12;

constexpr int UNIFORM_HDR_COMPOSITE_TEX_HDRCOLOR = 8;
constexpr int UNIFORM_HDR_COMPOSITE_TEX_HDRBLOOM = 9;

constexpr int UNIFORM_WATER_MVP = 32;
constexpr int UNIFORM_WATER_FLAGS = 36;
constexpr int UNIFORM_WATER_TEX_COLOR = 37;
constexpr int UNIFORM_WATER_TEXTUREMATRIX = 53;
constexpr int UNIFORM_WATER_WATERANGLE = 54;

// Texture units the set-up gives each program's samplers.
constexpr int UNIT_WORLD_COLOR = 0;
constexpr int UNIT_WORLD_SHADOWMAP = 1;
constexpr int UNIT_WORLD_MATERIAL = 2;
constexpr int UNIT_WORLD_CUBEMAP = 3;
constexpr int UNIT_WORLD_ATLAS_COLOR = 4;
constexpr int UNIT_WORLD_ATLAS_MATERIAL = 5;
constexpr int UNIT_SIMPLE_COLOR = 0;
constexpr int UNIT_SIMPLE_CUBEMAP = 1;
constexpr int UNIT_OBJECT_COLOR = 0;
constexpr int UNIT_OBJECT_SHADOWMAP = 1;
constexpr int UNIT_OBJECT_CUBEMAP = 2;
constexpr int UNIT_LANDSCAPE_MASK_MASK = 0;
constexpr int UNIT_ATMOSPHERE_DEPTH = 0;
constexpr int UNIT_BLUR_COLOR = 0;
constexpr int UNIT_TERRAIN_NORMAL = 0;
constexpr int UNIT_TERRAIN_DETAIL = 1;
constexpr int UNIT_TERRAIN_COLOR = 2;
constexpr int UNIT_TERRAIN_MASK = 3;
constexpr int UNIT_TERRAIN_SHADOW = 4;
constexpr int UNIT_SKY_CUBE_COLOR = 0;
constexpr int UNIT_HDR_COMPOSITE_COLOR = 0;
constexpr int UNIT_HDR_COMPOSITE_BLOOM = 1;
constexpr int UNIT_WATER_COLOR = 0;

// Skinning limits shared with the skinning program's source.
constexpr int MAX_BONES = 16;
constexpr int MAX_BONES_PER_VERTEX = 4;

struct ShaderProgram
{
    uint32_t program;         // GL program object, 0 until built
    uint32_t vertexShader;    // GL shader objects of the linked program
    uint32_t fragmentShader;
    uint32_t geometryShader;  // 0 for programs without a geometry stage
    int32_t built;            // 1 once a build compiled and linked; a failed build never sets it
    int32_t uniformLocations[MAX_PROGRAM_UNIFORMS];  // by slot; -1 where the program has none
};

// One uniform of the slot table: which program, which slot, which name, and
// for a sampler its texture unit (-1 otherwise).
struct UniformSlot
{
    int8_t program;
    int8_t slot;
    int8_t unit;
    const char* name;
};

// A GLSL file compiled into the program by the build.
struct EmbeddedShader
{
    const char* name;    // file name under render/shaders, e.g. "world.frag"
    const char* source;  // its text, without the #version line
};

extern ShaderProgram shaderPrograms[MAX_SHADER_PROGRAMS];  // the program table
extern const UniformSlot uniformSlots[];                   // every slot of programs 0..12
extern const int uniformSlotCount;                         // entries of uniformSlots
extern const EmbeddedShader embeddedShaders[];             // the GLSL files, generated by the build
extern const int embeddedShaderCount;                      // entries of embeddedShaders
extern char shaderLog[SHADER_LOG_SIZE];                    // info logs of the last set-up, NUL-terminated
extern int32_t shaderLogLength;                            // bytes in shaderLog
extern float atmosphereConstants[4];   // "atmoconstant": strength, world-to-atmosphere scale, thickness, planet radius
extern float atmosphereWavelength[3];  // "atmowavelength": per-channel scattering factors

// Compiles the given stages (a null source is left out) and links them into
// record index, appending every compile and link log and a separator to
// shaderLog. On success the new GL objects replace (and free) the record's
// old ones and built becomes 1; on a failure the new objects are freed, the
// record keeps what it had and the failure is logged. Returns built.
int BuildShaderProgram(int index, const char* vertexSource, const char* fragmentSource, const char* geometrySource);

// Builds programs 0..12 from the embedded sources, looks up their uniforms,
// sets the sampler units and fixed values (ooresolution from renderWidth x
// renderHeight, the atmosphere constants) and saves shaderLog to
// "shaderoutput.txt". Run at start-up, after each resize and on reload.
void SetupShaderPrograms();

// The location in slot of program (-1 for an unbuilt program or an empty slot).
int32_t ShaderUniform(int program, int slot);

// The location of the named uniform of program through its slot table (-1
// when the table has no such name or the program is not built).
int32_t ShaderUniformByName(int program, const char* name);

// glUseProgram of the program's GL object; 0 (nothing bound) when the
// program is not built.
int UseShaderProgram(int program);

// The text of an embedded GLSL file (null when there is none of that name).
const char* FindEmbeddedShader(const char* name);

// Forgets the table and the log (the GL objects are not deleted: their
// context may be gone).
void ResetShaderPrograms();
