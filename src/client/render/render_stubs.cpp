// Stand-ins for what the world frame reads from subsystems that have not
// landed: the editor's overlay.
// Each goes when its owner defines it (a second definition would not link).
#include <cstdint>
#include <cstdlib>
#include "draw/gl.h"
#include "draw/texture.h"
#include "draw/view.h"
#include "render/level_textures.h"
#include "render/render_targets.h"
#include "render/shader_programs.h"
#include "render/world_frame.h"
#include "render/frame_pass_standins.h"

void DrawEditorOverlay() {}
