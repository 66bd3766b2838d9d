/*
 * Holds the shared build block table and clears it whole.
 */
#include "world/build_block.h"

#include "foundation/clear_table.h"

#include <cstring>

BuildBlock buildBlocks[MAX_BUILD_BLOCKS];

void ResetBuildBlocks()
{
    ZDClearTable(buildBlocks, sizeof buildBlocks);
}
