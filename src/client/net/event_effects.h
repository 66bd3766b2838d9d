// Playing the effects of received game events.
#pragma once

// Plays every event from gameEventRead up to gameEventWrite.
void PlayEventEffects();
