// The listen server's account roster file ("server.vlk" in the per-user
// folder) and the start-up load of the roster with the operator's lists.
#pragma once

#include <cstdint>

constexpr int32_t ROSTER_FILE_VERSION = 8;
constexpr int32_t ROSTER_FILE_OLD_VERSION = 7;   // records without score and crime
constexpr int ROSTER_HEADER_BYTES = 12;
constexpr int ROSTER_RECORD_BYTES = 88;
constexpr int ROSTER_OLD_RECORD_BYTES = 80;
constexpr char ROSTER_FILE_NAME[] = "server.vlk";

// A fresh random serverId, then the roster file, the admin list and the ban
// list. A missing or refused roster file leaves the roster empty.
void LoadServerDatabase();
// Reads the roster file at path; 1 when it was taken (whole or in part), 0
// when it was missing or refused (the roster is then empty and serverId
// unchanged). A file that was refused or only partly read is copied aside to
// "<path>.damaged-N" (logged with its new name) and stays in place until a
// save replaces it whole; the accounts that were read stay. When such a file,
// or one that is
// there but cannot be opened, cannot be kept, rosterSavesOff is set.
int LoadServerRosterFile(const char* path);
// Writes the roster in the current version to path (crash-safe); 1 when saved.
// Nothing is written while rosterSavesOff is set.
int SaveServerRosterFile(const char* path);
// 1 when the roster file found at start-up could be neither read nor kept
// aside: saving would destroy it.
extern int rosterSavesOff;
// Saves the roster to its file in the per-user folder (nothing without one).
void SaveServerRoster();
// The roster file's path in the per-user folder.
void ServerRosterPath(char* out, int size);

// The operator's admin and ban lists (the server text files).
void LoadServerAdmins();
void LoadServerBans();
