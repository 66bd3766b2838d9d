// Stand-ins for the asset code until it lands: the city's material textures
// are not loaded. Each body is deleted when the real function of the same
// name is written (a second definition would not link); this file goes with
// the last of them.
#include "models/material_textures.h"

void LoadMaterialTextures() {}
