#include "models/models_reset.h"

#include "models/asset_loading.h"
#include "models/key_names.h"

void ResetModelsState()
{
    ResetKeyNames();
    ResetScreenTextures();
}
