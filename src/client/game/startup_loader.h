// The start-up loading of everything that lives for the whole process: GL
// buffer pairs and their numbering, the random seed, the geometry pools,
// sphere meshes, world memory and block types, the item sets, then every
// model, the texture names and the tables of the sound stage.
#pragma once

// Loads every start-up asset (GL context current). Stops after the world
// memory set-up when that fails (its message shown, windowClosed set):
// nothing later could be numbered or kept.
void LoadWorldAssets();

// Loads everything that needs no GL context: the world memory, the model and
// texture slot numbers (icons -1), bullet kinds, block types, the item
// types' model files, the vehicle types' mesh files and the item sets (the
// part of LoadWorldAssets tests without a window can run). 0 when the world
// memory set-up failed; nothing else has then run.
int LoadWorldTables();
