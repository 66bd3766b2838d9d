// The ring of feed lines.

#include "items/message_feed.h"

#include <cstring>

FeedMessage feedMessages[FEED_MESSAGE_COUNT];
int32_t feedIndex;

namespace {

// Clears only bit 2, so the masked kind is 0 for kinds 0 and 4 alone; kind 5 leaves 1 and gets the
// short life.
constexpr int32_t FEED_KIND_LONG_MASK = ~4;  // kinds 0 and 4 live long

} // namespace

int AddFeedMessage(int kind, const char* text, int subject, int range)
{
    // Masking wraps correctly only because the count, 256, is a power of two: 255 is followed by
    // 0.
    const int index = feedIndex & (FEED_MESSAGE_COUNT - 1);
    FeedMessage* r = &feedMessages[index];
    r->kind = kind;
    // The text comes from a datagram: never copy past the record.
    size_t length = text != nullptr ? strnlen(text, FEED_MESSAGE_TEXT_SIZE - 1) : 0;
    if (length > 0)
        std::memcpy(r->text, text, length);
    r->text[length] = 0;
    r->textLength = (int32_t)length;
    r->life = (kind & FEED_KIND_LONG_MASK) == 0 ? FEED_LIFE_LONG : FEED_LIFE_SHORT;
    r->subject = subject;
    r->range = range;
    feedIndex = (index + 1) & (FEED_MESSAGE_COUNT - 1);
    return index + 1;
}

void EndNonChatFeedMessages()
{
    for (FeedMessage& m : feedMessages) {
        // Kind 4 ends here too, although AddFeedMessage gives it the same long life as chat.
        if (m.kind != 0) {
            m.life = 0;
            m.textLength = 0;
        }
    }
}

void ResetMessageFeed()
{
    std::memset(feedMessages, 0, sizeof feedMessages);
    feedIndex = 0;
}
