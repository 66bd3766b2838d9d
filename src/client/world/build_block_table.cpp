#include "world/build_block.h"

#include <cstring>

BuildBlock buildBlocks[MAX_BUILD_BLOCKS];

void ResetBuildBlocks()
{
    std::memset(buildBlocks, 0, sizeof(buildBlocks));
}
