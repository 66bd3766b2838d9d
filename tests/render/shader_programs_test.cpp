// The shader program table on a real GL 3.3 core context: all thirteen
// programs compile and link, every uniform of the slot table resolves, the
// fixed values are set, the log reaches "shaderoutput.txt", a broken source
// is reported and never marked built, and a few programs are drawn with and
// read back (distance encoding, the composite's full-screen triangle,
// skinning through transform feedback).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "draw/gl.h"
#include "draw/view.h"
#include "render/render_reset.h"
#include "render/shader_programs.h"
#include "render/gl_state_restore.h"
#include "support/gl_context.h"
#include "support/temp_dir.h"

namespace {

// Runs the body with a temporary folder as the working folder, so that the
// shader log lands there.
class InTempFolder {
public:
    InTempFolder()
    {
        char* here = getcwd(nullptr, 0);
        previous = here ? here : ".";
        free(here);
        EXPECT_EQ(chdir(folder.path().c_str()), 0);
    }
    ~InTempFolder() { EXPECT_EQ(chdir(previous.c_str()), 0); }
    const TempDir& dir() const { return folder; }

private:
    TempDir folder;
    std::string previous;
};

class ShaderProgramTest : public GLTestBase {
protected:
    void SetUp() override
    {
        GLTestBase::SetUp();
        ResetShaderPrograms();
        renderWidth = 1024;
        renderHeight = 576;
    }
    void TearDown() override
    {
        RestoreDefaultGLState();
        glUseProgram(0);
        ResetRenderState();
        renderWidth = renderHeight = 0;
    }
};

// Uniforms that the computations of their program do not read: GL reports
// them inactive (-1). Each must still be declared in the program's source
// under that name, so that a pass setting it is harmless.
struct Unread {
    int program;
    const char* name;
    const char* file;
};
const Unread UNREAD[] = {
    {PROGRAM_WORLD, "flags", nullptr},  // not declared at all
    {PROGRAM_WORLD, "lightambient", "world.frag"},
    {PROGRAM_WORLD_ARRAY, "flags", "world_array.frag"},
    {PROGRAM_SIMPLE, "ooresolution", "simple.frag"},
    {PROGRAM_SIMPLE, "lightdirection", "simple.vert"},
    {PROGRAM_SIMPLE, "lightdiffuse", "simple.frag"},
    {PROGRAM_SIMPLE, "tex_color", "simple.frag"},
    {PROGRAM_OBJECT, "viewdirection", nullptr},
    {PROGRAM_ATMOSPHERE, "flags", nullptr},
    {PROGRAM_SHADOW_VOLUME, "modelmatrix", "shadow_volume.geom"},
    {PROGRAM_SHADOW_VOLUME, "projectionmatrix", "shadow_volume.geom"},
    {PROGRAM_SHADOW_VOLUME, "viewmatrix", "shadow_volume.geom"},
    {PROGRAM_HDR_COMPOSITE, "tex_hdrbloom", "hdr_composite.frag"},
    {PROGRAM_WATER, "flags", "water.frag"},
};

const Unread* FindUnread(int program, const char* name)
{
    for (const Unread& u : UNREAD)
        if (u.program == program && std::strcmp(u.name, name) == 0)
            return &u;
    return nullptr;
}

TEST_F(ShaderProgramTest, AllThirteenBuildAndEveryReadUniformResolves)
{
    InTempFolder temp;
    SetupShaderPrograms();
    for (int p = 0; p < SHADER_PROGRAM_COUNT; p++) {
        const ShaderProgram& r = shaderPrograms[p];
        EXPECT_EQ(r.built, 1) << "program " << p << "\n" << shaderLog;
        EXPECT_NE(r.program, 0u) << p;
        GLint linked = 0;
        glGetProgramiv(r.program, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE) << p;
        // Only the shadow volumes have a geometry stage.
        EXPECT_EQ(r.geometryShader != 0, p == PROGRAM_SHADOW_VOLUME) << p;
    }
    for (int p = SHADER_PROGRAM_COUNT; p < MAX_SHADER_PROGRAMS; p++)
        EXPECT_EQ(shaderPrograms[p].built, 0) << p;

    int perProgram[SHADER_PROGRAM_COUNT] = {};
    for (int i = 0; i < uniformSlotCount; i++) {
        const UniformSlot& u = uniformSlots[i];
        ASSERT_LT(u.slot, MAX_PROGRAM_UNIFORMS);
        perProgram[u.program]++;
        const int32_t location = ShaderUniform(u.program, u.slot);
        EXPECT_EQ(location, glGetUniformLocation(shaderPrograms[u.program].program, u.name));
        const Unread* unread = FindUnread(u.program, u.name);
        if (!unread) {
            EXPECT_GE(location, 0) << "program " << u.program << " uniform " << u.name;
            continue;
        }
        EXPECT_EQ(location, -1) << "program " << u.program << " uniform " << u.name << " is read after all";
        if (unread->file) {
            const char* source = FindEmbeddedShader(unread->file);
            ASSERT_NE(source, nullptr) << unread->file;
            EXPECT_NE(std::strstr(source, (std::string(" ") + u.name + ";").c_str()), nullptr)
                << u.name << " is not declared in " << unread->file;
        }
    }
    // The slot table's size per program.
    const int expected[SHADER_PROGRAM_COUNT] = {17, 15, 8, 13, 3, 4, 9, 6, 11, 6, 3, 2, 5};
    for (int p = 0; p < SHADER_PROGRAM_COUNT; p++)
        EXPECT_EQ(perProgram[p], expected[p]) << p;
}

TEST_F(ShaderProgramTest, SamplerUnitsAndFixedValuesFollowTheRenderSize)
{
    InTempFolder temp;
    renderWidth = 1600;
    renderHeight = 900;
    SetupShaderPrograms();
    renderWidth = 1280;
    renderHeight = 720;
    SetupShaderPrograms();
    for (int i = 0; i < uniformSlotCount; i++) {
        const UniformSlot& u = uniformSlots[i];
        const GLuint program = shaderPrograms[u.program].program;
        const int32_t location = ShaderUniform(u.program, u.slot);
        if (u.unit >= 0 && location >= 0) {
            GLint unit = -1;
            glGetUniformiv(program, location, &unit);
            EXPECT_EQ(unit, u.unit) << u.program << " " << u.name;
        }
        if (std::strcmp(u.name, "ooresolution") == 0 && location >= 0) {
            float oo[2] = {0, 0};
            glGetUniformfv(program, location, oo);
            EXPECT_FLOAT_EQ(oo[0], 1.0f / 1280) << u.program;
            EXPECT_FLOAT_EQ(oo[1], 1.0f / 720) << u.program;
        }
    }
    const GLuint atmosphere = shaderPrograms[PROGRAM_ATMOSPHERE].program;
    GLint samples = 0;
    glGetUniformiv(atmosphere, ShaderUniform(PROGRAM_ATMOSPHERE, UNIFORM_ATMOSPHERE_NUMOFSAMPLES), &samples);
    EXPECT_EQ(samples, 4);
    float constants[4] = {};
    glGetUniformfv(atmosphere, ShaderUniform(PROGRAM_ATMOSPHERE, UNIFORM_ATMOSPHERE_ATMOCONSTANT), constants);
    EXPECT_FLOAT_EQ(constants[1], 0.0001f);
    EXPECT_FLOAT_EQ(constants[3], 637.1f);
    // The scattering divides by the strength, the thickness and each channel.
    EXPECT_GT(constants[0], 0.0f);
    EXPECT_GT(constants[2], 0.0f);
    float wavelength[3] = {};
    glGetUniformfv(atmosphere, ShaderUniform(PROGRAM_ATMOSPHERE, UNIFORM_ATMOSPHERE_ATMOWAVELENGTH), wavelength);
    for (float w : wavelength)
        EXPECT_GT(w, 0.0f);
}

TEST_F(ShaderProgramTest, SkinningCapturesThreeInterleavedOutputs)
{
    InTempFolder temp;
    SetupShaderPrograms();
    const GLuint program = shaderPrograms[PROGRAM_SKINNING].program;
    GLint count = 0, mode = 0, stride = 0;
    glGetProgramiv(program, GL_TRANSFORM_FEEDBACK_VARYINGS, &count);
    glGetProgramiv(program, GL_TRANSFORM_FEEDBACK_BUFFER_MODE, &mode);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(mode, GL_INTERLEAVED_ATTRIBS);
    const char* names[3] = {"vs_position_out", "vs_texcoord_out", "vs_normal_out"};
    for (int i = 0; i < count && i < 3; i++) {
        char name[64] = {};
        GLsizei size = 0;
        GLenum type = 0;
        glGetTransformFeedbackVarying(program, (GLuint)i, sizeof name, nullptr, &size, &type, name);
        EXPECT_STREQ(name, names[i]);
        stride += (type == GL_FLOAT_VEC2 ? 8 : 12);
    }
    EXPECT_EQ(stride, 32);
}

TEST_F(ShaderProgramTest, LogHoldsASeparatorPerProgramAndIsSavedEachSetUp)
{
    InTempFolder temp;
    SetupShaderPrograms();
    const std::string saved = ReadWholeFile(temp.dir().file("shaderoutput.txt"));
    EXPECT_EQ(saved, std::string(shaderLog, (size_t)shaderLogLength));
    int separators = 0;
    for (size_t at = saved.find("\r\n\r\n"); at != std::string::npos; at = saved.find("\r\n\r\n", at + 4))
        separators++;
    EXPECT_GE(separators, SHADER_PROGRAM_COUNT);
    // A second set-up reuses nothing stale: every program is built again
    // and the file is written again with the same text.
    uint32_t before[SHADER_PROGRAM_COUNT];
    for (int p = 0; p < SHADER_PROGRAM_COUNT; p++)
        before[p] = shaderPrograms[p].program;
    SetupShaderPrograms();
    EXPECT_EQ(ReadWholeFile(temp.dir().file("shaderoutput.txt")), saved);
    for (int p = 0; p < SHADER_PROGRAM_COUNT; p++) {
        EXPECT_EQ(shaderPrograms[p].built, 1);
        // The previous program object was freed when the new one replaced it.
        if (shaderPrograms[p].program != before[p]) {
            EXPECT_EQ(glIsProgram(before[p]), GL_FALSE) << p;
        }
    }
}

const char* const GOOD_VERTEX = "#version 330 core\nvoid main(){gl_Position=vec4(0.0,0.0,0.0,1.0);}\n";
const char* const GOOD_FRAGMENT = "#version 330 core\nout vec4 c;\nvoid main(){c=vec4(1.0);}\n";
const char* const BROKEN_FRAGMENT = "#version 330 core\nout vec4 c;\nvoid main(){c=undeclaredthing;}\n";

TEST_F(ShaderProgramTest, ABrokenSourceIsLoggedAndNeverMarkedBuilt)
{
    const int index = 20;  // a record the set-up never uses
    // No sources: nothing happens, the stored word comes back.
    EXPECT_EQ(BuildShaderProgram(index, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(shaderLogLength, 0);

    EXPECT_EQ(BuildShaderProgram(index, GOOD_VERTEX, BROKEN_FRAGMENT, nullptr), 0);
    EXPECT_EQ(shaderPrograms[index].built, 0);
    EXPECT_EQ(shaderPrograms[index].program, 0u);
    EXPECT_EQ(UseShaderProgram(index), 0);
    EXPECT_NE(std::strstr(shaderLog, "undeclaredthing"), nullptr) << shaderLog;
    EXPECT_NE(std::strstr(shaderLog, "\r\n\r\n"), nullptr);

    // A good build, then a broken rebuild: the working program stays.
    ASSERT_EQ(BuildShaderProgram(index, GOOD_VERTEX, GOOD_FRAGMENT, nullptr), 1);
    const uint32_t working = shaderPrograms[index].program;
    EXPECT_EQ(BuildShaderProgram(index, GOOD_VERTEX, BROKEN_FRAGMENT, nullptr), 1);
    EXPECT_EQ(shaderPrograms[index].program, working);
    EXPECT_EQ(BuildShaderProgram(index, nullptr, nullptr, nullptr), 1);
    // A fragment stage alone is built from the stage it has.
    EXPECT_EQ(BuildShaderProgram(21, nullptr, GOOD_FRAGMENT, nullptr), 1);
}

TEST_F(ShaderProgramTest, TheLogIsCutAtItsEndNotOverrun)
{
    // A log far longer than the buffer: the build appends what fits. Few
    // errors with long names: the compiler's time grows with the square of
    // the error count, which a sanitized run feels.
    const std::string longName(400, 'q');
    std::string source = "#version 330 core\nout vec4 c;\nvoid main(){\n";
    for (int i = 0; i < 400; i++)
        source += "c=undeclared" + longName + std::to_string(i) + ";\n";
    source += "}\n";
    for (int k = 0; k < 8 && shaderLogLength < SHADER_LOG_SIZE - 1; k++)
        BuildShaderProgram(22, GOOD_VERTEX, source.c_str(), nullptr);
    EXPECT_EQ(shaderLogLength, SHADER_LOG_SIZE - 1);
    EXPECT_EQ((int)std::strlen(shaderLog), shaderLogLength);
}

// Draws a triangle over the whole test framebuffer with the bound program.
void DrawFullScreenTriangle(GLint positionAttribute)
{
    const float corners[9] = {-1, -1, 0, 3, -1, 0, -1, 3, 0};
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray((GLuint)positionAttribute);
    glVertexAttribPointer((GLuint)positionAttribute, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDisableVertexAttribArray((GLuint)positionAttribute);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &buffer);
}

const float IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

TEST_F(ShaderProgramTest, DistancePrePassEncodesThreeDigits)
{
    InTempFolder temp;
    SetupShaderPrograms();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    ASSERT_TRUE(UseShaderProgram(PROGRAM_LANDSCAPE_MASK));
    // The model-view puts every vertex at the same eye offset, so every
    // fragment has exactly that distance.
    struct { float distance; int r, g, b; } cases[] = {
        {300.5f, 1, 44, 128},
        {0.25f, 0, 0, 64},
        {65535.0f, 255, 255, 0},
        {1000.0f, 3, 232, 0},
    };
    for (const auto& c : cases) {
        const float modelView[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, c.distance, 1};
        glUniformMatrix4fv(ShaderUniform(PROGRAM_LANDSCAPE_MASK, UNIFORM_LANDSCAPE_MASK_MVP), 1, GL_FALSE, IDENTITY);
        glUniformMatrix4fv(ShaderUniform(PROGRAM_LANDSCAPE_MASK, UNIFORM_LANDSCAPE_MASK_MODELVIEW), 1, GL_FALSE, modelView);
        glUniform1i(ShaderUniform(PROGRAM_LANDSCAPE_MASK, UNIFORM_LANDSCAPE_MASK_LAND_USEMASK), 0);
        ClearTestFramebuffer(0, 0, 0, 0);
        DrawFullScreenTriangle(0);
        const TestPixel p = ReadTestPixel(512, 288);
        EXPECT_EQ(p.r, c.r) << c.distance;
        EXPECT_EQ(p.g, c.g) << c.distance;
        EXPECT_EQ(p.b, c.b) << c.distance;
        EXPECT_EQ(p.a, 255) << c.distance;
    }
    glUseProgram(0);
}

TEST_F(ShaderProgramTest, CompositeCoversTheTargetWithThreeVertices)
{
    InTempFolder temp;
    SetupShaderPrograms();
    // A 2 x 2 source: the composite copies it, stretched, with alpha 1.
    const uint8_t texels[16] = {255, 0, 0, 10, 0, 255, 0, 10, 0, 0, 255, 10, 255, 255, 255, 10};
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    ClearTestFramebuffer(0, 0, 0, 0);
    ASSERT_TRUE(UseShaderProgram(PROGRAM_HDR_COMPOSITE));
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glUseProgram(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &texture);
    // Rows count from the top: the texture's first row is the bottom half.
    EXPECT_EQ(CountTestPixels(0, 288, 512, 576, {255, 0, 0, 255}, 0), 512 * 288);
    EXPECT_EQ(CountTestPixels(512, 288, 1024, 576, {0, 255, 0, 255}, 0), 512 * 288);
    EXPECT_EQ(CountTestPixels(0, 0, 512, 288, {0, 0, 255, 255}, 0), 512 * 288);
    EXPECT_EQ(CountTestPixels(512, 0, 1024, 288, {255, 255, 255, 255}, 0), 512 * 288);
}

// CPU reference of the skinning: each weighted bone moves the rest position
// relative to its origin by its rotation (columns weighted by x, y, z) and
// places it at the bone's position.
TEST_F(ShaderProgramTest, SkinningMatchesACpuReference)
{
    InTempFolder temp;
    SetupShaderPrograms();
    ASSERT_TRUE(UseShaderProgram(PROGRAM_SKINNING));
    float origins[MAX_BONES * 3] = {}, positions[MAX_BONES * 3] = {}, rotations[MAX_BONES * 9] = {};
    for (int b = 0; b < MAX_BONES; b++) {
        origins[3 * b + 0] = 0.5f * b;
        origins[3 * b + 1] = 1.0f;
        positions[3 * b + 2] = -2.0f * b;
        // A quarter turn about y for odd bones, the identity for even ones
        // (column-major: column k is the image of axis k).
        float* m = &rotations[9 * b];
        if (b % 2) {
            m[0] = 0; m[1] = 0; m[2] = -1;
            m[3] = 0; m[4] = 1; m[5] = 0;
            m[6] = 1; m[7] = 0; m[8] = 0;
        } else {
            m[0] = 1; m[4] = 1; m[8] = 1;
        }
    }
    glUniform3fv(ShaderUniform(PROGRAM_SKINNING, UNIFORM_SKINNING_BONEORGPOSITION), MAX_BONES, origins);
    glUniform3fv(ShaderUniform(PROGRAM_SKINNING, UNIFORM_SKINNING_BONEPOSITION), MAX_BONES, positions);
    glUniformMatrix3fv(ShaderUniform(PROGRAM_SKINNING, UNIFORM_SKINNING_BONEORIENTATION), MAX_BONES, GL_FALSE, rotations);

    struct Vertex {
        float position[3], texcoord[2], normal[3], offset[4];
        int32_t bones[4];
        float weights[4];
    };
    // The last vertex names bone 99 (a bad file): it must read a bone of the
    // table, never past it.
    const Vertex vertices[3] = {
        {{1, 2, 3}, {0.25f, 0.5f}, {0, 0, 1}, {}, {0, 1, 2, 3}, {0.5f, 0.5f, 0, 0}},
        {{-1, 0, 2}, {1, 0}, {1, 0, 0}, {}, {3, 0, 0, 0}, {1, 0, 0, 0}},
        {{0, 1, 0}, {0, 1}, {0, 1, 0}, {}, {99, 2, 0, 0}, {0.25f, 0.75f, 0, 0}},
    };
    GLuint buffers[2];
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, sizeof vertices, vertices, GL_STATIC_DRAW);
    const GLsizei stride = sizeof(Vertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(Vertex, position));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(Vertex, texcoord));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(Vertex, normal));
    glEnableVertexAttribArray(4);
    glVertexAttribIPointer(4, 4, GL_INT, stride, (void*)offsetof(Vertex, bones));
    glEnableVertexAttribArray(5);
    glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(Vertex, weights));
    glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, buffers[1]);
    glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER, 3 * 32, nullptr, GL_STATIC_READ);
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, buffers[1]);
    glEnable(GL_RASTERIZER_DISCARD);
    glBeginTransformFeedback(GL_POINTS);
    glDrawArrays(GL_POINTS, 0, 3);
    glEndTransformFeedback();
    glDisable(GL_RASTERIZER_DISCARD);
    float out[24] = {};
    glGetBufferSubData(GL_TRANSFORM_FEEDBACK_BUFFER, 0, sizeof out, out);
    for (int a : {0, 1, 2, 4, 5})
        glDisableVertexAttribArray((GLuint)a);
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
    glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(2, buffers);
    glUseProgram(0);

    for (int v = 0; v < 3; v++) {
        float p[3] = {}, n[3] = {};
        for (int k = 0; k < 4; k++) {
            const float w = vertices[v].weights[k];
            if (w <= 0)
                continue;
            int b = vertices[v].bones[k];
            b = b < 0 ? 0 : (b > MAX_BONES - 1 ? MAX_BONES - 1 : b);
            const float* m = &rotations[9 * b];
            float d[3];
            for (int i = 0; i < 3; i++)
                d[i] = vertices[v].position[i] - origins[3 * b + i];
            for (int i = 0; i < 3; i++) {
                p[i] += (m[i] * d[0] + m[3 + i] * d[1] + m[6 + i] * d[2] + positions[3 * b + i]) * w;
                n[i] += (m[i] * vertices[v].normal[0] + m[3 + i] * vertices[v].normal[1] + m[6 + i] * vertices[v].normal[2]) * w;
            }
        }
        const float* got = &out[8 * v];
        for (int i = 0; i < 3; i++) {
            EXPECT_NEAR(got[i], p[i], 1e-5f) << "vertex " << v << " position " << i;
            EXPECT_NEAR(got[5 + i], n[i], 1e-5f) << "vertex " << v << " normal " << i;
        }
        EXPECT_FLOAT_EQ(got[3], vertices[v].texcoord[0]);
        EXPECT_FLOAT_EQ(got[4], vertices[v].texcoord[1]);
    }
}

}  // namespace

namespace {

// A 1 x 1 texture of one colour on the active unit (returns the name).
GLuint OneTexel(GLenum unit, const uint8_t rgba[4])
{
    GLuint t = 0;
    glGenTextures(1, &t);
    glActiveTexture(unit);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return t;
}

// Placed models lit the simple way (flags 16) on a face turned away from
// the light get only the ambient term a x 0.75 x lightambient x 0.75; turned
// to the light they add a x lightdiffuse x shadow.
TEST_F(ShaderProgramTest, ObjectSimpleLightOnBackAndFrontFaces)
{
    InTempFolder temp;
    SetupShaderPrograms();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    const uint8_t grey[4] = {200, 100, 50, 255}, white[4] = {255, 255, 255, 255};
    const GLuint colour = OneTexel(GL_TEXTURE0 + UNIT_OBJECT_COLOR, grey);
    const GLuint shadow = OneTexel(GL_TEXTURE0 + UNIT_OBJECT_SHADOWMAP, white);
    glActiveTexture(GL_TEXTURE0);
    ASSERT_TRUE(UseShaderProgram(PROGRAM_OBJECT));
    const float identity3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    glUniformMatrix4fv(ShaderUniform(PROGRAM_OBJECT, UNIFORM_OBJECT_MVP), 1, GL_FALSE, IDENTITY);
    glUniformMatrix3fv(ShaderUniform(PROGRAM_OBJECT, UNIFORM_OBJECT_OBJORIENTATION), 1, GL_FALSE, identity3);
    glUniform3f(ShaderUniform(PROGRAM_OBJECT, UNIFORM_OBJECT_OBJPOSITION), 0, 0, 0);
    glUniform3f(ShaderUniform(PROGRAM_OBJECT, UNIFORM_OBJECT_VIEWPOSITION), 0, 0, 10);
    glUniform3f(ShaderUniform(PROGRAM_OBJECT, UNIFORM_OBJECT_LIGHTAMBIENT), 0.8f, 0.6f, 0.4f);
    glUniform3f(ShaderUniform(PROGRAM_OBJECT, UNIFORM_OBJECT_LIGHTDIFFUSE), 0.5f, 0.5f, 0.5f);
    glUniform1i(ShaderUniform(PROGRAM_OBJECT, UNIFORM_OBJECT_FLAGS), 16);
    glVertexAttrib2f(1, 0.5f, 0.5f);
    glVertexAttrib3f(2, 0, 0, 1);  // the normal
    glVertexAttrib4f(3, 0, 0, 0, 0);
    const float ambient[3] = {0.8f, 0.6f, 0.4f};
    struct { float lightZ; float diffuse; } cases[] = {{-1.0f, 0.0f}, {1.0f, 0.5f}};
    for (const auto& c : cases) {
        glUniform3f(ShaderUniform(PROGRAM_OBJECT, UNIFORM_OBJECT_LIGHTDIRECTION), 0, 0, c.lightZ);
        ClearTestFramebuffer(0, 0, 0, 0);
        DrawFullScreenTriangle(0);
        const TestPixel p = ReadTestPixel(512, 288);
        const uint8_t got[3] = {p.r, p.g, p.b};
        for (int k = 0; k < 3; k++) {
            const float a = grey[k] / 255.0f;
            const float d = c.lightZ;  // L.N
            const float expected = a * 1.5f * 0.5f * ambient[k] * (0.125f * d + 0.875f) + a * c.diffuse * (d > 0 ? d : 0);
            EXPECT_NEAR(got[k], expected * 255.0f, 1.5f) << "light z " << c.lightZ << " channel " << k;
        }
    }
    glUseProgram(0);
    glDeleteTextures(1, &colour);
    glDeleteTextures(1, &shadow);
}

}  // namespace
