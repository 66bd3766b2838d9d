/*
 * Clears in one call the human tables, bone templates, character models and heading frames.
 */
#include "humans/humans_reset.h"

#include <cstring>

#include "humans/body_frames.h"
#include "humans/character_model.h"
#include "humans/human.h"

void ResetHumansState()
{
    ResetHumanTables();
    std::memset(boneTemplates, 0, sizeof boneTemplates);
    ResetCharacterModels();
    ResetHeadingFrames();
}
