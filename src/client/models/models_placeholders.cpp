#include "models/models_placeholders.h"

// Stand-in until the city material textures land.
void LoadMaterialTextures() {}
