// The game's own lines in the diagnostics log, for the admin of a server:
// who joined and left, who changed team, and when a round started and
// ended (the admin commands are logged where they run). One line each.
#pragma once

#include <cstdint>

// "game: <name> joined (player p, account id, from a.b.c.d:port)"; a
// platform peer is named by its id.
void LogPlayerJoined(int player, uint32_t address, uint16_t port, uint64_t peer);
// "game: <name> left (<why>)".
void LogPlayerLeft(int player, const char* why);
// "game: <name> joined <team>", or "... became an observer" or "... left
// <team>", when the player's corporation changes from before.
void LogTeamChange(int player, int before);
// A change of round state: "game: round n started (<mode>)" when it begins
// to run, "game: round n is over" when it ends.
void LogRoundChange(int32_t before, int32_t after);
