// Every table of the renderer back to its start-up state.
#include "render/geometry_pool.h"
#include "render/light_state.h"
#include "render/render_reset.h"
#include "render/render_targets.h"
#include "render/shader_programs.h"
#include "render/terrain_draw.h"
#include "render/terrain_shader.h"
#include "render/world_frame.h"

void ResetRenderState()
{
    ResetRenderTargets();
    ResetShaderPrograms();
    ResetGeometryPools();
    ResetTerrainDrawing();
    ResetTerrainProgram();
    ResetTerrainDrawCounters();
    ResetLightState();
    ResetWorldFrame();
}
