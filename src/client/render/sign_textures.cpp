// Street-name signs and the layered wall texture, drawn through the texture
// framebuffer when a level is generated.
#include <cstring>

#include "draw/batch.h"
#include "draw/font.h"
#include "draw/gl.h"
#include "draw/gpu_storage.h"
#include "draw/shapes.h"
#include "draw/text.h"
#include "draw/view.h"
#include "gpu/texture_table.h"
#include "render/level_textures.h"
#include "render/procedural_textures.h"
#include "render/screen_textures.h"
#include "render/sign_textures.h"
#include "world/build_block.h"
#include "world/mesh_tables.h"
#include "world/street_graph.h"
#include "world/world_memory.h"

// Draws sign and wall textures on the GPU by pointing a framebuffer at a texture and issuing
// ordinary 2D draws. A sign is one cleared background with centred text, done between
// BeginTexturePass and EndTexturePass. The wall arrays are sized by LayeredTextureLayerCount and
// filled layer by layer from other city textures, with the framebuffer, viewport and virtual
// screen size saved and put back by hand. Both paths return early when the framebuffer entry point
// is missing, and both build mipmaps only after the full-size image is finished.
void RenderSignTexture(int slot, int n)
{
    if (glFunctions.p_glBindFramebuffer == nullptr)
        return;  // no GL context: nothing to draw into
    if (slot < 0 || slot >= TEXTURE_SLOTS_WITH_GL)
        return;
    if (n < 0 || n >= STREET_NAME_ROWS)
        n = 0;  // the sign of row 0, as the street placement does for unknown rows
    PrepareTargetTexture(slot, SIGN_TEXTURE_WIDTH, SIGN_TEXTURE_HEIGHT, GL_REPEAT, GL_LINEAR,
                         GL_LINEAR_MIPMAP_LINEAR);
    TexturePassState saved;
    BeginTexturePass(slot, SIGN_TEXTURE_WIDTH, SIGN_TEXTURE_HEIGHT, &saved);
    // A clear obeys the colour mask, so alpha must be writable here for the background to become
    // opaque.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_BLEND);
    glClearColor(SIGN_RED, SIGN_GREEN, SIGN_BLUE, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // From here alpha is locked: the blended edges of the letters change only the colour, and the
    // sign stays opaque at 1.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glEnable(GL_BLEND);

    currentFont = signFontSlot;
    if (signFontSlot >= 0 && signFontSlot < FONT_SLOTS && fontRecords[signFontSlot].loaded)
        glBindTexture(GL_TEXTURE_2D, fontRecords[signFontSlot].texture);
    char name[STREET_NAME_SIZE + 1];
    // A street name may fill its whole row with no terminator, so exactly STREET_NAME_SIZE bytes
    // are copied and the extra byte ends the string.
    std::memcpy(name, streetNames[n], STREET_NAME_SIZE);
    name[STREET_NAME_SIZE] = '\0';
    ZDDrawTextV(name, SIGN_TEXTURE_WIDTH / 2.0f, SIGN_TEXTURE_HEIGHT / 2.0f, SIGN_TEXT_SIZE,
                TEXT_CENTER_X | TEXT_CENTER_Y | TEXT_RAW, 1.0f, 1.0f, 1.0f, 1.0f, nullptr);

    EndTexturePass(&saved);
    glBindTexture(GL_TEXTURE_2D, textureSlots[slot].glTexture);
    // The smaller levels are computed from level 0, so this has to follow the drawing; earlier
    // they would hold whatever was there before the sign.
    glGenerateMipmap(GL_TEXTURE_2D);
    SetTextureAnisotropy(GL_TEXTURE_2D);
}

// Clamps in three steps: below zero becomes 0, then the table size caps it, then the driver's
// limit. RenderTextureArrayLayers uses the result both to allocate the arrays and to index
// wallTextureLayers, so it must not exceed either bound.
int LayeredTextureLayerCount()
{
    int count = wallTextureLayerCount;
    if (count < 0)
        count = 0;
    if (count > MAX_WALL_TEXTURE_LAYERS)
        count = MAX_WALL_TEXTURE_LAYERS;
    if (glFunctions.p_glGetIntegerv != nullptr) {
        // Starts at 0 so that a query that writes nothing leaves the count alone instead of
        // cutting it to a garbage value.
        GLint limit = 0;
        glGetIntegerv(GL_MAX_ARRAY_TEXTURE_LAYERS, &limit);
        if (limit > 0 && count > limit)
            count = limit;
    }
    return count;
}

// Layer L copies record L's city texture; the colour layers also mark the
// record's panel opening in their fourth byte.
void RenderTextureArrayLayers(int number, int mipmaps, int wrapS, int wrapT, int magFilter, int minFilter)
{
    if (glFunctions.p_glBindFramebuffer == nullptr)
        return;  // no GL context: nothing to draw into
    if (number < 0 || number >= CITY_TEXTURE_SLOT_COUNT)
        return;
    const int layers = LayeredTextureLayerCount();
    // Each pass below overwrites the framebuffer binding, the viewport and the virtual screen
    // size, so the caller's values are read once before the loop and restored after it.
    GLint previous = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    const float virtualWidth = virtualScreenWidth, virtualHeight = virtualScreenHeight;

    for (int pass = 0; pass < 2; pass++) {
        // Pass 0 fills the colour array and pass 1 the material array. Both walk the same records,
        // so layer L means the same wall in each.
        const int kind = pass == 0 ? CITY_TEXTURE_COLOUR : CITY_TEXTURE_MATERIAL;
        const uint32_t array = textureSlots[cityTextureSlots[number][kind]].glTexture;
        if (array == 0)
            continue;
        glBindTexture(GL_TEXTURE_2D_ARRAY, array);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, wrapS);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, wrapT);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, magFilter);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, minFilter);
        // The null data pointer only reserves level 0. Its contents are undefined until each layer
        // is drawn or cleared below.
        glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA, LAYER_TEXTURE_SIZE, LAYER_TEXTURE_SIZE, layers, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
        // An array the driver could not make is left empty (it samples as
        // black) and nothing is drawn into it.
        if (!GpuStorageMade(GPU_STORAGE_TEXTURE_ARRAYS)) {
            BlankBoundTexture(GL_TEXTURE_2D_ARRAY, TextureArrayLevels(LAYER_TEXTURE_SIZE));
            glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
            continue;
        }
        glBindTexture(GL_TEXTURE_2D_ARRAY, 0);

        glBindFramebuffer(GL_FRAMEBUFFER, TextureFramebuffer());
        glViewport(0, 0, LAYER_TEXTURE_SIZE, LAYER_TEXTURE_SIZE);
        virtualScreenWidth = virtualScreenHeight = (float)LAYER_TEXTURE_SIZE;
        // y upward: the flipped rectangle puts the source's v = 0 on the
        // layer's row 0, so a layer is a texel-for-texel copy.
        ZDMakeOrthoMatrix(&viewMatrices.projection, 0.0f, (float)LAYER_TEXTURE_SIZE, 0.0f, (float)LAYER_TEXTURE_SIZE,
                          -1.0f, 1.0f);
        ZDMakeCameraMatrix(&viewMatrices.view, nullptr, nullptr);
        ZDMakeModelMatrix(&viewMatrices.model, nullptr, nullptr);
        ZDUpdateViewProducts();
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // With blending off the source's alpha is copied as it is; with it on, translucent texels
        // would mix with the undefined contents of the new layer.
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

        for (int layer = 0; layer < layers; layer++) {
            glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, array, 0, layer);
            // Needed on every turn: the opening mark of the previous layer leaves only alpha
            // writable, which would also restrict the clear below.
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            const WallTextureLayer& record = wallTextureLayers[layer];
            // A record naming no city texture, or this array itself, has
            // nothing to copy: the layer is cleared instead.
            if (record.texture < 0 || record.texture >= CITY_TEXTURE_SLOT_COUNT || record.texture == number) {
                glClearColor(0, 0, 0, 0);
                glClear(GL_COLOR_BUFFER_BIT);
                continue;
            }
            // The source is picked by the same kind as the target, so colour is copied from colour
            // and material from material.
            glBindTexture(GL_TEXTURE_2D, textureSlots[cityTextureSlots[record.texture][kind]].glTexture);
            ZDDrawTextureRect(0, 0, LAYER_TEXTURE_SIZE, LAYER_TEXTURE_SIZE, RECT_FLIP_V, 1, 1, 1, 1);
            if (pass == 0 && record.buildBlock >= 0 && record.buildBlock < MAX_BUILD_BLOCKS && record.part >= 0 &&
                record.part < BUILD_BLOCK_PANELS) {
                const BuildBlockPanel& panel = buildBlocks[record.buildBlock].panels[record.part];
                // Only alpha is written now, so the copied colour under the opening survives while
                // its alpha becomes 1.
                glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
                glBindTexture(GL_TEXTURE_2D, batchWhiteTexture);
                const float s = (float)LAYER_TEXTURE_SIZE;
                // The panel's opening is given in fractions of the layer. An offset of 0.25 and a
                // width of 0.5 cover texels 32 to 96 of the 128.
                ZDDrawTextureRect(s * panel.openingOffset, s * panel.openingBottom, s * panel.openingWidth,
                                  s * panel.openingHeight, RECT_FLIP_V, 0, 0, 0, 1);
            }
        }
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
        glBindTexture(GL_TEXTURE_2D_ARRAY, array);
        if (mipmaps) {
            // This allocates the smaller levels, so storage can run out here even though level 0
            // was made; hence the second check.
            glGenerateMipmap(GL_TEXTURE_2D_ARRAY);
            if (!GpuStorageMade(GPU_STORAGE_TEXTURE_ARRAYS))
                BlankBoundTexture(GL_TEXTURE_2D_ARRAY, TextureArrayLevels(LAYER_TEXTURE_SIZE));
        }
        SetTextureAnisotropy(GL_TEXTURE_2D_ARRAY);
        glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)previous);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    virtualScreenWidth = virtualWidth;
    virtualScreenHeight = virtualHeight;
}
