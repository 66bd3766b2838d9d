// The street-name signs and the layered wall texture (their entry points,
// RenderSignTexture and RenderTextureArrayLayers, are declared with the
// level's other textures in render/level_textures.h).
#pragma once

constexpr int SIGN_TEXTURE_WIDTH = 256;
constexpr int SIGN_TEXTURE_HEIGHT = 64;
constexpr float SIGN_TEXT_SIZE = 52.0f;
// The sign's background: street-sign green under white letters.
constexpr float SIGN_RED = 0.05f, SIGN_GREEN = 0.33f, SIGN_BLUE = 0.15f;
constexpr int LAYER_TEXTURE_SIZE = 128;  // side of each layer of the wall array

// Layers the wall arrays get: the wall layer count, kept within the table
// and the context's limit of array layers.
int LayeredTextureLayerCount();
