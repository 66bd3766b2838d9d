// The master server: its address (asked of its web host, or the fixed
// fallback) and the login that gives this player an account and a phone
// number.
#pragma once

#include <cstdint>

constexpr uint16_t FALLBACK_MASTER_PORT = 27592;

extern uint32_t masterAddress;   // IPv4, host order, 0 none
extern uint16_t masterPort;
extern int32_t loginState;       // 0 none, 1 key held, 2 authenticated, -1 failed
extern uint32_t loginTimer;      // clock time of the last login request
extern int32_t loginTicketReady;
extern int32_t phoneNumber;      // the player's 7-digit number once logged in

// Asks the master's web host for its address; non-zero when one was found.
int vl_ConnectMasterServer();
// The per-frame step of the master-server login.
void UpdateMasterLogin();

// No address, not logged in (start-up state).
void ResetMasterServer();
