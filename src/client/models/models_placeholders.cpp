#include "models/models_placeholders.h"

// Stand-ins until the asset code lands; delete each one with its real
// definition.
void CollectTrackTriangles(TrackTriangleList* list, const Vec3*, const Vec3*, int)
{
    list->count = 0;
}

void LoadMaterialTextures() {}
