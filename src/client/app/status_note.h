// The watchdog's status line names where the local player is, so that a
// log of a hung or slow game says what he was doing: his human's place,
// heading and view, his seat and what his hands hold.
#pragma once

#include <cstddef>
#include <cstdint>

// The note for the local player now ("" outside a game or without a human).
void FormatLocalStatusNote(char* out, size_t size);
// The whole note: "frames N drawn" (the frames the program has drawn since
// its start, so that a reader of the log can tell a program that draws from
// one that stands still, whatever the frames cost), then " | " and the local
// player's note when there is one.
void FormatStatusNote(char* out, size_t size, uint32_t frames);
// Counts the frame and hands the note to the diagnostics console (once a
// frame).
void UpdateLocalStatusNote();
