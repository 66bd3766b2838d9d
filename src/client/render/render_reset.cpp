#include "render/render_reset.h"

#include "render/geometry_pool.h"
#include "render/render_targets.h"

void ResetRenderState()
{
    ResetRenderTargets();
    ResetGeometryPools();
}
