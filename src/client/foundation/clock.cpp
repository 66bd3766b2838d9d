/*
 * Sends clock reads and sleeps through two atomic function pointers, so swapping the clock leaves
 * callers unchanged. The scripted pair shares one struct, in which a sleep moves the time that
 * later reads return.
 */
#include "foundation/clock.h"

#include <SDL.h>

#include <atomic>

namespace {

uint32_t SdlGetTicks() { return SDL_GetTicks(); }

void SdlSleep(uint32_t ms) { SDL_Delay(ms); }

// Other threads (audio, diagnostics) may read the clock while a test swaps it.
std::atomic<VlGetTicksFunction> clockGetTicks{SdlGetTicks};
std::atomic<VlSleepFunction> clockSleep{SdlSleep};

struct ScriptedClock {
    uint32_t nowMs;
    uint32_t stepPerReadMs;
    uint64_t sleepTotalMs;
    int sleepCalls;
};

ScriptedClock scripted = {};

uint32_t ScriptedGetTicks()
{
    // The step applies after the read: start 100 with step 5 reads 100, 105, 110.
    const uint32_t now = scripted.nowMs;
    scripted.nowMs += scripted.stepPerReadMs;
    return now;
}

void ScriptedSleep(uint32_t ms)
{
    scripted.nowMs += ms;
    // Summed in 64 bits, so the total keeps counting after nowMs wraps at 32 bits.
    scripted.sleepTotalMs += ms;
    ++scripted.sleepCalls;
}

} // namespace

uint32_t vl_GetTicks() { return clockGetTicks.load(std::memory_order_relaxed)(); }

void vl_Sleep(uint32_t ms) { clockSleep.load(std::memory_order_relaxed)(ms); }

void vl_SetClockFunctions(VlGetTicksFunction getTicks, VlSleepFunction sleep)
{
    clockGetTicks = getTicks ? getTicks : SdlGetTicks;
    clockSleep = sleep ? sleep : SdlSleep;
}

void vl_ResetClock()
{
    clockGetTicks = SdlGetTicks;
    clockSleep = SdlSleep;
    scripted = ScriptedClock{};
}

void vl_UseScriptedClock(uint32_t startMs, uint32_t stepPerReadMs)
{
    // Clears the sleep total and count of an earlier script before the new functions go in.
    scripted = ScriptedClock{};
    scripted.nowMs = startMs;
    scripted.stepPerReadMs = stepPerReadMs;
    clockGetTicks = ScriptedGetTicks;
    clockSleep = ScriptedSleep;
}

void vl_AdvanceScriptedClock(uint32_t ms) { scripted.nowMs += ms; }

// May move time backwards: from 100 to 90, an unsigned difference gives 4294967286. Step and sleep
// totals stay.
void vl_SetScriptedClock(uint32_t nowMs) { scripted.nowMs = nowMs; }

uint64_t vl_ScriptedSleepTotal() { return scripted.sleepTotalMs; }

int vl_ScriptedSleepCalls() { return scripted.sleepCalls; }
