// The character preview of the front end's character screen.
#pragma once

// Draws the chosen head and hair in 3D with the looks settings, fixed pose,
// composites it into the output texture and returns to 2D.
void DrawCharacterPreview();

// The three palette offsets of skin, hair and eye colour, then 0.
void ComputePreviewColourOffsets(float offsets[4]);

// The head and hair model slots of the current looks settings.
int PreviewHeadModel();
int PreviewHairModel();
