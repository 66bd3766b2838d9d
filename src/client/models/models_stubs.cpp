// Stand-ins for the asset code until it lands: the asset loading fills only
// the key-name table, no track triangle is found, nothing else is loaded.
// Each body is deleted when the real function of the same name is written
// (a second definition would not link); this file goes with the last of them.
#include "models/asset_loading.h"
#include "models/client_world.h"
#include "models/key_names.h"
#include "models/material_textures.h"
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
