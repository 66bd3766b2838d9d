#include "items/particles.h"

#include <cstring>

#include "foundation/clear_table.h"

Particle particles[MAX_PARTICLES];
int32_t particleCount;

void ResetParticles()
{
    ZDClearTable(particles, sizeof particles);
    particleCount = 0;
}
