// Computer-controlled players.
#pragma once

// Chooses a computer-controlled player's inputs for this step.
void ControlBotPlayer(int player);
