#pragma once

// The icon atlas: small pictures packed at load time into one texture by a
// skyline search (lowest row first, then leftmost) with a one-texel
// transparent border around each, drawn as textured rectangles.

#include <cstdint>

constexpr int ATLAS_COUNT = 64;
constexpr int ATLAS_MAX_ENTRIES = 4096;
constexpr int ATLAS_MAX_SIZE = 8192;

struct AtlasEntry {
    int32_t x, y;          // lower-left corner of the bordered block, texels
    int32_t w, h;          // picture size + 2 (the border)
    float uv[8];           // picture corners: top-left, top-right, bottom-right, bottom-left
};

struct TextureAtlas {
    int32_t width;
    int32_t height;
    uint32_t texture;      // GL texture name
    uint32_t* staging;     // width * height texels: initial contents, then staging for each picture
    int32_t entryCount;
    AtlasEntry entries[ATLAS_MAX_ENTRIES];
};

extern TextureAtlas textureAtlases[ATLAS_COUNT];

// ---- Pure placement (no GL) ------------------------------------------------

// Finds the place of a bw x bh block in an atlas of atlasWidth x atlasHeight
// holding entries[0..count-1]: the lowest Y, then the smallest X, where every
// column X..X+bw-1 is free at Y. Returns 1 with *outX, *outY, or 0 when the
// block fits nowhere.
int ZDFindAtlasPlace(const AtlasEntry* entries, int count, int atlasWidth, int atlasHeight,
                     int bw, int bh, int* outX, int* outY);

// Fills an entry for a picture of iw x ih placed (with its border) at (x, y).
void ZDMakeAtlasEntry(AtlasEntry* e, int x, int y, int iw, int ih, int atlasWidth, int atlasHeight);

// ---- GL --------------------------------------------------------------------

// Sets up atlas 0: width x height (1..8192) of opaque white, no entries.
// Returns 0, or -1 for a bad size or a failed allocation.
int ZDInitAtlas(int width, int height);
// The same for any atlas index (the asset loader's form).
int ZDInitAtlas(int atlas, int width, int height);

// Adds a picture file to an atlas; returns the entry index or -1 (full atlas,
// bad atlas index, atlas not set up, unreadable picture, no room). On -1 the
// atlas is unchanged.
int ZDAddAtlasImage(int atlas, const char* path);

// Draws an entry stretched over (x, y, w, h) in the colour. Flags: 1 centre
// on x, else 2 right edge on x; 4 centre on y, else 8 bottom on y. An entry
// of -1 (a refused picture), out of range, or an atlas not set up draws
// nothing. Returns 0.
int vl_ZDDrawAtlasEntry(int atlas, int entry, float x, float y, float w, float h, int flags,
                        float r, float g, float b, float a);

// Frees the staging blocks and clears every atlas.
void ZDResetAtlases();
