// The passes the world frame calls, by their owners' headers, and the few
// things it reads whose owners (the game rules, the editor) have not landed:
// those are declared here with stand-in bodies in render_stubs.cpp.
#pragma once

#include <cstdint>

#include "foundation/math.h"

#include "render/building_batches.h"
#include "render/chunk_visibility.h"
#include "render/city_draw.h"
#include "render/debris_lists.h"
#include "render/debug_objects.h"
#include "render/effects.h"
#include "render/entity_draw_list.h"
#include "render/muzzle_flash.h"
#include "render/shadow_mask.h"
#include "render/static_instances.h"
#include "render/transparent_faces.h"
#include "models/track_buffers.h"

#include "render/eliminator_roles.h"


void DrawEditorOverlay();
