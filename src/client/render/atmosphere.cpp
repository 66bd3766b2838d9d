// The atmosphere pass.
#include "render/atmosphere.h"

#include "draw/gl.h"
#include "draw/texture.h"
#include "draw/view.h"
#include "foundation/math.h"
#include "render/light_state.h"
#include "render/render_targets.h"
#include "render/shader_programs.h"
#include "render/world_frame.h"

// Far inside the clip volume of the pass's orthographic projection; the
// depth test is off, so the value only has to survive clipping.
static constexpr float QUAD_DEPTH = -16383.9375f;

// Each corner carries the ray through it, left unnormalised: its part along -R2 is exactly 1 at
// all four corners, so linear interpolation across the quad gives the right direction at every
// pixel. With a = 0.5625 and tangent 1, corner (1, 1) gets R0 + 0.5625 R1 - R2 and corner (0, 0)
// gets -R0 - 0.5625 R1 - R2.
void BuildAtmosphereQuad(float a, float tangent, const Mat3* basis, float out[24])
{
    const float corners[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    const float* r0 = &basis->m[0];
    const float* r1 = &basis->m[3];
    const float* r2 = &basis->m[6];
    for (int c = 0; c < 4; c++) {
        const float x = corners[c][0], y = corners[c][1];
        float* v = &out[6 * c];
        v[0] = x;
        v[1] = y;
        v[2] = QUAD_DEPTH;
        for (int k = 0; k < 3; k++)
            v[3 + k] = (2 * x - 1) * tangent * r0[k] + (2 * y - 1) * a * tangent * r1[k] - r2[k];
    }
}

void RenderAtmosphere(float a)
{
    // Returning here is harmless to later passes, because no GL state or view matrix has been
    // changed yet.
    if (!UseShaderProgram(PROGRAM_ATMOSPHERE))
        return;
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glDepthMask(GL_FALSE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    // The scattered light is added to the scene, which keeps full weight.
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);

    glViewport(0, 0, renderWidth, renderHeight);
    // Column-major: x and y in 0..1 map to 2x - 1 and 2y - 1, filling the viewport, and QUAD_DEPTH
    // lands at about 0.99999, just within the clip limit of 1. The shared viewMatrices are
    // overwritten and not put back here.
    viewMatrices.projection = Mat4{{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1.2207217514514923e-4f, 0, -1, -1,
                                    -1.000030517578125f, 1}};
    viewMatrices.view = Mat4{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    viewMatrices.model = viewMatrices.view;
    // Has to follow the three matrix writes and precede the upload of mvp below.
    ZDUpdateViewProducts();
    glUniform3fv(ShaderUniform(PROGRAM_ATMOSPHERE, UNIFORM_ATMOSPHERE_WORLDPOSITION), 1, &atmospherePosition.x);
    glUniform3fv(ShaderUniform(PROGRAM_ATMOSPHERE, UNIFORM_ATMOSPHERE_LIGHTDIRECTION), 1, &lightDirection.x);
    glUniformMatrix4fv(ShaderUniform(PROGRAM_ATMOSPHERE, UNIFORM_ATMOSPHERE_MVP), 1, GL_FALSE, viewMatrices.mvp.m);
    glActiveTexture(GL_TEXTURE0 + UNIT_ATMOSPHERE_DEPTH);
    glBindTexture(GL_TEXTURE_2D, zdTextures[distanceTexture].glName);

    float quad[24];
    BuildAtmosphereQuad(a, fieldOfViewTangent, &worldCameraBasis, quad);
    // If streaming fails only the draw is skipped; the state below is still restored.
    if (StreamFrameVertices(quad, sizeof quad)) {
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, (void*)0);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, (void*)12);
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        glDisableVertexAttribArray(1);
        glDisableVertexAttribArray(0);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glUseProgram(0);

    glEnable(GL_DEPTH_TEST);
    // With reversed depth nearer surfaces hold larger values, so the comparison flips.
    glDepthFunc(reverseDepth ? GL_GEQUAL : GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
}
