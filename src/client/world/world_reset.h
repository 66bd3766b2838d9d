// Returning the whole block world (grid, block types, shapes, set-up ids,
// build blocks, city tables, staging, the meshers' tables and frame budget,
// archive handle) to its start-up state, so that each test and each new
// world starts clean.
#pragma once

void ResetBlockWorld();
