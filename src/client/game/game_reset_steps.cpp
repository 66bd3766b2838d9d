#include "game/game_reset_steps.h"

#include "audio/mixer.h"
#include "audio/sound_scene.h"
#include "controls/local_input.h"
#include "controls/watch_camera.h"
#include "net/new_game_replication.h"
#include "rules/game_rules.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"

void ResetGameAboveRules()
{
    // The last game's sounds fade out; the engines of the next game's
    // vehicles claim their loops anew.
    engineSlotCount = 0;
    StopAllVoices();

    // The team modes open the side choice at the start of every game; a
    // replay is only watched.
    playerMenuOpen = IsTeamChoiceMode(gameMode) && !replayPlaying ? 1 : 0;

    // The humans of the last game are gone; a replay's viewer keeps the one
    // he watches.
    if (!replayPlaying)
        followedHuman = -1;
    deathCameraTimer = 0;

    ClearReplicationForNewGame();
}
