// Asset calls of the level generation. Stand-in until the asset code lands;
// replaced by the real function of the same name.
#pragma once

#include "models/track_queries.h"

// Reads every used city texture's colour and material maps.
void LoadMaterialTextures();
