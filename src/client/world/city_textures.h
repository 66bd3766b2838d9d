// Name resolution of the city's texture sets against the loaded block types
// and city textures.
#pragma once

// Sets each CityTextureSet's cellValue (0x80000000 | the block type named
// like the set, or 0x40000000 for a plain cube when no type has its name)
// and each part's eight textureIndices (the number of the city texture of
// each name; 0 when none matches, the last match when several do).
void ResolveCityTextureNames();
