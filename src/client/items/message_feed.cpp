#include "items/message_feed.h"

#include <cstring>

FeedMessage feedMessages[FEED_MESSAGE_COUNT];

void ResetMessageFeed()
{
    std::memset(feedMessages, 0, sizeof feedMessages);
}
