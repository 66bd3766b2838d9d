#include "models/models_placeholders.h"

// Weak so that the asset code's real definitions replace them as they land.
__attribute__((weak)) void CollectTrackTriangles(TrackTriangleList* list, const Vec3*, const Vec3*, int)
{
    list->count = 0;
}

__attribute__((weak)) void LoadMaterialTextures() {}
