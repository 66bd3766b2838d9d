// Textures the renderer makes for a generated level: solid fallback colours,
// the wall texture arrays, the street-sign textures and the city map.
#pragma once

// Makes texture slot `slot` a 1 x 1 RGBA texture of one colour and uploads
// it.
void CreateSolidTexture(int slot, int wrapS, int wrapT, int magFilter, int minFilter, int red, int green, int blue,
                        int alpha);

// Redraws the two wall texture arrays held in city texture `number`'s colour
// and material slots, one 128 x 128 layer per wall texture layer.
void RenderTextureArrayLayers(int number, int mipmaps, int wrapS, int wrapT, int magFilter, int minFilter);

// Makes texture slot `slot` a 256 x 64 texture with street name row n drawn
// centred in it.
void RenderSignTexture(int slot, int n);

// Draws the city map picture for the minimap from the generated level.
void RenderCityMapTexture();
