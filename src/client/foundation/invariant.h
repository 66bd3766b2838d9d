#pragma once

// The invariant check: a condition that only a bug of ours can break (a row
// naming a freed body, an index taken from our own records outside its
// table). A failed check writes one line with the expression, file and line
// to the diagnostics log and to stderr, then aborts.
//
// It stays on in every build. Each check is a compare and a branch on values
// already in registers, far below the cost of the work around it, and a
// release build that carried on past a broken invariant would write through
// the bad index into a neighbouring table: the crash would come later, far
// from its cause, or never, with the game's state quietly wrong. Stopping at
// the check gives the player's log the file and line.
//
// Data from outside (files, datagrams, settings) is never checked with it: a
// bad file is refused quietly with one log line instead.
//
//   VL_ASSERT(bodyIndex >= 0 && bodyIndex < MAX_RIGID_BODIES);

[[noreturn]] void vl_invariant_failed(const char* expression, const char* file, int line);

#define VL_ASSERT(condition) \
    ((condition) ? (void)0 : vl_invariant_failed(#condition, __FILE__, __LINE__))

// 1 when index lies in [0, count).
#define VL_ASSERT_INDEX(index, count) VL_ASSERT((index) >= 0 && (index) < (count))
