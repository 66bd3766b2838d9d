// The physics step: advances the physical world by one tick on the program
// that runs the game, in a fixed order of stages (each stage reads what the
// stages before it wrote in the same tick). It orders the simulation core's
// stages (integration, the joint solver) with the humans', items' and
// vehicles' own steps, so it stands above all of them; each stage is
// reported to physicsStageHook (sim/physics_step.h) before it runs.
#pragma once

void StepPhysics();
