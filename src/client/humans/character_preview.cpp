// The character screen's 3D head: the chosen head and hair models drawn with
// the object program under a fixed camera and light, then composited into
// the output texture like the last pass of a world frame.
#include "humans/character_preview.h"

#include "draw/gl.h"
#include "draw/texture.h"
#include "draw/view.h"
#include "foundation/math.h"
#include "foundation/settings_values.h"
#include "gpu/gpu_buffers.h"
#include "gpu/texture_table.h"
#include "models/model_builder.h"
#include "models/model_slots.h"
#include "models/startup_textures.h"
#include "render/render_targets.h"
#include "render/shader_programs.h"

namespace {

// The player settings choose one head and one hair model and three palette offsets; both models
// are drawn with one shared turn and one set of lighting uniforms. DrawCharacterPreview sets the
// target, camera and uniforms first, because DrawPreviewModel sets only its textures, matrix and
// vertex layout and needs the object program already in use. The colour texture the models are
// drawn into then becomes the input of the composite pass. Texture slots out of range become GL
// name 0 and models without a buffer are skipped.
constexpr float PREVIEW_CLEAR[4] = {0.125f, 0.125f, 0.125f, 0.0f};
constexpr int32_t PREVIEW_WIDTH = 1024;
constexpr int32_t PREVIEW_HEIGHT = 640;  // reaches past the bottom of the virtual screen
constexpr float PREVIEW_NEAR = 0.125f;
constexpr float PREVIEW_FAR = 1024.0f;
constexpr float PREVIEW_TANGENT = 1.0f;
// In radians this is 9/8 of pi, or 202.5 degrees: a half turn and 22.5 degrees more.
constexpr float PREVIEW_TURN = 3.5342917f;
constexpr float PALETTE_COLUMN = 0.0625f;
constexpr int LOOKS_PER_GENDER = 16;
constexpr Mat3 IDENTITY_MAT3{{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f}};

uint32_t SlotTexture(int32_t slot)
{
    return (slot >= 0 && slot < MAX_TEXTURE_SLOTS) ? textureSlots[slot].glTexture : 0;
}

// Slot 0 counts as no texture here, while SlotTexture accepts it as a real slot.
uint32_t TargetTexture(int32_t slot)
{
    return (slot > 0 && slot < ZD_TEXTURE_COUNT) ? zdTextures[slot].glName : 0;
}

// Clamps a looks value from the settings into its table range.
int LooksIndex(int value, int count)
{
    if (value < 0)
        return 0;
    return value >= count ? count - 1 : value;
}

void DrawPreviewModel(int model, const Mat3& r, const float offsets[4], int mvpLocation)
{
    if (model < 0 || model >= MAX_MODELS)
        return;
    const int pair = modelBufferIndex[model];
    if (pair < 0 || pair >= MAX_GPU_BUFFER_PAIRS || gpuBufferPairs[pair].arrayBuffer == 0)
        return;  // a model the loader never filled
    const ModelSlot& slot = modelSlots[model];
    glActiveTexture(GL_TEXTURE0 + UNIT_OBJECT_COLOR);
    glBindTexture(GL_TEXTURE_2D, SlotTexture(modelTexture));
    glActiveTexture(GL_TEXTURE0 + UNIT_OBJECT_CUBEMAP);
    glBindTexture(GL_TEXTURE_CUBE_MAP, TargetTexture(cubeMapTexture));
    glActiveTexture(GL_TEXTURE0);

    const Vec3 origin{0.0f, 0.0f, 0.0f};
    // The transform has to be set before viewMatrices.mvp is uploaded, or the model would be drawn
    // with the matrix of an earlier one.
    ZDSetModelTransform(&origin, &r);
    glUniformMatrix4fv(mvpLocation, 1, GL_FALSE, viewMatrices.mvp.m);

    // The stride is in bytes. A slot with no float count falls back to the common layout; the
    // position, texture coordinates and normal read below take the first 32 bytes of a vertex.
    const int stride = (slot.floatsPerVertex > 0 ? slot.floatsPerVertex : MODEL_FLOATS_PER_VERTEX) * 4;
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glBindBuffer(GL_ARRAY_BUFFER, gpuBufferPairs[pair].arrayBuffer);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, (const void*)0);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, (const void*)12);
    glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, (const void*)20);
    // No array is enabled here for attribute 3, so this one value serves every vertex of the draw.
    glVertexAttrib4f(3, offsets[0], offsets[1], offsets[2], offsets[3]);
    glDrawArrays(GL_TRIANGLES, 0, 3 * slot.triangleCount);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDisableVertexAttribArray(2);
    glDisableVertexAttribArray(1);
    glDisableVertexAttribArray(0);
    // The model transform is left at identity, so the turn does not carry over into later drawing.
    const Mat3 identity = IDENTITY_MAT3;
    ZDSetModelTransform(&origin, &identity);
}

} // namespace

void ComputePreviewColourOffsets(float offsets[4])
{
    // The half aims at the middle of a column 1/16 wide, away from its neighbours: colour 3 gives
    // 3.5 * 0.0625 = 0.21875. The settings are not clamped here.
    offsets[0] = ((float)playerSkinColor + 0.5f) * PALETTE_COLUMN;
    offsets[1] = ((float)playerHairColor + 0.5f) * PALETTE_COLUMN;
    offsets[2] = ((float)playerEyeColor + 0.5f) * PALETTE_COLUMN;
    offsets[3] = 0.0f;
}

int PreviewHeadModel()
{
    // Any gender other than 1 uses the first 16 entries. Gender 1 with head 20 reads entry 16 + 15
    // = 31.
    const int gender = playerGender == 1 ? 1 : 0;
    return headModels[LOOKS_PER_GENDER * gender + LooksIndex(playerHead, LOOKS_PER_GENDER)];
}

int PreviewHairModel()
{
    const int gender = playerGender == 1 ? 1 : 0;
    return hairModels[LOOKS_PER_GENDER * gender + LooksIndex(playerHairStyle, LOOKS_PER_GENDER)];
}

void DrawCharacterPreview()
{
    if (glFunctions.p_glBindFramebuffer == nullptr)
        return;  // no GL context
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, TargetTexture(sceneColorTexture), 0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // glClear obeys the depth mask, so depth writes must be on before the clear or old depth would
    // stay.
    glDepthMask(GL_TRUE);
    glClearColor(PREVIEW_CLEAR[0], PREVIEW_CLEAR[1], PREVIEW_CLEAR[2], PREVIEW_CLEAR[3]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ZDSetViewportPerspective(0, 0, PREVIEW_WIDTH, PREVIEW_HEIGHT, PREVIEW_NEAR, PREVIEW_FAR, PREVIEW_TANGENT);
    const Vec3 camera{0.0f, 0.0f, 1.0f};
    const Mat3 identity = IDENTITY_MAT3;
    ZDSetCamera(&camera, &identity);

    if (UseShaderProgram(PROGRAM_OBJECT)) {
        glActiveTexture(GL_TEXTURE0 + UNIT_OBJECT_SHADOWMAP);
        glBindTexture(GL_TEXTURE_2D, SlotTexture(whiteTexture));
        glActiveTexture(GL_TEXTURE0);
        Mat3 r = identity;
        const Vec3 up{0.0f, 1.0f, 0.0f};
        ZDRotateAndNormalizeMat3(&r, &up, PREVIEW_TURN);
        const Vec3 origin{0.0f, 0.0f, 0.0f};
        const Vec3 light{0.0f, 0.7f, 0.7f};
        const Vec3 ambient{0.5f, 0.5f, 0.5f};
        const Vec3 diffuse{0.5f, 0.5f, 0.5f};
        glUniform3fv(ShaderUniform(PROGRAM_OBJECT, UNIFORM_OBJECT_VIEWPOSITION), 1, &camera.x);
        glUniform3fv(ShaderUniform(PROGRAM_OBJECT, UNIFORM_OBJECT_OBJPOSITION), 1, &origin.x);
        // This must be the same r that is passed to DrawPreviewModel, so that the orientation
        // given to the shader agrees with the drawn one.
        glUniformMatrix3fv(ShaderUniform(PROGRAM_OBJECT, UNIFORM_OBJECT_OBJORIENTATION), 1, GL_FALSE, r.m);
        glUniform3fv(ShaderUniform(PROGRAM_OBJECT, UNIFORM_OBJECT_LIGHTDIRECTION), 1, &light.x);
        glUniform3fv(ShaderUniform(PROGRAM_OBJECT, UNIFORM_OBJECT_LIGHTAMBIENT), 1, &ambient.x);
        glUniform3fv(ShaderUniform(PROGRAM_OBJECT, UNIFORM_OBJECT_LIGHTDIFFUSE), 1, &diffuse.x);
        float offsets[4];
        ComputePreviewColourOffsets(offsets);
        const int mvp = ShaderUniform(PROGRAM_OBJECT, UNIFORM_OBJECT_MVP);
        DrawPreviewModel(PreviewHeadModel(), r, offsets, mvp);
        DrawPreviewModel(PreviewHairModel(), r, offsets, mvp);
        glUseProgram(0);
    }

    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[sceneFramebuffer].framebuffer);
    // The output texture replaces the scene colour as the attachment before the scene colour is
    // sampled; reading a texture while drawing into it is undefined in GL.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, TargetTexture(outputTexture), 0);
    if (UseShaderProgram(PROGRAM_HDR_COMPOSITE)) {
        glActiveTexture(GL_TEXTURE0 + UNIT_HDR_COMPOSITE_COLOR);
        glBindTexture(GL_TEXTURE_2D, TargetTexture(sceneColorTexture));
        glActiveTexture(GL_TEXTURE0 + UNIT_HDR_COMPOSITE_BLOOM);
        glBindTexture(GL_TEXTURE_2D, TargetTexture(sceneColorTexture));
        glActiveTexture(GL_TEXTURE0);
        // One triangle is drawn with no vertex arrays set up for it, so its corners have to come
        // from the shader.
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glUseProgram(0);
    }
    // Reached even when a program could not be used, but not after the early return without a GL
    // context.
    ZDBegin2D();
}
