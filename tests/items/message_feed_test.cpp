/*
 * Checks the ring of feed messages that AddFeedMessage fills: the life given to each kind, the
 * wrap at the end, the cutting of long text and the two ways of clearing. The tests read
 * feedMessages and feedIndex directly, and feedIndex is the slot the next message will take.
 */
#include <string>

#include "items/message_feed.h"
#include "items_fixture.h"

using MessageFeedTest = ItemsTest;

TEST_F(MessageFeedTest, LivesByKind)
{
    const struct
    {
        int kind;
        int life;
    } cases[] = {{0, 600}, {1, 480}, {2, 480}, {3, 480}, {4, 600}, {5, 480}, {6, 480}};
    for (const auto& c : cases) {
        // The returned value is the index after the slot just written, hence the at - 1 below.
        const int at = AddFeedMessage(c.kind, "x", 7, 2);
        EXPECT_EQ(feedMessages[at - 1].life, c.life) << c.kind;
        EXPECT_EQ(feedMessages[at - 1].subject, 7);
        EXPECT_EQ(feedMessages[at - 1].range, 2);
    }
}

TEST_F(MessageFeedTest, RingWrapsAfter256Lines)
{
    // Starting at 17, messages 0 to 238 fill slots 17 to 255 and messages 239 to 255 fill slots 0
    // to 16, which brings the index back to 17.
    feedIndex = 17;
    for (int k = 0; k < FEED_MESSAGE_COUNT; k++)
        AddFeedMessage(0, std::to_string(k).c_str(), -1, 0);
    EXPECT_EQ(feedIndex, 17);
    EXPECT_STREQ(feedMessages[17].text, "0");
    EXPECT_STREQ(feedMessages[16].text, "255");
    EXPECT_EQ(AddFeedMessage(4, "next", -1, 0), 18);
    EXPECT_STREQ(feedMessages[17].text, "next");
    EXPECT_EQ(feedIndex, 18);
}

TEST_F(MessageFeedTest, TextIsCutToTheRecordAndEmptyTextHasNoLength)
{
    const std::string longText(300, 'a');
    // Dirties the last byte, so the zero found there later must have been written by the call.
    feedMessages[0].text[FEED_MESSAGE_TEXT_SIZE - 1] = 'z';
    AddFeedMessage(0, longText.c_str(), -1, 0);
    EXPECT_EQ(feedMessages[0].textLength, FEED_MESSAGE_TEXT_SIZE - 1);
    EXPECT_EQ(feedMessages[0].text[FEED_MESSAGE_TEXT_SIZE - 1], 0);
    EXPECT_EQ(std::string(feedMessages[0].text), longText.substr(0, 127));
    AddFeedMessage(0, "", -1, 0);
    EXPECT_EQ(feedMessages[1].textLength, 0);
    EXPECT_EQ(feedMessages[1].text[0], 0);
}

TEST_F(MessageFeedTest, GameResetEndsAllButChat)
{
    AddFeedMessage(0, "chat", 1, 0);
    AddFeedMessage(3, "notice", -1, 0);
    AddFeedMessage(6, "private", 2, 0);
    EndNonChatFeedMessages();
    EXPECT_EQ(feedMessages[0].life, 600);
    EXPECT_EQ(feedMessages[0].textLength, 4);
    for (int k : {1, 2}) {
        EXPECT_EQ(feedMessages[k].life, 0);
        EXPECT_EQ(feedMessages[k].textLength, 0);
    }
    ResetMessageFeed();
    EXPECT_EQ(feedIndex, 0);
    EXPECT_EQ(feedMessages[0].life, 0);
}
