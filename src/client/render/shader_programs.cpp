// The shader program table: building the thirteen programs from the embedded
// GLSL, the uniform slot table, the fixed uniform values and the shader log.
//
// Index
//   [SECTION] Tables
//   [SECTION] Shader log
//   [SECTION] Building one program
//   [SECTION] Set-up of all programs
//   [SECTION] Lookups
#include "render/shader_programs.h"

#include <cstring>

#include "draw/gl.h"
#include "draw/view.h"
#include "foundation/debug_console.h"
#include "foundation/safe_file.h"

// [SECTION] Tables

ShaderProgram shaderPrograms[MAX_SHADER_PROGRAMS];
// Holds a NUL-terminated text; shaderLogLength counts its characters without the NUL and stays at
// most SHADER_LOG_SIZE - 1. AppendShaderLog and ClearShaderLog change both together.
char shaderLog[SHADER_LOG_SIZE];
int32_t shaderLogLength;

// The scattering model's look: a thin shell (8 atmosphere units, 80 km at
// the world scale) over a planet of 637.1 units, with blue scattered about
// five times as strongly as red; the strength gives a mid blue overhead
// that pales towards the horizon.
float atmosphereConstants[4] = {0.02f, 0.0001f, 8.0f, 637.1f};
// Red, green and blue weights in that order, uploaded as a vec3 with the other atmosphere
// constants by SetConstantUniforms.
float atmosphereWavelength[3] = {0.18f, 0.42f, 1.0f};

// Scratch space shared by compiling and linking. Each step overwrites it, so text worth keeping is
// copied to shaderLog at once.
static char infoLogBuffer[INFO_LOG_SIZE];

static const char* const SHADER_OUTPUT_PATH = "shaderoutput.txt";
static const char* const LOG_SEPARATOR = "\r\n\r\n";
// GLSL wants the version directive ahead of all other code, so ComposeStage puts this line before
// the shared functions; a stage's own file comes later and cannot carry the directive itself.
static const char* const GLSL_VERSION_LINE = "#version 330 core\n";

// Which embedded files make up each program, and which shared files go in
// front of a stage's own text.
constexpr int SHARED_LIGHTING = 1;   // lighting.glsl in the fragment stage
// The shared values are bits, so a program can ask for both: the terrain row holds 1 | 2 = 3.
constexpr int SHARED_LAND_MASK = 2;  // landmask.glsl in the vertex and fragment stages

// One row names the embedded files of a program. A null geometry name means the program has no
// such stage, while the vertex and fragment files are required by SetupShaderPrograms.
struct ProgramSources
{
    const char* vertex;
    const char* fragment;
    const char* geometry;
    int shared;
};

// The row number is the program number, so the rows must stand in the order of the PROGRAM_
// constants. A row out of place would build its shaders under another program's index and look up
// that program's uniforms in them.
static const ProgramSources PROGRAM_SOURCES[SHADER_PROGRAM_COUNT] = {
    {"world.vert", "world.frag", nullptr, SHARED_LIGHTING},
    {"world_array.vert", "world_array.frag", nullptr, SHARED_LIGHTING},
    {"simple.vert", "simple.frag", nullptr, 0},
    {"object.vert", "object.frag", nullptr, SHARED_LIGHTING},
    {"skinning.vert", "skinning.frag", nullptr, 0},
    {"landscape_mask.vert", "landscape_mask.frag", nullptr, SHARED_LAND_MASK},
    {"atmosphere.vert", "atmosphere.frag", nullptr, SHARED_LIGHTING},
    {"blur.vert", "blur.frag", nullptr, 0},
    {"terrain.vert", "terrain.frag", nullptr, SHARED_LIGHTING | SHARED_LAND_MASK},
    {"shadow_volume.vert", "shadow_volume.frag", "shadow_volume.geom", 0},
    {"sky_cube.vert", "sky_cube.frag", nullptr, 0},
    {"hdr_composite.vert", "hdr_composite.frag", nullptr, 0},
    {"water.vert", "water.frag", nullptr, 0},
};

// Each row ties a program and a slot in its uniformLocations to a GLSL name. The third field is
// the texture unit of a sampler, or -1 for a uniform that is no sampler. Names repeat between
// programs, as tex_color does, so a name means something only together with its program. Slots are
// used as indices without a check and must stay below MAX_PROGRAM_UNIFORMS.
const UniformSlot uniformSlots[] = {
    {PROGRAM_WORLD, UNIFORM_WORLD_OORESOLUTION, -1, "ooresolution"},
    {PROGRAM_WORLD, UNIFORM_WORLD_VIEWPOSITION, -1, "viewposition"},
    {PROGRAM_WORLD, UNIFORM_WORLD_FLAGS, -1, "flags"},
    {PROGRAM_WORLD, UNIFORM_WORLD_LIGHTDIRECTION, -1, "lightdirection"},
    {PROGRAM_WORLD, UNIFORM_WORLD_ISREFLECTION, -1, "isreflection"},
    {PROGRAM_WORLD, UNIFORM_WORLD_PLANEPOSITION, -1, "planeposition"},
    {PROGRAM_WORLD, UNIFORM_WORLD_PLANENORMAL, -1, "planenormal"},
    {PROGRAM_WORLD, UNIFORM_WORLD_MVP, -1, "modelviewprojectionmatrix"},
    {PROGRAM_WORLD, UNIFORM_WORLD_LIGHTAMBIENT, -1, "lightambient"},
    {PROGRAM_WORLD, UNIFORM_WORLD_LIGHTDIFFUSE, -1, "lightdiffuse"},
    {PROGRAM_WORLD, UNIFORM_WORLD_TEX_COLOR, UNIT_WORLD_COLOR, "tex_color"},
    {PROGRAM_WORLD, UNIFORM_WORLD_TEX_SHADOWMAP, UNIT_WORLD_SHADOWMAP, "tex_shadowmap"},
    {PROGRAM_WORLD, UNIFORM_WORLD_TEX_MATERIAL, UNIT_WORLD_MATERIAL, "tex_material"},
    {PROGRAM_WORLD, UNIFORM_WORLD_TEX_CUBEMAP, UNIT_WORLD_CUBEMAP, "tex_cubemap"},
    {PROGRAM_WORLD, UNIFORM_WORLD_TEX_ATLAS_COLOR, UNIT_WORLD_ATLAS_COLOR, "tex_atlas_color"},
    {PROGRAM_WORLD, UNIFORM_WORLD_TEX_ATLAS_MATERIAL, UNIT_WORLD_ATLAS_MATERIAL, "tex_atlas_material"},
    {PROGRAM_WORLD, UNIFORM_WORLD_CLIPPLANE, -1, "clipplane"},

    {PROGRAM_WORLD_ARRAY, UNIFORM_WORLD_ARRAY_OORESOLUTION, -1, "ooresolution"},
    {PROGRAM_WORLD_ARRAY, UNIFORM_WORLD_ARRAY_VIEWPOSITION, -1, "viewposition"},
    {PROGRAM_WORLD_ARRAY, UNIFORM_WORLD_ARRAY_LIGHTDIRECTION, -1, "lightdirection"},
    {PROGRAM_WORLD_ARRAY, UNIFORM_WORLD_ARRAY_ISREFLECTION, -1, "isreflection"},
    {PROGRAM_WORLD_ARRAY, UNIFORM_WORLD_ARRAY_PLANEPOSITION, -1, "planeposition"},
    {PROGRAM_WORLD_ARRAY, UNIFORM_WORLD_ARRAY_PLANENORMAL, -1, "planenormal"},
    {PROGRAM_WORLD_ARRAY, UNIFORM_WORLD_ARRAY_MVP, -1, "modelviewprojectionmatrix"},
    {PROGRAM_WORLD_ARRAY, UNIFORM_WORLD_ARRAY_LIGHTAMBIENT, -1, "lightambient"},
    {PROGRAM_WORLD_ARRAY, UNIFORM_WORLD_ARRAY_LIGHTDIFFUSE, -1, "lightdiffuse"},
    {PROGRAM_WORLD_ARRAY, UNIFORM_WORLD_ARRAY_TEX_COLOR, UNIT_WORLD_COLOR, "tex_color"},
    {PROGRAM_WORLD_ARRAY, UNIFORM_WORLD_ARRAY_TEX_SHADOWMAP, UNIT_WORLD_SHADOWMAP, "tex_shadowmap"},
    {PROGRAM_WORLD_ARRAY, UNIFORM_WORLD_ARRAY_TEX_MATERIAL, UNIT_WORLD_MATERIAL, "tex_material"},
    {PROGRAM_WORLD_ARRAY, UNIFORM_WORLD_ARRAY_TEX_CUBEMAP, UNIT_WORLD_CUBEMAP, "tex_cubemap"},
    {PROGRAM_WORLD_ARRAY, UNIFORM_WORLD_ARRAY_FLAGS, -1, "flags"},
    {PROGRAM_WORLD_ARRAY, UNIFORM_WORLD_ARRAY_CLIPPLANE, -1, "clipplane"},

    {PROGRAM_SIMPLE, UNIFORM_SIMPLE_OORESOLUTION, -1, "ooresolution"},
    {PROGRAM_SIMPLE, UNIFORM_SIMPLE_VIEWPOSITION, -1, "viewposition"},
    {PROGRAM_SIMPLE, UNIFORM_SIMPLE_LIGHTDIRECTION, -1, "lightdirection"},
    {PROGRAM_SIMPLE, UNIFORM_SIMPLE_MVP, -1, "modelviewprojectionmatrix"},
    {PROGRAM_SIMPLE, UNIFORM_SIMPLE_LIGHTAMBIENT, -1, "lightambient"},
    {PROGRAM_SIMPLE, UNIFORM_SIMPLE_LIGHTDIFFUSE, -1, "lightdiffuse"},
    {PROGRAM_SIMPLE, UNIFORM_SIMPLE_TEX_COLOR, UNIT_SIMPLE_COLOR, "tex_color"},
    {PROGRAM_SIMPLE, UNIFORM_SIMPLE_TEX_CUBEMAP, UNIT_SIMPLE_CUBEMAP, "tex_cubemap"},

    {PROGRAM_OBJECT, UNIFORM_OBJECT_OORESOLUTION, -1, "ooresolution"},
    {PROGRAM_OBJECT, UNIFORM_OBJECT_VIEWPOSITION, -1, "viewposition"},
    {PROGRAM_OBJECT, UNIFORM_OBJECT_OBJPOSITION, -1, "objposition"},
    {PROGRAM_OBJECT, UNIFORM_OBJECT_OBJORIENTATION, -1, "objorientation"},
    {PROGRAM_OBJECT, UNIFORM_OBJECT_MVP, -1, "modelviewprojectionmatrix"},
    {PROGRAM_OBJECT, UNIFORM_OBJECT_LIGHTDIRECTION, -1, "lightdirection"},
    {PROGRAM_OBJECT, UNIFORM_OBJECT_LIGHTAMBIENT, -1, "lightambient"},
    {PROGRAM_OBJECT, UNIFORM_OBJECT_LIGHTDIFFUSE, -1, "lightdiffuse"},
    {PROGRAM_OBJECT, UNIFORM_OBJECT_VIEWDIRECTION, -1, "viewdirection"},
    {PROGRAM_OBJECT, UNIFORM_OBJECT_TEX_COLOR, UNIT_OBJECT_COLOR, "tex_color"},
    {PROGRAM_OBJECT, UNIFORM_OBJECT_TEX_SHADOWMAP, UNIT_OBJECT_SHADOWMAP, "tex_shadowmap"},
    {PROGRAM_OBJECT, UNIFORM_OBJECT_TEX_CUBEMAP, UNIT_OBJECT_CUBEMAP, "tex_cubemap"},
    {PROGRAM_OBJECT, UNIFORM_OBJECT_FLAGS, -1, "flags"},

    {PROGRAM_SKINNING, UNIFORM_SKINNING_BONEORGPOSITION, -1, "boneorgposition"},
    {PROGRAM_SKINNING, UNIFORM_SKINNING_BONEPOSITION, -1, "boneposition"},
    {PROGRAM_SKINNING, UNIFORM_SKINNING_BONEORIENTATION, -1, "boneorientation"},

    {PROGRAM_LANDSCAPE_MASK, UNIFORM_LANDSCAPE_MASK_MVP, -1, "modelviewprojectionmatrix"},
    {PROGRAM_LANDSCAPE_MASK, UNIFORM_LANDSCAPE_MASK_MODELVIEW, -1, "modelviewmatrix"},
    {PROGRAM_LANDSCAPE_MASK, UNIFORM_LANDSCAPE_MASK_LAND_USEMASK, -1, "land_usemask"},
    {PROGRAM_LANDSCAPE_MASK, UNIFORM_LANDSCAPE_MASK_TEX_MASK, UNIT_LANDSCAPE_MASK_MASK, "tex_mask"},

    {PROGRAM_ATMOSPHERE, UNIFORM_ATMOSPHERE_ATMOCONSTANT, -1, "atmoconstant"},
    {PROGRAM_ATMOSPHERE, UNIFORM_ATMOSPHERE_ATMOWAVELENGTH, -1, "atmowavelength"},
    {PROGRAM_ATMOSPHERE, UNIFORM_ATMOSPHERE_WORLDPOSITION, -1, "worldposition"},
    {PROGRAM_ATMOSPHERE, UNIFORM_ATMOSPHERE_OORESOLUTION, -1, "ooresolution"},
    {PROGRAM_ATMOSPHERE, UNIFORM_ATMOSPHERE_LIGHTDIRECTION, -1, "lightdirection"},
    {PROGRAM_ATMOSPHERE, UNIFORM_ATMOSPHERE_MVP, -1, "modelviewprojectionmatrix"},
    {PROGRAM_ATMOSPHERE, UNIFORM_ATMOSPHERE_NUMOFSAMPLES, -1, "numofsamples"},
    {PROGRAM_ATMOSPHERE, UNIFORM_ATMOSPHERE_TEX_DEPTH, UNIT_ATMOSPHERE_DEPTH, "tex_depth"},
    {PROGRAM_ATMOSPHERE, UNIFORM_ATMOSPHERE_FLAGS, -1, "flags"},

    {PROGRAM_BLUR, UNIFORM_BLUR_OORESOLUTION, -1, "ooresolution"},
    {PROGRAM_BLUR, UNIFORM_BLUR_SAMPLEDIR, -1, "sampledir"},
    {PROGRAM_BLUR, UNIFORM_BLUR_BLURFILTER, -1, "blurfilter"},
    {PROGRAM_BLUR, UNIFORM_BLUR_BLURFILTER2, -1, "blurfilter2"},
    {PROGRAM_BLUR, UNIFORM_BLUR_MVP, -1, "modelviewprojectionmatrix"},
    {PROGRAM_BLUR, UNIFORM_BLUR_TEX_COLOR, UNIT_BLUR_COLOR, "tex_color"},

    {PROGRAM_TERRAIN, UNIFORM_TERRAIN_LIGHTDIRECTION, -1, "lightdirection"},
    {PROGRAM_TERRAIN, UNIFORM_TERRAIN_LIGHTAMBIENT, -1, "lightambient"},
    {PROGRAM_TERRAIN, UNIFORM_TERRAIN_LIGHTDIFFUSE, -1, "lightdiffuse"},
    {PROGRAM_TERRAIN, UNIFORM_TERRAIN_VIEWPOSITION, -1, "viewposition"},
    {PROGRAM_TERRAIN, UNIFORM_TERRAIN_MVP, -1, "modelviewprojectionmatrix"},
    {PROGRAM_TERRAIN, UNIFORM_TERRAIN_LAND_USEMASK, -1, "land_usemask"},
    {PROGRAM_TERRAIN, UNIFORM_TERRAIN_TEX_NORMAL, UNIT_TERRAIN_NORMAL, "tex_normal"},
    {PROGRAM_TERRAIN, UNIFORM_TERRAIN_TEX_DETAIL, UNIT_TERRAIN_DETAIL, "tex_detail"},
    {PROGRAM_TERRAIN, UNIFORM_TERRAIN_TEX_COLOR, UNIT_TERRAIN_COLOR, "tex_color"},
    {PROGRAM_TERRAIN, UNIFORM_TERRAIN_TEX_MASK, UNIT_TERRAIN_MASK, "tex_mask"},
    {PROGRAM_TERRAIN, UNIFORM_TERRAIN_TEX_SHADOW, UNIT_TERRAIN_SHADOW, "tex_shadow"},

    {PROGRAM_SHADOW_VOLUME, UNIFORM_SHADOW_VOLUME_MODELMATRIX, -1, "modelmatrix"},
    {PROGRAM_SHADOW_VOLUME, UNIFORM_SHADOW_VOLUME_MVP, -1, "modelviewprojectionmatrix"},
    {PROGRAM_SHADOW_VOLUME, UNIFORM_SHADOW_VOLUME_LIGHTDIRECTION, -1, "lightdirection"},
    {PROGRAM_SHADOW_VOLUME, UNIFORM_SHADOW_VOLUME_SHADOWLENGTH, -1, "shadowlength"},
    {PROGRAM_SHADOW_VOLUME, UNIFORM_SHADOW_VOLUME_PROJECTIONMATRIX, -1, "projectionmatrix"},
    {PROGRAM_SHADOW_VOLUME, UNIFORM_SHADOW_VOLUME_VIEWMATRIX, -1, "viewmatrix"},

    {PROGRAM_SKY_CUBE, UNIFORM_SKY_CUBE_MVP, -1, "modelviewprojectionmatrix"},
    {PROGRAM_SKY_CUBE, UNIFORM_SKY_CUBE_TEXLOD, -1, "texlod"},
    {PROGRAM_SKY_CUBE, UNIFORM_SKY_CUBE_TEX_COLOR, UNIT_SKY_CUBE_COLOR, "tex_color"},

    {PROGRAM_HDR_COMPOSITE, UNIFORM_HDR_COMPOSITE_TEX_HDRCOLOR, UNIT_HDR_COMPOSITE_COLOR, "tex_hdrcolor"},
    {PROGRAM_HDR_COMPOSITE, UNIFORM_HDR_COMPOSITE_TEX_HDRBLOOM, UNIT_HDR_COMPOSITE_BLOOM, "tex_hdrbloom"},

    {PROGRAM_WATER, UNIFORM_WATER_MVP, -1, "modelviewprojectionmatrix"},
    {PROGRAM_WATER, UNIFORM_WATER_FLAGS, -1, "flags"},
    {PROGRAM_WATER, UNIFORM_WATER_TEX_COLOR, UNIT_WATER_COLOR, "tex_color"},
    {PROGRAM_WATER, UNIFORM_WATER_TEXTUREMATRIX, -1, "texturematrix"},
    {PROGRAM_WATER, UNIFORM_WATER_WATERANGLE, -1, "waterangle"},
};

// Taken from the array itself, so adding a row needs no second edit.
const int uniformSlotCount = (int)(sizeof uniformSlots / sizeof uniformSlots[0]);

// The programs whose scene shaders read screen-space targets at
// gl_FragCoord times ooresolution.
static bool HasOoResolution(int program)
{
    // Keep this list in step with the ooresolution rows of uniformSlots: a program with such a row
    // but not named here would not get its value during set-up.
    return program == PROGRAM_WORLD || program == PROGRAM_WORLD_ARRAY || program == PROGRAM_SIMPLE ||
           program == PROGRAM_OBJECT || program == PROGRAM_ATMOSPHERE || program == PROGRAM_BLUR;
}

// [SECTION] Shader log

// Appends text, cut at the end of the log (a set-up of thirteen 64 KB logs
// could otherwise run past it).
static void AppendShaderLog(const char* text)
{
    // One byte is kept back for the NUL. With a log size of 100 and 97 characters used, the room
    // is 2, so "abc" is stored as "ab". A full log has room 0 and further text is dropped without
    // a message.
    const size_t room = (size_t)(SHADER_LOG_SIZE - 1 - shaderLogLength);
    size_t n = std::strlen(text);
    if (n > room)
        n = room;
    std::memcpy(shaderLog + shaderLogLength, text, n);
    shaderLogLength += (int32_t)n;
    shaderLog[shaderLogLength] = 0;
}

static void ClearShaderLog()
{
    // Resetting the length is enough to drop the text; the NUL keeps the buffer readable as an
    // empty string.
    shaderLogLength = 0;
    shaderLog[0] = 0;
}

// [SECTION] Building one program

static const char* StageName(GLenum kind)
{
    // Used for messages only. Any kind other than vertex or geometry is reported as fragment.
    if (kind == GL_VERTEX_SHADER)
        return "vertex";
    if (kind == GL_GEOMETRY_SHADER)
        return "geometry";
    return "fragment";
}

// Compiles one stage; its log (if any) goes to shaderLog. Returns the shader
// object, or 0 (object freed) when it does not compile.
static uint32_t CompileStage(int index, GLenum kind, const char* source)
{
    const uint32_t shader = glCreateShader(kind);
    // No shader object was made, so there is no log to read and nothing to free.
    if (shader == 0)
        return 0;
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint length = 0;
    // Emptied first so that text from an earlier stage cannot be taken for this one's.
    infoLogBuffer[0] = 0;
    glGetShaderInfoLog(shader, INFO_LOG_SIZE, &length, infoLogBuffer);
    // The log is kept even when the stage compiles, because drivers also report warnings there.
    if (length > 0)
        AppendShaderLog(infoLogBuffer);
    // Starts at 0, so the stage counts as failed unless GL reports success.
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        vl_debug_log("Shader program %d: the %s stage does not compile (see shaderoutput.txt)", index, StageName(kind));
        // The caller gets only 0 and could not free the object later, so it is freed here.
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Frees a set of GL objects in which any name may be 0. That lets it serve both a half-built
// program after a failure and an empty record before its first build. Deleting the program
// detaches its shaders, so they can really go.
static void DeleteProgramObjects(uint32_t program, uint32_t vertex, uint32_t fragment, uint32_t geometry)
{
    if (program)
        glDeleteProgram(program);
    if (vertex)
        glDeleteShader(vertex);
    if (fragment)
        glDeleteShader(fragment);
    if (geometry)
        glDeleteShader(geometry);
}

// Links program and appends its log. Returns 1 when it linked.
static int LinkProgram(int index, uint32_t program)
{
    // The stages are already attached and the skinning outputs already named at this point, since
    // both take effect only when linking. A failed program is not deleted here; BuildShaderProgram
    // does that.
    glLinkProgram(program);
    GLint length = 0;
    infoLogBuffer[0] = 0;
    glGetProgramInfoLog(program, INFO_LOG_SIZE, &length, infoLogBuffer);
    if (length > 0)
        AppendShaderLog(infoLogBuffer);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        vl_debug_log("Shader program %d does not link (see shaderoutput.txt)", index);
        return 0;
    }
    return 1;
}

// Skinning writes its three outputs to a buffer, interleaved in this order
// (32 bytes a vertex); the names must be set before the link that counts.
static const char* const SKINNING_VARYINGS[3] = {"vs_position_out", "vs_texcoord_out", "vs_normal_out"};

// Compiles the given stages, links them and puts the result in the record only when everything
// worked. The return value says whether the record holds a usable program, so it is also 1 when a
// rebuild failed and the older program stayed. Uniform locations are not refreshed here;
// SetupShaderPrograms looks them up after each build.
int BuildShaderProgram(int index, const char* vertexSource, const char* fragmentSource, const char* geometrySource)
{
    if (index < 0 || index >= MAX_SHADER_PROGRAMS)
        return 0;
    ShaderProgram* record = &shaderPrograms[index];
    infoLogBuffer[0] = 0;
    // Without any source this is a pure query: it reports whether the program is built and leaves
    // the record alone.
    if (!vertexSource && !fragmentSource && !geometrySource)
        return record->built;

    uint32_t vertex = 0, fragment = 0, geometry = 0;
    bool failed = false;
    // The stages are compiled independently, so one run logs the errors of all of them and not
    // just the first. A null source is no failure; that stage is left out.
    if (vertexSource && !(vertex = CompileStage(index, GL_VERTEX_SHADER, vertexSource)))
        failed = true;
    if (fragmentSource && !(fragment = CompileStage(index, GL_FRAGMENT_SHADER, fragmentSource)))
        failed = true;
    if (geometrySource && !(geometry = CompileStage(index, GL_GEOMETRY_SHADER, geometrySource)))
        failed = true;
    // After a failed stage no program object is made, and the 0 leads to the clean-up below.
    uint32_t program = failed ? 0 : glCreateProgram();
    if (program) {
        // A stage that was not given has the name 0 and is not attached.
        if (vertex)
            glAttachShader(program, vertex);
        if (fragment)
            glAttachShader(program, fragment);
        if (geometry)
            glAttachShader(program, geometry);
        if (index == PROGRAM_SKINNING)
            glTransformFeedbackVaryings(program, 3, SKINNING_VARYINGS, GL_INTERLEAVED_ATTRIBS);
        if (!LinkProgram(index, program))
            failed = true;
    } else {
        failed = true;
    }
    // Written whether the build worked or not, so each program that gets here ends its part of the
    // log with a separator.
    AppendShaderLog(LOG_SEPARATOR);

    if (failed) {
        // The record keeps the program it had (if any): a failed rebuild never
        // replaces a working program, and a first build that fails leaves the
        // program unbuilt so that its passes skip it.
        DeleteProgramObjects(program, vertex, fragment, geometry);
        return record->built;
    }
    glValidateProgram(program);
    // The old objects go only now that the new program has linked. On a first build the record is
    // zeroed and nothing is deleted.
    DeleteProgramObjects(record->program, record->vertexShader, record->fragmentShader, record->geometryShader);
    record->program = program;
    record->vertexShader = vertex;
    record->fragmentShader = fragment;
    record->geometryShader = geometry;
    record->built = 1;
    return 1;
}

// [SECTION] Set-up of all programs

const char* FindEmbeddedShader(const char* name)
{
    // Names are compared exactly, case included, and the first match wins. The returned text
    // belongs to the embedded table and must not be freed.
    for (int i = 0; i < embeddedShaderCount; i++)
        if (std::strcmp(embeddedShaders[i].name, name) == 0)
            return embeddedShaders[i].source;
    return nullptr;
}

// The stage's text as GL gets it: the version line, the shared functions
// the program asks for, then the stage's own file. Null when a file is
// missing from the build (which the program table test catches).
static const char* ComposeStage(const char* file, int shared, GLenum kind, char* out, size_t outSize)
{
    // A stage the program does not have also gives null, without a message. SetupShaderPrograms
    // therefore checks the table to tell an absent geometry stage from a failed one.
    if (!file)
        return nullptr;
    // Four is the most that can occur: version line, land mask, lighting and the stage's own file,
    // as in the terrain fragment stage. A further shared file needs a larger array.
    const char* parts[4];
    int count = 0;
    parts[count++] = GLSL_VERSION_LINE;
    // Shared texts go ahead of the stage's file because GLSL functions must be declared before
    // they are called. The geometry stage gets neither of them.
    if ((shared & SHARED_LAND_MASK) && kind != GL_GEOMETRY_SHADER)
        parts[count++] = FindEmbeddedShader("landmask.glsl");
    if ((shared & SHARED_LIGHTING) && kind == GL_FRAGMENT_SHADER)
        parts[count++] = FindEmbeddedShader("lighting.glsl");
    parts[count++] = FindEmbeddedShader(file);
    size_t used = 0;
    for (int i = 0; i < count; i++) {
        // A missing part may be a shared text, but the message names the stage file being
        // composed.
        if (!parts[i]) {
            vl_debug_log("Shader source %s is missing from the build", file);
            return nullptr;
        }
        const size_t n = std::strlen(parts[i]);
        // The extra 1 is the final NUL. With 32768 bytes and 20000 used, a part of 12767 still
        // fits and one of 12768 is refused. A stage that is too long is given up as a whole, never
        // cut.
        if (used + n + 1 > outSize) {
            vl_debug_log("Shader source %s is too long", file);
            return nullptr;
        }
        std::memcpy(out + used, parts[i], n);
        used += n;
    }
    out[used] = 0;
    return out;
}

// Room for the longest composed stage (the lit fragment stages with the
// shared functions are about 6 KB).
static char stageText[3][32768];

// Sets the values that need no update per frame. The glUniform calls act on the program in use, so
// the caller must have made this one current and filled its locations.
static void SetConstantUniforms(int index)
{
    const ShaderProgram* record = &shaderPrograms[index];
    // Gives every sampler of the program its texture unit. A location of -1, for a sampler the
    // linker removed, is ignored by GL.
    for (int i = 0; i < uniformSlotCount; i++)
        if (uniformSlots[i].program == index && uniformSlots[i].unit >= 0)
            glUniform1i(record->uniformLocations[uniformSlots[i].slot], uniformSlots[i].unit);
    if (HasOoResolution(index)) {
        // The shader multiplies by this to turn pixels into 0..1: at a width of 1920, pixel 960
        // gives 0.5. A size that is not yet known counts as 1, which avoids dividing by zero.
        const float oo[2] = {1.0f / (float)(renderWidth > 0 ? renderWidth : 1),
                             1.0f / (float)(renderHeight > 0 ? renderHeight : 1)};
        // Looked up by name because each program has its own slot number for it.
        glUniform2fv(ShaderUniformByName(index, "ooresolution"), 1, oo);
    }
    if (index == PROGRAM_ATMOSPHERE) {
        glUniform4fv(record->uniformLocations[UNIFORM_ATMOSPHERE_ATMOCONSTANT], 1, atmosphereConstants);
        glUniform3fv(record->uniformLocations[UNIFORM_ATMOSPHERE_ATMOWAVELENGTH], 1, atmosphereWavelength);
        glUniform1i(record->uniformLocations[UNIFORM_ATMOSPHERE_NUMOFSAMPLES], 4);
    }
}

// Composes, builds and prepares each program in table order, then writes the collected log. A
// program that cannot be composed or built is skipped and the rest go on, so one bad shader does
// not stop the others. Needs a current GL context.
void SetupShaderPrograms()
{
    if (glFunctions.p_glCreateShader == nullptr)
        return;  // no GL context
    ClearShaderLog();
    for (int index = 0; index < SHADER_PROGRAM_COUNT; index++) {
        const ProgramSources* s = &PROGRAM_SOURCES[index];
        // Each stage has its own buffer, since all three texts must still be intact when
        // BuildShaderProgram reads them.
        const char* vs = ComposeStage(s->vertex, s->shared, GL_VERTEX_SHADER, stageText[0], sizeof stageText[0]);
        const char* fs = ComposeStage(s->fragment, s->shared, GL_FRAGMENT_SHADER, stageText[1], sizeof stageText[1]);
        const char* gs = ComposeStage(s->geometry, s->shared, GL_GEOMETRY_SHADER, stageText[2], sizeof stageText[2]);
        // A null geometry text is an error only when the row names a geometry file.
        if (!vs || !fs || (s->geometry && !gs)) {
            // BuildShaderProgram is not reached on this path, so its separator is added here and
            // the log keeps one part per program, as long as it has room.
            AppendShaderLog(LOG_SEPARATOR);
            continue;
        }
        if (!BuildShaderProgram(index, vs, fs, gs))
            continue;
        ShaderProgram* record = &shaderPrograms[index];
        // Slots without a table row must hold -1, which GL ignores; 0 is a valid location and
        // would write to some other uniform.
        for (int slot = 0; slot < MAX_PROGRAM_UNIFORMS; slot++)
            record->uniformLocations[slot] = -1;
        // Locations belong to one linked program, so they are asked for again after each build. GL
        // returns -1 for a name that is not active in it.
        for (int i = 0; i < uniformSlotCount; i++)
            if (uniformSlots[i].program == index)
                record->uniformLocations[uniformSlots[i].slot] =
                    glGetUniformLocation(record->program, uniformSlots[i].name);
        glUseProgram(record->program);
        SetConstantUniforms(index);
        // Set-up leaves no program in use, so later drawing has to choose its own through
        // UseShaderProgram.
        glUseProgram(0);
    }
    // Written after the loop, so the file covers all programs. The length leaves out the NUL.
    ZDSaveFile(SHADER_OUTPUT_PATH, shaderLog, (size_t)shaderLogLength, SAVE_MODE_SHARED);
}

// [SECTION] Lookups

int32_t ShaderUniform(int program, int slot)
{
    // Bad indices and unbuilt programs give -1, which the glUniform calls ignore, so callers can
    // pass the result on without a test.
    if (program < 0 || program >= MAX_SHADER_PROGRAMS || slot < 0 || slot >= MAX_PROGRAM_UNIFORMS)
        return -1;
    const ShaderProgram* record = &shaderPrograms[program];
    return record->built ? record->uniformLocations[slot] : -1;
}

// Scans the table by program and name, then goes through ShaderUniform for its built check. The
// terrain program has no ooresolution row, so that pair gives -1. It compares strings, so the slot
// lookup is the cheaper one for frequent use.
int32_t ShaderUniformByName(int program, const char* name)
{
    for (int i = 0; i < uniformSlotCount; i++)
        if (uniformSlots[i].program == program && std::strcmp(uniformSlots[i].name, name) == 0)
            return ShaderUniform(program, uniformSlots[i].slot);
    return -1;
}

int UseShaderProgram(int program)
{
    // On 0 the program in use before stays current, so the caller must skip its draw or it would
    // run with the wrong shaders.
    if (program < 0 || program >= MAX_SHADER_PROGRAMS || !shaderPrograms[program].built)
        return 0;
    glUseProgram(shaderPrograms[program].program);
    return 1;
}

// Puts the table back to its start-up state without any GL call: the program and shader names are
// forgotten, not deleted.
void ResetShaderPrograms()
{
    std::memset(shaderPrograms, 0, sizeof shaderPrograms);
    // The memset leaves the locations at 0, which GL takes as a real location, so they are set to
    // -1 one by one.
    for (int p = 0; p < MAX_SHADER_PROGRAMS; p++)
        for (int slot = 0; slot < MAX_PROGRAM_UNIFORMS; slot++)
            shaderPrograms[p].uniformLocations[slot] = -1;
    ClearShaderLog();
}
