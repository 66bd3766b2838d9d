// The icon atlas: skyline placement, bordered upload and the entry draw.

#include "draw/atlas.h"

#include "draw/batch.h"
#include "draw/gl.h"
#include "draw/gpu_storage.h"
#include "draw/shapes.h"
#include "draw/texture.h"
#include "draw/view.h"
#include "foundation/clear_table.h"

#include <cstdlib>
#include <cstring>

// Packs pictures into atlas textures and draws them back as tinted rectangles, with the table here
// as the state shared by the loading and drawing calls. An atlas must be set up before pictures
// are added: set-up makes the staging block and the texture, and adding loads a picture, searches
// for room, records an entry and uploads the bordered block. The index returned by the add is what
// the draw call takes. Placement and entry arithmetic touch no GL, while set-up, adding and
// drawing need the context current.
TextureAtlas textureAtlases[ATLAS_COUNT];

// ---------------------------------------------------------------------------
// Placement
// ---------------------------------------------------------------------------

int ZDFindAtlasPlace(const AtlasEntry* entries, int count, int atlasWidth, int atlasHeight, int bw, int bh,
                     int* outX, int* outY)
{
    // The width limit keeps every column index inside the heights array; the height needs no such
    // limit because rows are only compared.
    if (atlasWidth < 1 || atlasWidth > ATLAS_MAX_SIZE || atlasHeight < 1 || bw < 1 || bh < 1)
        return 0;
    if (atlasHeight - bh < 0 || atlasWidth - bw < 0)
        return 0;

    // Skyline: the top of the highest entry in each column.
    static int heights[ATLAS_MAX_SIZE];
    // The array is static and keeps the previous call's values, so the columns in use are zeroed
    // before each search.
    for (int c = 0; c < atlasWidth; c++)
        heights[c] = 0;
    // Only the highest top counts per column, so a gap beneath a higher entry is treated as taken
    // and is not filled later.
    for (int i = 0; i < count; i++) {
        const AtlasEntry* e = &entries[i];
        const int top = e->y + e->h;
        for (int c = e->x; c < e->x + e->w; c++) {
            if (c >= 0 && c < atlasWidth && heights[c] < top)
                heights[c] = top;
        }
    }

    // Lowest row first, then the leftmost column. A run that fails at column
    // c cannot succeed for any start up to c, so the search resumes past it;
    // that finds the same first fit as testing every start in turn.
    for (int y = 0; y <= atlasHeight - bh; y++) {
        int x = 0;
        // With atlasWidth 10, bw 4 and column heights 5 0 0 5 0 0 0 0 0 0, row 0 fails at column
        // 0, then at column 3 from start 1, and succeeds from start 4, giving (4, 0).
        while (x <= atlasWidth - bw) {
            int c = x;
            while (c < x + bw && heights[c] <= y)
                c++;
            if (c == x + bw) {
                *outX = x;
                *outY = y;
                return 1;
            }
            x = c + 1;
        }
    }
    return 0;
}

// The block includes the border but the uv corners exclude it. A 30 x 14 picture at (32, 0) in a
// 64 x 64 atlas gets w 32, h 16, u from 33/64 to 63/64 and v from 1/64 to 15/64. The top corners
// take the larger v because row 0 is the bottom row.
void ZDMakeAtlasEntry(AtlasEntry* e, int x, int y, int iw, int ih, int atlasWidth, int atlasHeight)
{
    e->x = x;
    e->y = y;
    e->w = iw + 2;
    e->h = ih + 2;
    const float W = (float)atlasWidth;
    const float H = (float)atlasHeight;
    const float u0 = (float)(x + 1) / W;
    const float u1 = (float)(x + 1 + iw) / W;
    const float v0 = (float)(y + 1) / H;
    const float v1 = (float)(y + 1 + ih) / H;
    // top-left, top-right, bottom-right, bottom-left
    e->uv[0] = u0;
    e->uv[1] = v1;
    e->uv[2] = u1;
    e->uv[3] = v1;
    e->uv[4] = u1;
    e->uv[5] = v0;
    e->uv[6] = u0;
    e->uv[7] = v0;
}

// ---------------------------------------------------------------------------
// GL
// ---------------------------------------------------------------------------

int ZDInitAtlas(int atlas, int width, int height)
{
    if (atlas < 0 || atlas >= ATLAS_COUNT)
        return -1;
    if (width < 1 || width > ATLAS_MAX_SIZE || height < 1 || height > ATLAS_MAX_SIZE)
        return -1;
    TextureAtlas* t = &textureAtlases[atlas];
    // Allocated before the old block is released, so a failed allocation leaves the existing atlas
    // as it was.
    uint32_t* staging = (uint32_t*)std::malloc((size_t)width * height * 4);
    if (!staging)
        return -1;
    std::free(t->staging);
    t->staging = staging;
    t->width = width;
    t->height = height;
    t->entryCount = 0;
    std::memset(t->staging, 255, (size_t)width * height * 4);   // opaque white

    glGenTextures(1, &t->texture);
    glBindTexture(GL_TEXTURE_2D, t->texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, t->staging);
    if (!GpuStorageMade(GPU_STORAGE_TEXTURES))
        BlankBoundTexture(GL_TEXTURE_2D, 1);
    return 0;
}

int ZDInitAtlas(int width, int height) { return ZDInitAtlas(0, width, height); }

int ZDAddAtlasImage(int atlas, const char* path)
{
    if (atlas < 0 || atlas >= ATLAS_COUNT)
        return -1;
    TextureAtlas* t = &textureAtlases[atlas];
    if (!t->staging || t->width < 1 || t->height < 1)
        return -1;
    if (t->entryCount >= ATLAS_MAX_ENTRIES)
        return -1;
    if (!ZDLoadImage(path))
        return -1;
    const int iw = pixelScratch.width;
    const int ih = pixelScratch.height;
    const int bw = iw + 2;
    const int bh = ih + 2;
    int X = 0, Y = 0;
    // The entry count changes only after a place is found, which keeps every failure return free
    // of side effects on the atlas.
    if (!ZDFindAtlasPlace(t->entries, t->entryCount, t->width, t->height, bw, bh, &X, &Y))
        return -1;

    const int k = t->entryCount;
    ZDMakeAtlasEntry(&t->entries[k], X, Y, iw, ih, t->width, t->height);
    t->entryCount++;

    // The bordered picture in the first bw x bh staging texels; row 0 is the
    // row below the picture's bottom row.
    uint32_t* block = t->staging;
    for (int i = 0; i < bh; i++) {
        for (int j = 0; j < bw; j++) {
            uint32_t texel = 0;
            // Border texels stay 0, fully transparent, so linear filtering at the picture's edge
            // blends with them and not with a neighbouring entry.
            if (i > 0 && i < bh - 1 && j > 0 && j < bw - 1)
                texel = pixelScratch.texels[(size_t)(i - 1) * iw + (j - 1)];
            block[(size_t)i * bw + j] = texel;
        }
    }
    glBindTexture(GL_TEXTURE_2D, t->texture);
    // The rows are packed bw texels apart, not the atlas width, to match the upload size. The
    // block always fits in staging because the placement refuses anything wider or taller than the
    // atlas.
    glTexSubImage2D(GL_TEXTURE_2D, 0, X, Y, bw, bh, GL_RGBA, GL_UNSIGNED_BYTE, block);
    return k;
}

int vl_ZDDrawAtlasEntry(int atlas, int entry, float x, float y, float w, float h, int flags, float r,
                        float g, float b, float a)
{
    // A refused picture keeps entry -1 in its owner's table: nothing to draw.
    if (atlas < 0 || atlas >= ATLAS_COUNT)
        return 0;
    const TextureAtlas* t = &textureAtlases[atlas];
    if (entry < 0 || entry >= t->entryCount || !t->staging)
        return 0;
    const float* c = t->entries[entry].uv;

    // Alignment may move x and y, so it has to run before the corners are built from them.
    ZDAlignRect(flags, &x, &y, w, h);
    float* v = rectScratch.vertices;
    const float corners[6][4] = {
        {x, y, c[0], c[1]},         {x + w, y, c[2], c[3]}, {x + w, y + h, c[4], c[5]},
        {x, y, c[0], c[1]},         {x + w, y + h, c[4], c[5]}, {x, y + h, c[6], c[7]},
    };
    std::memcpy(v, corners, sizeof(corners));
    rectScratch.floatsPerVertex = 4;
    rectScratch.vertexCount = 6;

    const float color[4] = {r, g, b, a};
    glUseProgram(batchProgram.program);
    glBindTexture(GL_TEXTURE_2D, t->texture);
    glUniformMatrix4fv(batchProgram.mvpLocation, 1, GL_FALSE, viewMatrices.mvp.m);
    glBindBuffer(GL_ARRAY_BUFFER, batchProgram.rectBuffer);
    // 96 bytes are 6 vertices of 4 floats: position in the first 8 bytes of each 16, texture
    // coordinate in the rest.
    glBufferData(GL_ARRAY_BUFFER, 96, v, GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, (const void*)0);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, (const void*)8);
    // Attribute 2 has no array enabled here, so this one constant colour applies to all six
    // vertices.
    glVertexAttrib4fv(2, color);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
    glUseProgram(0);
    return 0;
}

void ZDResetAtlases()
{
    for (int i = 0; i < ATLAS_COUNT; i++)
        std::free(textureAtlases[i].staging);
    // The staging blocks are freed first because clearing the table wipes the pointers to them.
    ZDClearTable(textureAtlases, sizeof(textureAtlases));
}
