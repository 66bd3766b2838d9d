// Intel documents: a short coded text that tells one corporation about one
// of the day's file-trade projects, on a disk left in a laboratory lobby or
// carried by a town car, announced with a memo.
#pragma once

#include <cstdint>

constexpr int INTEL_SENTENCE_SIZE = 256;
constexpr int INTEL_PICK_TRIES = 100;
constexpr int INTEL_ORDER_SWAPS = 64;
constexpr int32_t INTEL_COUNTDOWN_AFTER_DOCUMENT = 11;
constexpr int32_t INTEL_CAR_EXPIRY = 216000;   // one game hour

extern int32_t intelDocumentCount;   // number of the last intel file name

// The sentence pickers: each empties out and appends one sentence chosen by
// one draw of the generator.
void PickLabSentence(char* out, int size, const char* streetA, const char* streetB);
void PickProjectSentence(char* out, int size, const char* projectName);
void PickValueSentence(char* out, int size);
void PickChatterSentence(char* out, int size);
void PickFileSentence(char* out, int size, const char* fileWord);
// The order of the three sentences: (0, 1, 2) swapped 64 times by
// i = rand % 3, then j = rand % 3.
void DrawIntelSentenceOrder(int order[3]);
// Writes, delivers and announces at most one intel document for the
// corporation.
void WriteIntelDocument(int corporation);
// No documents written (start-up state).
void ResetIntel();
