// The city's material textures: colour and material maps of every used city
// texture.
#pragma once

// Reads every used city texture's colour and material maps.
void LoadMaterialTextures();
