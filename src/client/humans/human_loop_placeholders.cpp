/*
 * Gives the character preview an empty body so its callers link.
 */
#include "humans/human_loop_placeholders.h"

void DrawCharacterPreview() {}
