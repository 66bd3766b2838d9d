// The city's material textures: colour and material maps of every city
// texture the level uses, read from the map's "texture" and
// "texturematerial" folders into the texture slots the world memory set-up
// gave each city texture.
#pragma once

#include <cstdint>

// Largest picture file read for one map; a bigger file counts as missing.
constexpr int32_t MAX_CITY_TEXTURE_FILE_BYTES = 64 * 1024 * 1024;

// Fallback texels (bytes R, G, B, A) of a city texture without a colour map
// and without a material map.
constexpr uint8_t CITY_COLOUR_FALLBACK[4] = {255, 64, 128, 0};
constexpr uint8_t CITY_MATERIAL_FALLBACK[4] = {32, 192, 0, 0};

// Reads anew every used city texture's "texture/<name>.png" and
// "texturematerial/<name>.png" (relative to the map folder) into its PNG
// bytes, then decodes both maps into its slots.
void LoadMaterialTextures();

// Decodes the PNG bytes city texture `index` already holds into its colour
// and material slots: a held picture with mips, repeat wrap and alpha 0; no
// bytes give the 1 x 1 fallback colour. Undecodable bytes leave the slot.
void DecodeCityTexture(int32_t index);

// Registers every "*.png" of the map's "texture" folder (names sorted
// byte-wise, cut at their first dot) as the level's city textures after the
// fixed ones, replacing the level's earlier registration; names that don't
// fit and textures beyond the table are left out with a log line. Returns
// the number registered.
int ScanTextureFolder();
