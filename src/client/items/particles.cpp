#include "items/particles.h"

#include <cstring>

Particle particles[MAX_PARTICLES];
int32_t particleCount;

void ResetParticles()
{
    std::memset(particles, 0, sizeof particles);
    particleCount = 0;
}
