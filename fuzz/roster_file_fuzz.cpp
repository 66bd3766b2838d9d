// Roster files of any content: a file is taken whole, in part or refused,
// and the roster count always lies within the table.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "net/account_roster.h"
#include "net/server_roster.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // In TMPDIR (scripts/test puts it in memory): a damaged file is kept
    // aside by the crash-safe save, which flushes it to the disk each input.
    static char path[512];
    if (path[0] == 0) {
        const char* folder = std::getenv("TMPDIR");
        if (folder == nullptr || folder[0] == 0)
            folder = "/tmp";
        if (std::snprintf(path, sizeof path, "%s/roster_fuzz_%d.vlk", folder, (int)getpid()) >= (int)sizeof path)
            std::snprintf(path, sizeof path, "/tmp/roster_fuzz_%d.vlk", (int)getpid());
    }
    FILE* f = std::fopen(path, "wb");
    if (f == nullptr)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    ResetServerRoster();
    LoadServerRosterFile(path);
    // A damaged file is moved aside beside it; the next input starts clean.
    char aside[sizeof path + 16];
    std::snprintf(aside, sizeof aside, "%s.damaged-1", path);
    unlink(aside);
    if (serverAccountCount < 0 || serverAccountCount > MAX_SERVER_ACCOUNTS)
        std::abort();
    for (int32_t a = 0; a < serverAccountCount; a++)
        if (serverAccounts[a].name[ACCOUNT_NAME_SIZE - 1] != 0)
            std::abort();
    return 0;
}
