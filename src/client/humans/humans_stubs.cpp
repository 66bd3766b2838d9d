// Stand-ins for the human code until it lands: the per-step work and the
// preview do nothing. Each body is deleted when the real function of the same name is
// written (a second definition would not link); this file goes with the last
// of them.
#include "humans/character_preview.h"
#include "humans/human.h"
#include "humans/seated_humans.h"

void PlaceSeatedHumans() {}

void DrawCharacterPreview() {}
