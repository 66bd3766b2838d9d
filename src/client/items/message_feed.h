// The message feed: the lines of text the HUD shows for a while (chat,
// kills, announcements).
#pragma once

#include <cstdint>

constexpr int FEED_MESSAGE_COUNT = 256;
constexpr int FEED_MESSAGE_TEXT_SIZE = 128;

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

// Clears the feed (start-up state).
void ResetMessageFeed();
