// The passes the world frame calls, by their owners' headers. The world
// editor's overlay belongs to the controls, above this folder: it is
// declared here so that no controls header is included.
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


// The world editor's 3D guides (controls/editor_overlay.cpp).
void DrawEditorOverlay();
