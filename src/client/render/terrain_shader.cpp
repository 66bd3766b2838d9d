// The terrain program's GLSL and its set-up.
#include "render/terrain_shader.h"

#include "draw/gl.h"
#include "foundation/debug_console.h"

// Holds the GLSL of the one-pass terrain program and turns it into a linked GL program.
// BuildTerrainProgram passes the two sources to LinkTerrainStages, which compiles each through
// CompileStage, then records the uniform locations and sampler units in terrainProgram.
// LinkTerrainStages also serves other terrain programs, with sources of their own. On failure
// these functions log the cause and return 0.
TerrainProgram terrainProgram;

// Vertices must already be in world units, because the fragment stage works out the land square,
// map coordinates and haze from worldposition, not from the matrix. For example, x = 10 lies in
// land square floor((10 + 4096) / 4) = 1026, so mask texel 256 and X % 4 = 2.
const char* const TERRAIN_VERTEX_SOURCE =
    "#version 330 core\n"
    "uniform mat4 modelviewprojectionmatrix;\n"
    "\n"
    "layout(location=0) in vec3 vertexposition;\n"
    "layout(location=1) in vec3 vertexnormal;\n"
    "\n"
    "out vec3 worldposition;\n"
    "out vec3 worldnormal;\n"
    "\n"
    "void main()\n"
    "  {\n"
    "  worldposition=vertexposition;\n"
    "  worldnormal=vertexnormal;\n"
    "  gl_Position=modelviewprojectionmatrix*vec4(vertexposition,1.0);\n"
    "  }";

// The normal and colour maps span the terrain once (one texel per 8 units
// from world -4096), with t running from the +z edge; the detail texture
// repeats every 32 units. Land square (X, Z) = floor((world + 4096) / 4) is
// bit 4 (Z % 4) + X % 4 of mask texel (X / 4, Z / 4).
const char* const TERRAIN_FRAGMENT_SOURCE =
    "#version 330 core\n"
    "uniform vec3 lightdirection;\n"
    "uniform vec3 lightambient;\n"
    "uniform vec3 lightdiffuse;\n"
    "uniform vec3 viewposition;\n"
    "uniform int land_usemask;\n"
    "uniform sampler2D tex_normal;\n"
    "uniform sampler2D tex_detail;\n"
    "uniform sampler2D tex_color;\n"
    "uniform usampler2D tex_mask;\n"
    "uniform sampler2D tex_shadow;\n"
    "\n"
    "in vec3 worldposition;\n"
    "in vec3 worldnormal;\n"
    "\n"
    "out vec4 fragcolor;\n"
    "\n"
    "void main()\n"
    "  {\n"
    "  if(land_usemask==1)\n"
    "    {\n"
    "    ivec2 square=ivec2(floor((worldposition.xz+4096.0)*0.25));\n"
    "    if(square.x<0||square.y<0||square.x>4095||square.y>4095)\n"
    "      discard;\n"
    "    uint word=texelFetch(tex_mask,square>>2,0).r;\n"
    "    int bit=4*(square.y&3)+(square.x&3);\n"
    "    if(((word>>uint(bit))&1u)==0u)\n"
    "      discard;\n"
    "    }\n"
    "  vec2 mapcoord=vec2((worldposition.x/8.0+512.0)/2048.0,1.0-(worldposition.z/8.0+512.0)/2048.0);\n"
    "  vec2 detailcoord=vec2(worldposition.x/32.0,1.0-worldposition.z/32.0);\n"
    "  vec3 mapnormal=texture(tex_normal,mapcoord).xyz;\n"
    "  vec3 normal=dot(mapnormal,mapnormal)>0.0?normalize(mapnormal-0.5):normalize(worldnormal);\n"
    "  vec4 detail=texture(tex_detail,detailcoord);\n"
    "  vec3 base=texture(tex_color,mapcoord).rgb;\n"
    "  base*=mix(vec3(1.0),detail.rgb*1.25,detail.a);\n"
    "  float shadow=texelFetch(tex_shadow,ivec2(gl_FragCoord.xy)%max(textureSize(tex_shadow,0),ivec2(1)),0).r;\n"
    "  float lit=max(dot(normal,lightdirection),0.0)*shadow;\n"
    "  vec3 colour=base*(lightambient+lightdiffuse*lit);\n"
    "  float haze=clamp(length(worldposition-viewposition)/12000.0,0.0,1.0);\n"
    "  fragcolor=vec4(mix(colour,vec3(0.55,0.62,0.7),haze*haze),1.0);\n"
    "  }";

// Returns a shader the caller must delete, or 0 with nothing left to free.
static uint32_t CompileStage(uint32_t kind, const char* source, const char* what)
{
    const uint32_t shader = glCreateShader(kind);
    // Without a length array GL reads up to the closing zero, so source must be terminated.
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // Zeroed so that the message prints as an empty string if the driver writes no log.
        char log[1024] = {0};
        glGetShaderInfoLog(shader, sizeof(log) - 1, nullptr, log);
        vl_debug_log("%s: %s shader does not compile: %s", what, kind == GL_VERTEX_SHADER ? "vertex" : "fragment",
                     log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Compiles both stages before testing either, so one run logs the errors of both. The caller owns
// the program returned.
uint32_t LinkTerrainStages(const char* vertexSource, const char* fragmentSource, const char* what)
{
    const uint32_t vertex = CompileStage(GL_VERTEX_SHADER, vertexSource, what);
    const uint32_t fragment = CompileStage(GL_FRAGMENT_SHADER, fragmentSource, what);
    if (!vertex || !fragment) {
        if (vertex)
            glDeleteShader(vertex);
        if (fragment)
            glDeleteShader(fragment);
        return 0;
    }
    const uint32_t program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // Deleting an attached shader only marks it; it goes when the program is deleted, so the
    // program alone needs tracking from here.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {0};
        glGetProgramInfoLog(program, sizeof(log) - 1, nullptr, log);
        vl_debug_log("%s: does not link: %s", what, log);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

int BuildTerrainProgram()
{
    // terrainProgram is written only after a successful link, so a failed build leaves its former
    // contents alone.
    const uint32_t program = LinkTerrainStages(TERRAIN_VERTEX_SOURCE, TERRAIN_FRAGMENT_SOURCE, "terrain program");
    if (!program)
        return 0;
    terrainProgram.program = program;
    // A uniform the linker dropped gives -1, and GL ignores values set at that location.
    terrainProgram.lightDirection = glGetUniformLocation(program, "lightdirection");
    terrainProgram.lightAmbient = glGetUniformLocation(program, "lightambient");
    terrainProgram.lightDiffuse = glGetUniformLocation(program, "lightdiffuse");
    terrainProgram.viewPosition = glGetUniformLocation(program, "viewposition");
    terrainProgram.modelViewProjection = glGetUniformLocation(program, "modelviewprojectionmatrix");
    terrainProgram.landUseMask = glGetUniformLocation(program, "land_usemask");
    // The sampler values can only be set on the current program, so the caller's program is saved
    // and put back.
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    glUseProgram(program);
    // Samplers all start at unit 0, but tex_mask is an unsigned sampler and the others are float;
    // GL refuses to draw with both types on one unit. The values stay with the program, so setting
    // them once is enough.
    glUniform1i(glGetUniformLocation(program, "tex_normal"), TERRAIN_UNIT_NORMAL);
    glUniform1i(glGetUniformLocation(program, "tex_detail"), TERRAIN_UNIT_DETAIL);
    glUniform1i(glGetUniformLocation(program, "tex_color"), TERRAIN_UNIT_COLOR);
    glUniform1i(glGetUniformLocation(program, "tex_mask"), TERRAIN_UNIT_MASK);
    glUniform1i(glGetUniformLocation(program, "tex_shadow"), TERRAIN_UNIT_SHADOW);
    glUseProgram((GLuint)current);
    return 1;
}

void ResetTerrainProgram()
{
    // With program back at 0, BuildTerrainProgram must run before it is used again.
    terrainProgram = TerrainProgram{};
}
