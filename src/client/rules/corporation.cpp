#include "rules/corporation.h"

#include <cstring>

Corporation corporations[CORPORATION_COUNT];

void ResetCorporations()
{
    std::memset(corporations, 0, sizeof(corporations));
}
