// Calls of the game tick into the transport and replication code. Stand-ins
// with empty bodies until those subsystems land; each is replaced by the
// real function of the same name.
#pragma once

// Replication: replay playback feeds the next recorded frame.
void StepReplayPlayback();
// Host: heartbeat to the master server, client datagrams, snapshots.
void UpdateServerHeartbeat();
void ReceiveClientMessages();
void SendSnapshots();
// Joined client: input to the server, server datagrams.
void SendClientInput();
void ReceiveServerMessages();
// Copies the humans, vehicles and items into the tick-state ring slot of
// gameTick and sets lastStoredTick.
void StoreTickState();
// Plays every event from gameEventRead up to gameEventWrite.
void PlayEventEffects();
// Writes every complete, unapplied data stream record into its item.
void ApplyDataStreams();
