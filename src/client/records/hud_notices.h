// The HUD's notice lines: a ring of 32 that the game tick ages.
#pragma once

#include <cstdint>

constexpr int HUD_NOTICE_COUNT = 32;
constexpr int HUD_NOTICE_TEXT_SIZE = 516;

struct HudNotice
{
    int32_t ticksLeft;                  // drawn while above 0; the game tick lowers it
    char text[HUD_NOTICE_TEXT_SIZE];    // NUL-terminated
};

extern HudNotice hudNotices[HUD_NOTICE_COUNT];
extern int32_t hudNoticeIndex;          // the write index, 0..31
