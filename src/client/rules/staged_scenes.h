// Scenes the host can stage for special games besides the escort: armed
// guards on the posts of a mission map, and a rope of jointed pieces. Both
// are complete but nothing in the game stages them.
#pragma once

#include "foundation/math.h"

// The mission map the guard posts are read from (in data/mission).
constexpr const char GUARD_POST_FILE[] = "test.vlm";
constexpr int ROPE_PIECES = 17;

// Reads data/mission/test.vlm into mission map 0. A missing file, another
// version word or a bad file leaves the map as it was and logs one line;
// 1 when the map was read.
int LoadGuardPostFile();
// Reads the guard-post file, then puts an armed bot (corporation 7) on each
// post of mission map `table` (0..15), facing the post's angle. Stops at the
// first bot that cannot get a player record or a body.
void SpawnGuardPosts(int table);
// A rope of 17 pieces from 8 units left of position, each 0.5 above the last,
// the first held in place, neighbours linked by a point joint and a rotation
// link. Stops at the first piece or joint the tables cannot take; the pieces
// made so far stay.
void SpawnRope(const Vec3& position);
