// The host's receive loop fed a run of datagrams from four platform peers,
// each behind a two-byte length and a sender byte; peer 1 starts as a
// connected client with a player. Whatever arrives, the client table stays
// within its 255 records (the recorder's record untouched), every command
// ring index stays inside the ring, and the ticket list within its room.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "client_tables.h"
#include "datagram_feeder.h"
#include "net/client_state.h"
#include "net/datagram_transport.h"
#include "net/host_receive.h"
#include "net/listen_server.h"
#include "net/server_roster.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_client::ResetClientTables();
    isHost = 1;
    gameSerial = 3;
    maxPlayers = 8;
    peerPacketRead = fuzz_feed::FeedDatagram;
    clientSocketOpen[0] = 0;
    currentConnection = 0;
    const int p = CreatePlayer();
    ResetClientRecord(0);
    clientStates[0].peerId = 1;
    clientStates[0].playerIndex = p;
    clientCount = 1;
    clientStates[REPLAY_RECORDER_CLIENT].eventAck = 77;
    fuzz_feed::Begin(data, size);
    for (int call = 0; call < 3 && fuzz_feed::inputLeft > 0; call++)
        ReceiveClientMessages();
    if (clientCount < 0 || clientCount > MAX_CLIENTS || clientStates[REPLAY_RECORDER_CLIENT].eventAck != 77)
        std::abort();
    for (const Player& pl : players)
        if (pl.commandWrite < 0 || pl.commandWrite >= PLAYER_COMMAND_RING_SIZE)
            std::abort();
    if (joinTicketCount < 0 || joinTicketCount > MAX_JOIN_TICKETS)
        std::abort();
    peerPacketRead = nullptr;
    return 0;
}
