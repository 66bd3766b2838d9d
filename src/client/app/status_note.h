// The watchdog's status line names where the local player is, so that a
// log of a hung or slow game says what he was doing: his human's place,
// heading and view, his seat and what his hands hold.
#pragma once

#include <cstddef>

// The note for the local player now ("" outside a game or without a human).
void FormatLocalStatusNote(char* out, size_t size);
// Hands the note to the diagnostics console (once a frame).
void UpdateLocalStatusNote();
