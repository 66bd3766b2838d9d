/*
 * Zero-initialised storage for the archive handle table, which therefore starts closed.
 */
#include "world/world_archive.h"

WorldArchive worldArchives[MAX_WORLD_ARCHIVES];
