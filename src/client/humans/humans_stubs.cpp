// Stand-in for the character preview until it lands: it draws nothing. The
// body goes when the real function is written (a second definition would
// not link), and this file with it.
#include "humans/character_preview.h"

void DrawCharacterPreview() {}
