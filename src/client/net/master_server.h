// The master server: its address (asked of its web host, or the fixed
// fallback) and the login that gives this player an account and a phone
// number. Login answers count only when they come from the master's own
// address and port.
#pragma once

#include <cstdint>

constexpr uint16_t FALLBACK_MASTER_PORT = 27592;
// The web host that names the master server, and the master's own address
// when no web host names it (read by the program's start-up).
#define MASTER_HOST_ENV "VELMORA_MASTER_HOST"
#define MASTER_ADDRESS_ENV "VELMORA_MASTER_ADDRESS"
constexpr int MASTER_INFO_TEXTS = 8;
constexpr int MASTER_INFO_TEXT_SIZE = 64;
constexpr int MASTER_INFO_TEXT_CHARACTERS = 32;
constexpr int MASTER_ANSWER_LIMIT = 8192;       // bytes of the HTTP answer looked at
constexpr int MAX_APP_TICKET_SIZE = 1024;
constexpr int PLAYER_NAME_WIRE_SIZE = 32;
constexpr uint32_t LOGIN_RESEND_MS = 1000;
constexpr int32_t MASTER_SILENT_REQUESTS = 3;

// Master-server message types.
constexpr int MSG_MASTER_LISTING = 64;
constexpr int MSG_MASTER_JOIN_TICKET = 66;
constexpr int MSG_MASTER_TICKET_LOGIN = 'H';
constexpr int MSG_MASTER_KEY_LOGIN = 'I';
constexpr int MSG_MASTER_SERVER_LIST = 'J';
constexpr int MSG_MASTER_JOIN_TOKEN = 'K';

// loginState values.
constexpr int32_t LOGIN_NEEDS_KEY = 0;
constexpr int32_t LOGIN_KEY_HELD = 1;
constexpr int32_t LOGIN_DONE = 2;
constexpr int32_t LOGIN_REFUSED = -1;

extern uint32_t masterAddress;   // IPv4, host order, 0 none
extern uint16_t masterPort;
extern char masterInfoText[MASTER_INFO_TEXTS][MASTER_INFO_TEXT_SIZE];   // texts of the address answer
extern int32_t loginState;       // LOGIN_...
extern uint32_t loginTimer;      // clock time of the last login request
extern int32_t loginTicketReady; // 1 once the platform's ticket is in appTicket
extern int32_t loginTicketRequested;
extern int32_t appTicketSize;
extern uint8_t appTicket[MAX_APP_TICKET_SIZE];   // a credential: never logged
extern int32_t accountId;
extern int32_t accountKey;       // a credential: never logged, 0 none
extern int32_t phoneNumber;      // the player's 7-digit number once logged in
// Login requests sent since the master last answered; from
// MASTER_SILENT_REQUESTS on, the player is told that no master answers.
extern int32_t loginUnanswered;

// Asks the platform for its application ticket; the program installs it when
// the platform is available, and the answer is stored with StoreAppTicket.
// Null: no platform, so no ticket login is tried.
using AppTicketRequestFunction = void (*)();
extern AppTicketRequestFunction appTicketRequest;

// Stores the platform's ticket (refused when longer than the buffer).
void StoreAppTicket(const void* ticket, int32_t size);
// Reads the master's address from the answer text of length bytes (at most
// the first 8192 are looked at); 1 when a valid address and port were found.
int ParseMasterAnswer(const char* answer, int32_t length);
// Asks the master's web host (VELMORA_MASTER_HOST, "name" or "name:port")
// for its address; non-zero when one was found. Unset: 0 at once.
int vl_ConnectMasterServer();
// The per-frame step of the master-server login.
void UpdateMasterLogin();

// No address, not logged in, no ticket (start-up state).
void ResetMasterServer();
