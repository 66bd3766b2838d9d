/*
 * Switches the process-wide working folder and back, so nested scopes must be left in reverse
 * order of entry.
 */
#include "support/folder_scope.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

std::string TestGameDataFolder()
{
    const char* dir = std::getenv("VELMORA_DATA_DIR");
    return dir && *dir ? dir : "data";
}

bool CwdScope::Enter(const std::string& dir)
{
    Leave();
    char cwd[PATH_MAX];
    previous = getcwd(cwd, sizeof(cwd)) ? cwd : "";
    // Without a known folder to return to, no change is made.
    entered = !previous.empty() && chdir(dir.c_str()) == 0;
    return entered;
}

void CwdScope::Leave()
{
    if (entered && chdir(previous.c_str()) != 0)
        std::perror("chdir back");
    entered = false;
}
