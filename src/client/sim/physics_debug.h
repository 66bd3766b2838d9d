#pragma once

// Connects the physics step to the diagnostics console.

#include <cstdint>

struct RigidBody;

// Scans the first count records of the body table for NaN or infinite
// values during the first ticks; see the .cpp for the word ranges.
void vl_debug_check_bodies(const RigidBody* bodies, uint32_t count, const char* where);

// Lets the physics step report its stages: tick begin and end, the stage
// labels and the four body checks.
void vl_debug_attach_physics();
