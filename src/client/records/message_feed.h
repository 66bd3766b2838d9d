// The message feed: the lines of text the HUD shows for a while (chat,
// kills, announcements); the game tick ages them.
#pragma once

#include <cstdint>

constexpr int FEED_MESSAGE_COUNT = 256;
constexpr int FEED_MESSAGE_TEXT_SIZE = 128;
constexpr int32_t FEED_LIFE_LONG = 600;   // kinds 0 and 4
constexpr int32_t FEED_LIFE_SHORT = 480;  // every other kind

struct FeedMessage
{
    int32_t kind;              // the text channel
    int32_t life;              // ticks left; shown while above 0
    int32_t textLength;
    int32_t subject;           // human, item or player by kind; -1 none
    int32_t range;             // speech range of a spoken line
    char text[FEED_MESSAGE_TEXT_SIZE];
};

// The feed lines; a line shows while its life is above 0.
extern FeedMessage feedMessages[FEED_MESSAGE_COUNT];
// The record the next line overwrites; the oldest line is the one after it.
extern int32_t feedIndex;
