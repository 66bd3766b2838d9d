// Process entry of the game client.
#include "foundation/version.h"

#include <cstdio>

int main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    std::printf("Velmora %s\n", VELMORA_VERSION_TEXT);
    return 0;
}
