#include "foundation/game_random.h"

namespace {
// The C run-time library starts as if seeded with 1.
uint32_t gameRandState = 1;
}

void vl_srand(uint32_t seed) { gameRandState = seed; }

int vl_rand()
{
    gameRandState = gameRandState * 214013u + 2531011u;
    return (int)((gameRandState >> 16) & GAME_RAND_MAX);
}

uint32_t vl_GetRandState() { return gameRandState; }

void vl_SetRandState(uint32_t state) { gameRandState = state; }
