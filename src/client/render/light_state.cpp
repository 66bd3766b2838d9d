// The world shaders' light state and its start-up values.
#include "render/light_state.h"

// A sun high in the sky, a little toward +x and +z.
static constexpr Vec3 START_DIRECTION = {0.38074980f, 0.84615511f, 0.38074980f};
static constexpr Vec3 START_AMBIENT = {0.45f, 0.45f, 0.5f};
static constexpr Vec3 START_DIFFUSE = {0.65f, 0.62f, 0.55f};

Vec3 lightDirection = START_DIRECTION;
Vec3 lightAmbient = START_AMBIENT;
Vec3 lightDiffuse = START_DIFFUSE;

void ResetLightState()
{
    lightDirection = START_DIRECTION;
    lightAmbient = START_AMBIENT;
    lightDiffuse = START_DIFFUSE;
}
