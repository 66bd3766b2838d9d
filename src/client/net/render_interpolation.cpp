#include "net/render_interpolation.h"

#include <cstring>

HumanRenderState humanRenderStates[RENDER_STATE_COUNT];
Mat3 interpolatedViewBasis = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};

void ResetRenderInterpolation()
{
    std::memset(humanRenderStates, 0, sizeof humanRenderStates);
    interpolatedViewBasis = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
}
