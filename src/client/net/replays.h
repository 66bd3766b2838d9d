// Recording and playing replays. A host appends one frame per step to the
// replay buffer: a header frame (game mode and map) when a recording starts,
// then one tick frame per step (round state, the world snapshot as the
// recorder client 255 sees it, the step's game events). Playback feeds the
// frames through the same readers a joined client uses. A replay file is a
// 12-byte header (1, version 72, frame byte count) and the frames.
//
// A host's recording is written out as it goes, so that a long game takes
// no more memory at its end than at its start: its frames collect in the
// buffer and go, a slice at a time, to a file of its own in the per-user
// folder (REPLAY_RECORDING_FILE_NAME as a save's temporary), which at the
// game's end either becomes the replay file (/savereplay, or a clean stop
// with a save asked) or is removed. One that a killed program left behind
// goes at the next start with the save's other temporaries. Without a
// usable per-user folder the recording is held in memory whole, as a
// viewer holds a loaded replay.
//
// The recording buffer and the playback counters are the game tick's
// (replayPlaying, replayPosition, replaySize, replaySeekTick and
// replaySnapshotCount in sim/game_tick.h; replayBuffer and replayCapacity in
// world/world_memory.h); the save requests are the rules'
// (replayPendingSaves in rules/game_reset.h), written by WritePendingReplay
// below; the
// recorder's position in the game event ring is the ring's
// (replayEventRead in sim/game_events.h).
#pragma once

#include <cstdint>

// Writes the recorded replay bytes to the first free "replay%03d.vlp" of the
// folder (with its trailing slash; "" the per-user folder, else the working
// folder): numbers 1 to REPLAY_NUMBER_MAX, each name taken when anything
// stands under it; never over an existing file. Lowers replayPendingSaves
// whether or not the file could be written. Logs "Replay saved: <path>"
// (with "(recording stopped at m:ss: <reason>)" after it when the recording
// had to stop) or why not, and leaves the line for the admins' screens in
// replaySaveNote.
// Returns the number used, or 0 when nothing was written.
// It ends the recording in every case: its file (kept as the replay or not)
// is given up and replayPosition and replaySize are 0 afterwards; a
// recording held in memory stays in the buffer.
int WritePendingReplay(const char* folder);
// A clean stop (the dedicated server's SIGTERM or SIGINT; a host's Quit,
// closed window or Exit Game) writes the recording an admin asked to keep,
// as the next reset would have: none follows. Its line is
// WritePendingReplay's. Returns the number used; 0 when nothing was asked,
// while a replay is watched, or when the file could not be written. With
// nothing asked the recording's file is removed.
int WriteKeptReplayAtStop();

// The recording's file: "<per-user folder>/recording.vlp.saving-PID-N".
constexpr char REPLAY_RECORDING_FILE_NAME[] = "recording.vlp";
// The most frame bytes a recording with a file holds in the buffer before
// they go out to it (one write about every two seconds at 128 players).
constexpr int32_t REPLAY_SPOOL_FLUSH_BYTES = 1 << 20;
// Bytes of this recording already in its file; the buffer holds the ones
// from there to replayPosition. 0 for a recording held in memory.
extern int32_t replaySpooledBytes;

// Frame type bytes.
constexpr int32_t REPLAY_FRAME_HEADER = 6;
constexpr int32_t REPLAY_FRAME_TICK = 5;
// A header frame: type byte, 4-bit mode, 32-byte map name, final byte.
constexpr int REPLAY_HEADER_FRAME_BYTES = 35;
constexpr int REPLAY_MAP_NAME_BYTES = 32;
// The file: int32 REPLAY_FILE_MAGIC, int32 REPLAY_FILE_VERSION, int32 size.
constexpr int32_t REPLAY_FILE_MAGIC = 1;
// The frames hold state messages, so a replay carries the state messages'
// layout version (DATA_VERSION): one of 71 has the narrower fields and would
// play back misread.
constexpr int32_t REPLAY_FILE_VERSION = 72;
constexpr int REPLAY_FILE_HEADER_BYTES = 12;
// Field widths of a tick frame's round words.
constexpr int REPLAY_ROUND_STATE_BITS = 4;
constexpr int REPLAY_ROUND_TIMER_BITS = 24;
constexpr int REPLAY_WORLD_CLOCK_BITS = 30;

// 1 once a frame could not be kept (the buffer could grow no further, or
// the frame passed the send buffer): the rest of this game is not recorded,
// since a later frame would be a delta against the dropped one.
// replayStopTicks is the tick frames kept before it, replayStopReason why
// ("out of memory", "size limit", "frame too large", or the error of a
// write to the recording's file, "No space left on device"); the save says
// both.
extern int32_t replayRecordingStopped;
extern int32_t replayStopTicks;
constexpr int REPLAY_STOP_REASON_SIZE = 24;
extern char replayStopReason[REPLAY_STOP_REASON_SIZE];
// Why the last LoadReplay refused its file, for the viewer to show ("" after
// a load that worked).
constexpr int REPLAY_REFUSAL_SIZE = 64;
extern char replayRefusal[REPLAY_REFUSAL_SIZE];

// Appends this host step's frames to the replay buffer (the header frame
// first when replayPosition is 0, and the recording's file made), growing
// the buffer as they need or writing them out to the file. Call
// after BuildWorldSnapshot, before any client is served; it uses the send
// buffer.
void RecordReplayFrame();
// Loads a replay file into the replay buffer (replayPosition 0). The header
// and the first frame are checked before anything more is read; the rest
// comes a slice at a time, the buffer growing only with what was read, and
// replayLoadStopRequested is asked before each slice. Every frame is
// checked as it comes in, decoded through the readers playback uses (the
// game's own values they set are given back after; the receiver's slots
// are left empty): a damaged frame (an unknown type, a field out of range,
// a frame running past the data) refuses the file once it is read, with
// replayRefusal "its frame at byte N is damaged". Returns 1 when loaded; a
// missing, foreign, damaged or oversized file, one with a hole among its
// frames, one there is no memory for, or a load the program was asked to
// stop leaves replaySize 0 and the buffer at its start size, logs one line
// and returns 0.
int LoadReplay(const char* path);
// Frame bytes a load reads between two questions to replayLoadStopRequested.
constexpr int32_t REPLAY_LOAD_SLICE_BYTES = 1 << 20;
// Non-zero when the program is to stop (a signal, a closed window): a load
// then ends at once. Null asks nothing.
extern int (*replayLoadStopRequested)();
// Bytes of the file the last LoadReplay read, its header's included.
extern int64_t replayLoadedFileBytes;
// Decodes the frame at replayPosition and moves past it; nothing when no
// frame is left. A frame that does not decode (an unknown type byte
// included) ends the data there (one log line), so playback stops on the
// last good frame.
void StepReplayPlayback();
// The number of the "replay%03d.vlp" name a save would use in folder
// ("" the working folder; with a trailing slash otherwise): the first of
// 1..REPLAY_NUMBER_MAX under which nothing stands, else 0 (none free).
int NextReplayFileNumber(const char* folder);

// No recording, nothing loaded (start-up state).
void ResetReplays();
