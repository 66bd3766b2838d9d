// The front end's server browser and connect screen: finding game servers
// (LAN broadcasts and the master server's list), listing them sixteen rows
// a page, and joining the chosen one (password, join token from the master,
// join request, refusal text or game information). Answers count only from
// the party that should send them: the master's list and tokens from the
// master's address, refusals and game information from the chosen server.
#pragma once

#include <cstdint>

constexpr int PROTOCOL_VERSION = 38;
constexpr int PROTOCOL_REVISION = 5;
// The layout of the state messages: 72, not the 71 of the layout with the
// narrower index fields (human's vehicle and player, item's parent, vehicle's
// driver, traffic count and runs, the voice slot's speaker and relay, the
// item- and human-presence events). A peer of 71 would be read field-shifted,
// so a join that carries any other value is refused as incompatible.
constexpr int DATA_VERSION = 72;

constexpr int MAX_QUERY_TARGETS = 8192;
constexpr int MAX_SERVER_LIST = 8192;
constexpr int SERVER_ROWS_PER_PAGE = 16;
constexpr int SERVER_NAME_SIZE = 32;
constexpr int MASTER_LIST_CHUNK = 128;       // list entries in one master answer
constexpr int QUERY_IDLE_STEPS = 10;         // pacing steps at the end of each query cycle that send nothing
constexpr uint32_t QUERY_PACING_MS = 10;
constexpr uint32_t JOIN_RESEND_MS = 200;
constexpr int JOIN_PASSWORD_SIZE = 64;
constexpr int JOIN_PASSWORD_TYPED = 24;      // characters the password box takes
constexpr int JOIN_PASSWORD_SENT = 32;       // bytes of it in the join request
constexpr int JOIN_REFUSAL_SIZE = 64;
constexpr int REFUSAL_LENGTH_BITS = 6;

// Message types of the master server used here (client to master and back).
constexpr int MSG_MASTER_LIST = 74;
constexpr int MSG_JOIN_TOKEN = 75;

// joinState values.
constexpr int32_t JOIN_PASSWORD_ENTRY = 0;
constexpr int32_t JOIN_ASKING_TOKEN = 1;
constexpr int32_t JOIN_ASKING_SERVER = 2;
constexpr int32_t JOIN_ACCEPTED = 3;
constexpr int32_t JOIN_REFUSED = 4;

// masterListState values.
constexpr int32_t MASTER_LIST_NOT_ASKED = 0;
constexpr int32_t MASTER_LIST_ASKING = 1;
constexpr int32_t MASTER_LIST_ARRIVED = 2;

// One address the browser asks.
struct QueryTarget
{
    uint32_t address;   // IPv4, host order
    uint16_t port;
};

// One server that answered.
struct ServerListEntry
{
    int32_t version;
    int32_t revision;
    int32_t dataVersion;
    char name[SERVER_NAME_SIZE + 1];   // always NUL-terminated here
    int32_t serverId;
    uint32_t address;                  // where the answer came from, host order
    uint16_t port;
    int32_t publicAddress;             // the server as the master sees it
    uint16_t publicPort;
    int32_t players;
    int32_t maxPlayers;
    int32_t ping;                      // ms
    int32_t gameType;
    int32_t hasPassword;
};

extern QueryTarget queryTargets[MAX_QUERY_TARGETS];
extern int32_t queryTargetCount;
extern int32_t lanTargetCount;
extern ServerListEntry serverList[MAX_SERVER_LIST];
extern int32_t serverListCount;
extern int32_t serverListPage;
extern int32_t queryCursor;
extern int32_t masterListState;
extern uint32_t netTimer;             // clock time of the last pacing step or join request
extern int32_t joinState;             // JOIN_...
extern char joinPassword[JOIN_PASSWORD_SIZE];
extern char joinRefusal[JOIN_REFUSAL_SIZE];
extern int32_t joinToken;
extern int32_t publicAddress;         // the chosen server as the master sees it
extern uint16_t publicPort;
extern int32_t joinedServerId;        // the chosen server's id, 0 none
extern uint32_t joinedServerWords[2]; // the pair of words kept for that id

// Empties the list and the targets and collects the LAN broadcast targets.
void ResetServerList();
// The server list screen (MENU_SERVER_LIST): rows, paging, querying and
// reading the answers.
void DrawServerBrowser();
// Custom drawing of one server row (the entry in arg1).
void DrawServerRow(int entry, int unused, float x, float y, float w, float h, int flags);
// The list's column headers and the two counters.
void DrawServerListHeader();
// Picks entry i: the connect screen takes over.
void ChooseServer(int entry);
// The connect screen (MENU_CONNECT): password box, token and join requests,
// answers.
void DrawConnectMenu();
// 1 when the message in receiveStream came from the server being joined.
int FromChosenServer();
// Reads game information (type 6, cursor after the type byte) and takes
// it only when whole, with a joinable mode and a safe map name; 0 refused.
int ReadGameInformation();
// "Connecting" or the refusal text.
void DrawConnectStatus();
// The join request's looks word from the six character settings.
int32_t PackJoinLooks(int gender, int head, int skin, int hairColor, int hairStyle, int eyes);

// Empty list, no join (start-up state).
void ResetServerBrowser();
