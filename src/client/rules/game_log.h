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
// A change of round state: "game: round started (<mode> mode, <count>)"
// when it begins to run, "game: round is over (<mode> mode, <count>)" when
// it ends. The count says what the round counter is: in a week of five
// rounds (Versus, or Round with weekly rounds) "round n of the week, <day>";
// in every other game "game counter n", which only counts the host's games.
void LogRoundChange(int32_t before, int32_t after);
// The counter was set by hand before the coming reset (the first player on
// an empty dedicated server, an admin's "/resetgame r" or "v" set it to 5):
// why, a string constant, for the next LogNewGame line; null for none.
void NoteRoundCounterSet(const char* why);
// The host's line at each game reset, once the counter has moved:
// "game: new game (<mode> mode, <count>)", saying when a new week starts
// and why the counter was set by hand.
void LogNewGame(bool newWeek);
