// Stand-ins for the asset code until it lands: the asset loading fills only
// the key-name table, no track triangle is found, file textures go straight
// to the drawing layer's loader (no alpha, no power-of-two test) and pictures
// held in memory are not decoded. Each body is deleted when the real function
// of the same name is written (a second definition would not link); this file
// goes with the last of them.
#include "draw/texture.h"
#include "models/asset_loading.h"
#include "models/client_world.h"
#include "models/key_names.h"
#include "models/material_textures.h"
#include "models/texture_loading.h"
#include "models/track_pieces.h"

void LoadWorldAssets()
{
    FillKeyNames();
}

void PrepareClientWorld() {}

void CollectTrackTriangles(TrackTriangleList* list, const Vec3*, const Vec3*, int)
{
    list->count = 0;
}

void LoadMaterialTextures() {}

int LoadTextureFile(int slot, const char* path, int mipmaps, int wrapS, int wrapT, int magFilter, int minFilter)
{
    return ZDLoadTexture(slot, path, mipmaps, wrapS, wrapT, magFilter, minFilter, 1);
}

int LoadTextureFileAlpha(int slot, const char* path, int mipmaps, int wrapS, int wrapT, int magFilter, int minFilter,
                         int)
{
    return ZDLoadTexture(slot, path, mipmaps, wrapS, wrapT, magFilter, minFilter, 1);
}

void LoadTextureFromMemory(int, int, const uint8_t*, int, int, int, int, int) {}
