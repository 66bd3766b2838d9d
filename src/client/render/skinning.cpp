// Skinned humans: the clothing choice, the bone pose and the GPU skinning
// into each human's posed model slot.
#include "render/skinning.h"

#include <cstring>
#include <initializer_list>

#include "draw/gl.h"
#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "gpu/gpu_buffers.h"
#include "models/model_builder.h"
#include "models/model_slots.h"
#include "records/render_interpolation.h"
#include "render/shader_programs.h"

// Poses humans on the GPU and writes the result into ordinary model slots. BuildHumanRenderPose
// drives it: ChooseHumanClothing picks up to three models that fit the buffer, ComputeSkinPose
// fills the human's entry in skinPoses, and SkinCharacterModel then runs once per model, reading
// that shared entry and writing to the range BindPoseRange has just bound. The pose must therefore
// be computed and the range bound before a model is skinned.
CharacterModel characterModelData[CHARACTER_MODEL_COUNT];
SkinPose skinPoses[MAX_HUMANS];

// Goes from character number to model slot to triangle count. A missing model (-1), an unassigned
// slot or a negative count all give 0, so callers can add the results without checking.
static int CharacterTriangles(int model)
{
    if (model < 0 || model >= CHARACTER_MODEL_COUNT)
        return 0;
    int slot = characterModels[model];
    if (slot < 0 || slot >= MAX_MODELS)
        return 0;
    return modelSlots[slot].triangleCount > 0 ? modelSlots[slot].triangleCount : 0;
}

HumanClothing ChooseHumanClothing(int human)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    const Human* h = &humans[human];
    // Every value other than 1 counts as 0, which keeps the model numbers below in range.
    int gender = h->gender == 1 ? 1 : 0;
    HumanClothing c;
    // Outfit 2 with gender 1 gives body 2 + 8 = 10; an unknown outfit such as 7 falls back to 0 +
    // 8 = 8.
    c.body = (h->outfit >= 1 && h->outfit <= 3 ? h->outfit : 0) + (gender ? CHARACTER_MALE_OFFSET : 0);
    c.necktie = h->tieColor > 0 ? CHARACTER_NECKTIE_BASE + 2 * gender : -1;
    // Necklaces 1 and 2 give models 20 and 21 for gender 0, and 22 and 23 for gender 1.
    c.necklace = (h->necklace > 0 && h->necklace <= HUMAN_NECKLACE_KINDS)
                     ? CHARACTER_NECKLACE_BASE + h->necklace + 2 * gender
                     : -1;
    c.bodyTriangles = CharacterTriangles(c.body);
    c.necktieTriangles = CharacterTriangles(c.necktie);
    c.necklaceTriangles = CharacterTriangles(c.necklace);
    // The posed buffer holds HUMAN_POSE_MAX_TRIANGLES: what does not fit is
    // left out rather than written past the buffer.
    if (c.bodyTriangles > HUMAN_POSE_MAX_TRIANGLES)
    {
        c.bodyTriangles = 0;
        c.body = -1;
    }
    // Space is granted in order: body, necktie, necklace. With 1500, 400 and 300 triangles the
    // first two reach 1900, and the necklace would make 2200, over 2048, so it alone is dropped.
    int used = c.bodyTriangles;
    if (used + c.necktieTriangles > HUMAN_POSE_MAX_TRIANGLES)
    {
        c.necktie = -1;
        c.necktieTriangles = 0;
    }
    used += c.necktieTriangles;
    if (used + c.necklaceTriangles > HUMAN_POSE_MAX_TRIANGLES)
    {
        c.necklace = -1;
        c.necklaceTriangles = 0;
    }
    if (c.necktie < 0)
        c.necktieTriangles = 0;
    if (c.necklace < 0)
        c.necklaceTriangles = 0;
    return c;
}

// The blended pose is indexed with the same human and bone numbers as the live one, so its tables
// must be at least as large.
static_assert(TICK_HUMANS == MAX_HUMANS && TICK_BONES >= SKIN_BONES, "a blended pose for every human and bone");

// The frame draws a human from its blended pose, which trails the live
// bones by a fraction of a tick as the camera does; a human that has no
// blended pose yet (it came into use since the last stored tick) is drawn
// from its live bones.
static bool HasBlendedPose(int human)
{
    return renderState.humans[human].inUse != 0;
}

const Mat3& HumanDrawnBoneRotation(int human, int bone)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    VL_ASSERT_INDEX(bone, SKIN_BONES);
    if (HasBlendedPose(human))
        return renderState.humans[human].bones[bone].worldRotation;
    return humans[human].bones[bone].rotation;
}

// Walks the skeleton from the pelvis outwards. Only the pelvis position is taken from the pose;
// every other position is rebuilt from the parent's position and orientation plus the template's
// joint distances.
void ComputeSkinPose(int human, int body)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    Human* h = &humans[human];
    SkinPose* pose = &skinPoses[human];
    for (int k = 0; k < SKIN_BONES; k++)
        pose->boneorientation[k] = HumanDrawnBoneRotation(human, k);
    const Mat3& pelvis = pose->boneorientation[BONE_PELVIS];
    const Vec3 root = HasBlendedPose(human) ? renderState.humans[human].bones[BONE_PELVIS].position
                                            : h->bones[BONE_PELVIS].position;
    // Row 1 is the pelvis's own y axis, so the drop follows its tilt. An upright pelvis at height
    // 1.0 puts the skin's root at 0.875.
    pose->boneposition[0] = VecSub(root, VecScale(Mat3Row(pelvis, 1), PELVIS_SKIN_DROP));
    for (int k = 1; k < SKIN_BONES; k++)
    {
        int p = boneTemplates[k].parent;
        // A parent must come before its child, otherwise the child would be placed from a position
        // left over from an earlier frame.
        VL_ASSERT(p >= 0 && p < k);
        // The vector between the two joints in the parent's frame. The foot adjustment is added
        // before the rotation, so it turns with the parent bone.
        Vec3 d = VecAdd(VecSub(boneTemplates[k].jointAnchor, boneTemplates[p].jointAnchor), boneTemplates[p].offset);
        if (k == BONE_LEFT_FOOT || k == BONE_RIGHT_FOOT)
        {
            d.y += FOOT_SKIN_LIFT;
            d.z += FOOT_SKIN_FORWARD;
        }
        pose->boneposition[k] = VecAdd(pose->boneposition[p], VecFromFrame(pose->boneorientation[p], d));
        h->bones[k].renderPosition = pose->boneposition[k];
    }
    // The rest positions are those of the body, and the necktie and necklace are skinned with them
    // too. Without a valid body they are zero.
    for (int k = 0; k < SKIN_BONES; k++)
        pose->boneorgposition[k] =
            (body >= 0 && body < CHARACTER_MODEL_COUNT) ? characterModelData[body].restPositions[k] : Vec3{};
}

void SkinCharacterModel(int human, int model)
{
    if (model < 0 || model >= CHARACTER_MODEL_COUNT)
        return;
    const CharacterModel* c = &characterModelData[model];
    if (c->vertexCount <= 0 || c->bufferPair < 0 || c->bufferPair >= MAX_GPU_BUFFER_PAIRS ||
        gpuBufferPairs[c->bufferPair].arrayBuffer == 0)
        return;  // never loaded: skins nothing
    const ShaderProgram* program = &shaderPrograms[PROGRAM_SKINNING];
    if (!program->built)
        return;
    glUseProgram(program->program);
    for (int a : {0, 1, 2, 4, 5})
        glEnableVertexAttribArray(a);
    glBindBuffer(GL_ARRAY_BUFFER, gpuBufferPairs[c->bufferPair].arrayBuffer);
    // The offsets below follow the 16-float layout: 3 floats end at byte 12, 2 more at 20, 3 more
    // at 32, four ints at 48 and four weights at 64, the stride.
    int stride = (c->floatsPerVertex > 0 ? c->floatsPerVertex : CHARACTER_FLOATS_PER_VERTEX) * (int)sizeof(float);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, (const void*)0);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, (const void*)12);
    glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, (const void*)20);
    // The integer form hands the bone ids to the shader as ints; the ordinary call would convert
    // them to floats.
    glVertexAttribIPointer(4, 4, GL_INT, stride, (const void*)32);
    glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, stride, (const void*)48);
    const SkinPose* pose = &skinPoses[human];
    glUniform3fv(program->uniformLocations[UNIFORM_SKINNING_BONEORGPOSITION], SKIN_BONES, &pose->boneorgposition[0].x);
    glUniform3fv(program->uniformLocations[UNIFORM_SKINNING_BONEPOSITION], SKIN_BONES, &pose->boneposition[0].x);
    glUniformMatrix3fv(program->uniformLocations[UNIFORM_SKINNING_BONEORIENTATION], SKIN_BONES, GL_FALSE,
                       pose->boneorientation[0].m);
    glEnable(GL_RASTERIZER_DISCARD);
    // Drawing as points captures each vertex once and in order, so the output keeps the source's
    // vertex sequence.
    glBeginTransformFeedback(GL_POINTS);
    glDrawArrays(GL_POINTS, 0, c->vertexCount);
    glEndTransformFeedback();
    glDisable(GL_RASTERIZER_DISCARD);
    for (int a : {0, 1, 2, 4, 5})
        glDisableVertexAttribArray(a);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glUseProgram(0);
}

// Binds the part of the posed buffer that starts after `firstTriangle`
// triangles and holds `triangles` more, as transform-feedback target 0.
static void BindPoseRange(uint32_t buffer, int firstTriangle, int triangles)
{
    // Computed in GLintptr, the type GL takes for offsets. At 8 floats a vertex this is 96 bytes,
    // so a range after 1500 triangles starts at byte 144000.
    const GLintptr bytesPerTriangle = 3 * MODEL_FLOATS_PER_VERTEX * (GLintptr)sizeof(float);
    glBindBufferRange(GL_TRANSFORM_FEEDBACK_BUFFER, 0, buffer, firstTriangle * bytesPerTriangle,
                      triangles * bytesPerTriangle);
}

void BuildHumanRenderPose(int human, int slot)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    HumanClothing c = ChooseHumanClothing(human);
    if (slot < 0 || slot >= MAX_MODELS)
        return;
    // The four words are written every frame: a change of clothing that
    // keeps the triangle total must still give the shadow the new body.
    ModelSlot* s = &modelSlots[slot];
    s->triangleCount = c.bodyTriangles + c.necktieTriangles + c.necklaceTriangles;
    s->floatsPerVertex = MODEL_FLOATS_PER_VERTEX;
    // Only the body's triangles count for the shadow, paired with the body as source model; the
    // necktie and necklace add none.
    s->adjacencyCount = c.bodyTriangles;
    s->sourceModel = c.body >= 0 ? characterModels[c.body] : -1;

    // Comes before the buffer and GL checks, so the bones' render positions are updated even when
    // nothing can be skinned.
    ComputeSkinPose(human, c.body);

    int pair = modelBufferIndex[slot];
    if (pair < 0 || pair >= MAX_GPU_BUFFER_PAIRS || gpuBufferPairs[pair].arrayBuffer == 0)
        return;
    if (glFunctions.p_glBindBufferRange == nullptr)
        return;  // no GL context
    uint32_t buffer = gpuBufferPairs[pair].arrayBuffer;
    // Triangles written so far, which is where the next model starts. It stays 0 when the body was
    // dropped.
    int n = 0;
    if (c.bodyTriangles > 0)
    {
        BindPoseRange(buffer, 0, HUMAN_POSE_MAX_TRIANGLES);
        SkinCharacterModel(human, c.body);
        n = c.bodyTriangles;
    }
    if (c.necktieTriangles > 0)
    {
        BindPoseRange(buffer, n, c.necktieTriangles);
        SkinCharacterModel(human, c.necktie);
        n += c.necktieTriangles;
    }
    if (c.necklaceTriangles > 0)
    {
        BindPoseRange(buffer, n, c.necklaceTriangles);
        SkinCharacterModel(human, c.necklace);
    }
    // Releases the target so that a later transform-feedback run cannot write into this human's
    // vertices.
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
    glUseProgram(0);
}

void ResetSkinning()
{
    std::memset(characterModelData, 0, sizeof(characterModelData));
    // Zero would be a valid buffer pair number, so "none" has to be set after the memset.
    for (CharacterModel& c : characterModelData)
        c.bufferPair = -1;
    std::memset(skinPoses, 0, sizeof(skinPoses));
}
