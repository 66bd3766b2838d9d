// The panels the prompt layer draws for the local human: the health
// silhouette, the hands panel and the map.
#pragma once

// A small figure of the human in its pose with the heading taken out, one
// capsule per bone tinted by its body part's health; (x, y) is the pelvis.
void DrawHealthSilhouette(int human, float x, float y);
// The colour of a body part's health: red at 0, yellow at 50, white at 100.
void SilhouetteColour(int health, float out[3]);

// The two hand cells and five pockets with their items' icons. Leaves font 2 selected.
void DrawHandsPanel(int player, int human);

// The map of the level, small (top right) or large (top left), with bases,
// markers, labels and the human's arrow (-1: no arrow). Recounts the
// corporations' members.
void DrawMinimap(int human);
// Map-space point of a world point (scale 0.25 on the round map, else 0.125).
void MapPoint(float worldX, float worldZ, float scale, float* u, float* v);
