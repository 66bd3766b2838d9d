#include "models/models_loop_placeholders.h"

#include "models/texture_table.h"

int32_t screenTextures[SCREEN_TEXTURE_COUNT];

void LoadWorldAssets()
{
    // The texture slots share the drawing layer's GL textures; the slot
    // loaders of the level generation need the names before any reset.
    AdoptLibraryTextureNames();
    FillKeyNames();
}

void PrepareClientWorld() {}
