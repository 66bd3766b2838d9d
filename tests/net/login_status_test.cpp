// The login status line: one text per login state, the phone number with
// its leading zeros, and the ticket that replaces an earlier one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "net/login_status.h"
#include "net/master_server.h"
#include "net/net_reset.h"

namespace {

// Checks the status line by writing the login globals directly, or through StoreAppTicket, and
// comparing the text that LoginStatusText builds from them. No socket or master takes part.
// Because that state is global, the fixture resets it around each test. RequestNothing serves as a
// non-null appTicketRequest, which the text takes as a platform being present.
void RequestNothing() {}

class LoginStatusTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetNetState(); }
    void TearDown() override { ResetNetState(); }
};

// Returns a std::string so that EXPECT_EQ compares characters, not pointers.
std::string StatusText()
{
    char text[LOGIN_STATUS_TEXT_SIZE];
    LoginStatusText(text, sizeof text);
    return text;
}

TEST_F(LoginStatusTest, TextFollowsTheLoginState)
{
    struct Case
    {
        int32_t state;
        bool platform;
        int32_t ticketReady;
        int32_t phone;
        const char* want;
    };
    // While a key is needed, a missing platform outweighs a ready ticket. The number splits at its
    // last four digits, each side zero-padded: 42 gives 000 and 0042, while -1 read as unsigned is
    // 4294967295, giving 429496 and 7295.
    const Case cases[] = {
        {LOGIN_NEEDS_KEY, false, 0, 0, "Steam Init Failed"},
        {LOGIN_NEEDS_KEY, false, 1, 0, "Steam Init Failed"},
        {LOGIN_NEEDS_KEY, true, 0, 0, "Steam Ticket..."},
        {LOGIN_NEEDS_KEY, true, 1, 0, "Steam Auth..."},
        {LOGIN_KEY_HELD, true, 1, 0, "ZD Auth..."},
        {LOGIN_KEY_HELD, false, 0, 0, "ZD Auth..."},
        {LOGIN_DONE, true, 1, 42, "000-0042"},
        {LOGIN_DONE, true, 1, 5551234, "555-1234"},
        {LOGIN_DONE, true, 1, 10000, "001-0000"},
        {LOGIN_DONE, true, 1, 9999999, "999-9999"},
        // A number that is negative as a signed word prints without a minus.
        {LOGIN_DONE, true, 1, -1, "429496-7295"},
        {LOGIN_REFUSED, true, 1, 5551234, ""},
        {3, true, 1, 5551234, ""},
    };
    for (const Case& c : cases) {
        // Every row sets all four globals, so nothing carries over from the row before.
        loginState = c.state;
        appTicketRequest = c.platform ? RequestNothing : nullptr;
        loginTicketReady = c.ticketReady;
        phoneNumber = c.phone;
        EXPECT_EQ(StatusText(), c.want) << "state " << c.state << " phone " << c.phone;
    }
}

TEST_F(LoginStatusTest, ShortBufferIsCutAndEnded)
{
    loginState = LOGIN_KEY_HELD;
    char text[4];
    // The filler makes a missing terminator show up.
    std::memset(text, 'x', sizeof text);
    // The result counts the characters kept, not the ten of the full "ZD Auth...".
    EXPECT_EQ(LoginStatusText(text, sizeof text), 3);
    EXPECT_STREQ(text, "ZD ");
}

TEST_F(LoginStatusTest, TicketStoredReplacedOrRefused)
{
    appTicketRequest = RequestNothing;
    loginState = LOGIN_NEEDS_KEY;
    uint8_t first[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    StoreAppTicket(first, 8);
    EXPECT_EQ(loginTicketReady, 1);
    EXPECT_EQ(appTicketSize, 8);
    EXPECT_EQ(StatusText(), "Steam Auth...");

    uint8_t second[3] = {9, 9, 9};
    // Shorter than the first ticket, so a size left at 8 would be noticed.
    StoreAppTicket(second, 3);
    EXPECT_EQ(appTicketSize, 3);
    EXPECT_EQ(appTicket[0], 9);
    EXPECT_EQ(loginTicketReady, 1);

    // Exactly the buffer's size is kept; one byte more is refused whole.
    static uint8_t big[MAX_APP_TICKET_SIZE + 1];
    std::memset(big, 7, sizeof big);
    StoreAppTicket(big, MAX_APP_TICKET_SIZE);
    EXPECT_EQ(appTicketSize, MAX_APP_TICKET_SIZE);
    // Cleared by hand, since the accepted ticket had set it; a refused one must not raise it
    // again.
    loginTicketReady = 0;
    StoreAppTicket(big, MAX_APP_TICKET_SIZE + 1);
    EXPECT_EQ(loginTicketReady, 0);
    EXPECT_EQ(appTicketSize, MAX_APP_TICKET_SIZE);
    EXPECT_EQ(StatusText(), "Steam Ticket...");
}

}  // namespace
