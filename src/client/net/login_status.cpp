// The login status line. The platform counts as available when the program
// installed its ticket request, which it does exactly when the platform
// started.
#include "net/login_status.h"

#include <cstdio>

#include "draw/text.h"
#include "net/master_server.h"

// Turns the login globals kept by the master-server login into two texts, a short one for the
// corner of a screen and a longer one for the server browser. Both writers only read that state,
// clip to the caller's buffer and return the length that fitted, so a length of 0 tells the caller
// there is nothing to show.
constexpr uint32_t PHONE_NUMBER_SPLIT = 10000;

int LoginStatusText(char* out, int size)
{
    if (size <= 0)
        return 0;
    const char* text = "";
    char number[LOGIN_STATUS_TEXT_SIZE];
    if (loginState == LOGIN_NEEDS_KEY) {
        if (appTicketRequest == nullptr)
            text = "Steam Init Failed";
        else if (!loginTicketReady)
            text = "Steam Ticket...";
        else
            text = "Steam Auth...";
    } else if (loginState == LOGIN_KEY_HELD) {
        text = "ZD Auth...";
    } else if (loginState == LOGIN_DONE) {
        // Unsigned, so that a number from a broken master never prints a minus.
        const uint32_t n = (uint32_t)phoneNumber;
        // The zero padding keeps the 3-4 digit shape for small numbers: 1234567 gives 123-4567,
        // and 50042 gives 005-0042.
        std::snprintf(number, sizeof number, "%03u-%04u", n / PHONE_NUMBER_SPLIT, n % PHONE_NUMBER_SPLIT);
        text = number;
    }
    const int length = std::snprintf(out, (size_t)size, "%s", text);
    // snprintf reports the length it wanted, not what it stored: 13 characters into a size of 8
    // leave 7 and the NUL, so 7 is returned.
    return length < size ? length : size - 1;
}

int BrowserLoginText(char* out, int size)
{
    if (size <= 0)
        return 0;
    int length = 0;
    if (loginState == LOGIN_DONE) {
        out[0] = 0;
    } else if (loginState == LOGIN_REFUSED) {
        length = std::snprintf(out, (size_t)size, "The master server refused the login: no servers can be listed");
    } else if (appTicketRequest == nullptr) {
        length = std::snprintf(out, (size_t)size, "No player identity to log in with: no servers can be listed");
    } else if (loginUnanswered >= MASTER_SILENT_REQUESTS) {
        // The address is in host order, so its top byte is the first number printed.
        length = std::snprintf(out, (size_t)size, "No answer from the master server at %u.%u.%u.%u:%u: no servers can be listed",
                               masterAddress >> 24, (masterAddress >> 16) & 0xFF, (masterAddress >> 8) & 0xFF,
                               masterAddress & 0xFF, (unsigned)masterPort);
    } else {
        length = std::snprintf(out, (size_t)size, "Logging in to the master server...");
    }
    return length < 0 ? 0 : length < size ? length : size - 1;
}

void DrawLoginStatus()
{
    char text[LOGIN_STATUS_TEXT_SIZE];
    // A refused login ends here too, because LoginStatusText has no text for that state.
    if (LoginStatusText(text, sizeof text) == 0)
        return;
    vl_ZDDrawText(text, LOGIN_STATUS_X, LOGIN_STATUS_Y, LOGIN_STATUS_SIZE, 0, 1, 1, 1, 1);
}
