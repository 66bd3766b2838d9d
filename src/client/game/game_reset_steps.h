// The game reset's steps in the folders above the rules: the replication
// and the data-stream records, the sound, the side-choice menu and the
// spectator's view. The reset reaches them through its call table
// (rules/rules_calls.h), so every reset does them, whoever calls it.
#pragma once

void ResetGameAboveRules();
