// The calls the game rules make, in the middle of a rule, into folders above
// them: a chat line that is a command runs the listen server's admin
// commands, the end of a World day or a game saves the roster file, and a key
// typed into a held computer reaches its shell, and the reset writes a
// recording that was asked for, keeps or generates the level and clears what
// the folders above keep of the last game. The program's start-up fills them
// (app/call_tables.cpp); while one is empty its call does nothing (no chat
// line is a command).
#pragma once

#include <cstdint>

struct RulesCalls
{
    // Filters the player's chat line in place and runs it as a command where
    // it is one; non-zero when the line must not be broadcast.
    int (*runChatCommand)(int player, char* text);
    // Writes the roster file (crash-safe) when there is a per-user folder.
    void (*saveServerRoster)();
    // A key typed into a held computer.
    void (*computerKeyInput)(int item, int key);
    // Writes a recording "/savereplay" asked for into the per-user folder
    // (folder "") before the reset clears it (net/replays.h).
    int (*writePendingReplay)(const char* folder);
    // The reset's level step: the level kept or generated again
    // (game/level_generation.h), whose sequence calls into the vehicles and
    // the renderer above the rules.
    int32_t (*keepOrGenerateLevel)();
    // The reset's steps in the folders above (game/game_reset_steps.h):
    // the replication rings and data-stream records, the sound, the side
    // menu and the spectator's view of the last game cleared.
    void (*resetAboveRules)();
};
extern RulesCalls rulesCalls;
