/*
 * Holds the table of drive records and clears it whole.
 */
#include "computer/file_system.h"

#include <cstring>

#include "foundation/clear_table.h"

FileSystem fileSystems[MAX_FILE_SYSTEMS];

void ResetFileSystems()
{
    ZDClearTable(fileSystems, sizeof fileSystems);
}
