// CPU mip chains for the texture slots (the drawing layer's texture table):
// each level halves the one above with the game table's 2 x 2 box filter
// (HalveTextureLevel, gpu/texture_table.h), down to 1 x 1.
#pragma once

// Rebuilds slot's mip chain from its level-0 pixels, replacing any older
// level buffers, and sets its mip level count. A slot without level-0 pixels
// or with a size that is not a power of two is left alone; a level that
// cannot be allocated ends the chain there.
void BuildLibraryTextureMipmaps(int slot);
