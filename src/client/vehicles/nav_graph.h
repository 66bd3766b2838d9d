// The street navigation graph that AI drivers and path search use.
#pragma once

// Builds the navigation graph from the Streets and Intersections of the
// generated city (two nodes per Street, one per side). The level generation
// calls it once every Street's geometry is set and before any hand-built
// cell is written.
void BuildNavGraph();
