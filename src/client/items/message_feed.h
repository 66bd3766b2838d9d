// The message feed: the lines of text the HUD shows for a while (chat,
// kills, announcements).
#pragma once

#include <cstdint>
#include "records/message_feed.h"

// Writes a line at feedIndex and advances it (the 257th line replaces the
// oldest). A text longer than 127 characters is cut there. Returns the
// written index + 1.
int AddFeedMessage(int kind, const char* text, int subject, int range);

// Ends every line whose kind is not 0 (chat survives a game reset).
void EndNonChatFeedMessages();

// Clears the feed (start-up state; also starting or joining a game).
void ResetMessageFeed();
