// The folder the world files of a map are read from while a level is
// generated. The world-file loaders name their files relative to it
// ("city2.wkc", "test.qpx", "buildblock/...", "building/<name>.wkb"); the
// level generation sets it to data/<mapName> for the time of the generation
// instead of changing the process's current folder, and empties it again.
// Empty: the current folder.
#pragma once

constexpr int MAP_FOLDER_SIZE = 256;

// Sets the folder (copied; a folder that doesn't fit empties it).
void SetMapFolder(const char* folder);

// The folder, "" for the current one.
const char* MapFolder();

// Writes "<folder>/<relative>" (or relative alone when the folder is empty)
// into out. Returns 1 when it fits, 0 (out empty) when it doesn't.
int MapFilePath(char* out, int size, const char* relative);
