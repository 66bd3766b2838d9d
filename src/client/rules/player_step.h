// The host's per-step update of every player.
#pragma once

// The host's per-step player update.
void UpdatePlayers();
