#pragma once

#include <cstdint>

// The one millisecond clock every subsystem reads. By default it is SDL's
// (milliseconds since SDL started, wrapping after ~49 days) and sleeping is
// SDL_Delay. Tests install a scripted clock so that tick pacing, budgets and
// time-outs run without real waiting and give the same result every time.

// Milliseconds from an arbitrary start; compare with unsigned subtraction.
uint32_t vl_GetTicks();

// Waits about ms milliseconds (with a scripted clock: advances its time).
void vl_Sleep(uint32_t ms);

using VlGetTicksFunction = uint32_t (*)();
using VlSleepFunction = void (*)(uint32_t ms);

// Replaces the clock. A null function restores that half to SDL's.
void vl_SetClockFunctions(VlGetTicksFunction getTicks, VlSleepFunction sleep);

// Puts SDL's clock back (both halves) and clears the scripted clock.
void vl_ResetClock();

// ---- Ready-made scripted clock for tests -----------------------------------
// After vl_UseScriptedClock(start), vl_GetTicks() returns the scripted time,
// which moves only through vl_Sleep (by exactly the requested amount),
// vl_AdvanceScriptedClock, or the optional per-read step (time added after
// each vl_GetTicks read, so a loop that spins on the clock still ends).
void vl_UseScriptedClock(uint32_t startMs, uint32_t stepPerReadMs = 0);
void vl_AdvanceScriptedClock(uint32_t ms);
void vl_SetScriptedClock(uint32_t nowMs);
// Total milliseconds requested through vl_Sleep while scripted, and how many
// sleep calls were made: lets a test check that a loop waited, not spun.
uint64_t vl_ScriptedSleepTotal();
int vl_ScriptedSleepCalls();
