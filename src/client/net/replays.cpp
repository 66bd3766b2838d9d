// Replays: recording the host's steps into the replay buffer, the replay
// file (one layout for the writer and the reader), and playback through the
// client's snapshot and event readers.
//
// Index:
//   [SECTION] Frame layouts
//   [SECTION] Recording
//   [SECTION] Frame decoding
//   [SECTION] Replay file
//   [SECTION] Playback
#include "net/replays.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "foundation/clear_table.h"
#include "foundation/debug_console.h"
#include "foundation/platform.h"
#include "foundation/profile_lock.h"
#include "foundation/safe_file.h"
#include "net/bit_stream.h"
#include "net/client_state.h"
#include "net/game_event_wire.h"
#include "net/snapshot_schedule.h"
#include "net/wire_coder.h"
#include "net/world_snapshot.h"
#include "rules/game_reset.h"
#include "rules/game_rules.h"
#include "rules/map_choice.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "world/binary_io.h"
#include "world/world_memory.h"

int32_t replayRecordingStopped;
int32_t replaySpooledBytes;
int32_t replayStopTicks;
char replayStopReason[REPLAY_STOP_REASON_SIZE];
char replayRefusal[REPLAY_REFUSAL_SIZE];

namespace {

// The file the replay buffer was loaded from, for the lines about its
// frames ("" when it holds this run's own recording).
constexpr int REPLAY_PATH_SIZE = 512;
char replayFilePath[REPLAY_PATH_SIZE];

}  // namespace

namespace {

// [SECTION] Frame layouts

constexpr int32_t HIGHEST_GAME_MODE = GAME_MODE_VERSUS;
constexpr int32_t HIGHEST_ROUND_STATE = ROUND_STATE_OVER;

struct ReplayHeaderFrame
{
    int32_t mode;
    char mapName[REPLAY_MAP_NAME_BYTES];
};

struct ReplayRoundWords
{
    int32_t roundState;
    int32_t roundTimer;
    int32_t worldClock;
};

// The header frame's body after the type byte.
void CodeHeaderFrame(WireCoder* c, ReplayHeaderFrame* h)
{
    CodeBits(c, &h->mode, 4);
    CodeRaw(c, h->mapName, REPLAY_MAP_NAME_BYTES);
}

// The round words that open a tick frame's body.
void CodeRoundWords(WireCoder* c, ReplayRoundWords* r)
{
    CodeBits(c, &r->roundState, REPLAY_ROUND_STATE_BITS);
    CodeBits(c, &r->roundTimer, REPLAY_ROUND_TIMER_BITS);
    CodeBits(c, &r->worldClock, REPLAY_WORLD_CLOCK_BITS);
}

// A header that names a mode this program has and a map name that may
// become part of a path (the level code builds file names from it).
bool HeaderFrameValid(const ReplayHeaderFrame* h)
{
    if (h->mode < 0 || h->mode > HIGHEST_GAME_MODE)
        return false;
    char name[REPLAY_MAP_NAME_BYTES + 1] = {};
    std::memcpy(name, h->mapName, REPLAY_MAP_NAME_BYTES);
    return name[0] == '\0' || IsSafeFileName(name);
}

// A frame starts at byte 0 of the send buffer: the type byte, then the body.
void BeginFrame(int32_t type)
{
    std::memset(sendStream.data, 0, 8);
    sendStream.data[0] = (uint8_t)type;
    BeginMessageAt(1);
}

// The frame's length: the byte under the cursor is always included, also
// when the body ends on a byte boundary (reader and writer agree on this).
int32_t FrameLength()
{
    return sendStream.size + 1;
}

// Tick frames kept of the recording (in the buffer and its file).
int32_t recordedTicks;

// The recording's file (a growing file of foundation/safe_file.h, -1 while
// the recording is held in memory alone), and the tick frames in it.
int recordingFile = -1;
int32_t spooledTicks;

// "m:ss" of a count of ticks, 60 a second.
void FormatTicks(char* out, size_t size, int32_t ticks)
{
    const int32_t seconds = ticks / TICKS_PER_SECOND;
    std::snprintf(out, size, "%d:%02d", (int)(seconds / 60), (int)(seconds % 60));
}

// file names the recording's file when it is what failed ("" otherwise).
void StopRecording(const char* reason, const char* file = "")
{
    if (!replayRecordingStopped) {
        char at[16];
        FormatTicks(at, sizeof at, recordedTicks);
        vl_debug_log("Replay recording stopped at %s (%d bytes): %s%s%s%s; the rest of this game is not recorded", at,
                     (int)replayPosition, reason, file[0] ? " (writing " : "", file, file[0] ? ")" : "");
        replayStopTicks = recordedTicks;
        std::snprintf(replayStopReason, sizeof replayStopReason, "%s", reason);
    }
    replayRecordingStopped = 1;
}

// A recording that went to a file is over: nothing of it is left here.
void ForgetRecording()
{
    replayPosition = 0;
    replaySize = 0;
    replaySpooledBytes = 0;
    spooledTicks = 0;
}

// Gives the recording's file up, removed (nothing when the recording is in
// memory): the recording is over.
void EndRecordingFile()
{
    if (recordingFile < 0)
        return;
    ZDDropGrowingFile(recordingFile);
    recordingFile = -1;
    ForgetRecording();
}

// A new recording goes to a file of its own in the per-user folder, room
// for the file header first; where there is none (no usable folder, one
// another copy holds, a file that cannot be made) it is held in memory.
void OpenRecordingFile()
{
    EndRecordingFile();
    if (profileDir[0] == '\0')
        return;
    char stem[PATH_TEXT_SIZE + 32];
    std::snprintf(stem, sizeof stem, "%s/%s", profileDir, REPLAY_RECORDING_FILE_NAME);
    if (IsInClosedProfileFolder(stem))
        return;
    recordingFile = ZDOpenGrowingFile(stem, SAVE_MODE_SHARED);
    const uint8_t room[REPLAY_FILE_HEADER_BYTES] = {};
    if (recordingFile >= 0 && ZDAppendGrowingFile(recordingFile, room, sizeof room))
        return;
    vl_debug_log("Replay recording held in memory: no file for it in %s (%s)", profileDir, std::strerror(errno));
    if (recordingFile >= 0)
        ZDDropGrowingFile(recordingFile);
    recordingFile = -1;
}

// Writes the frames in the buffer out to the recording's file. A write the
// disk refuses ends the recording with the last frame the file holds: the
// game goes on unrecorded. Returns 0 then. A refused first write leaves the
// recording to the buffer instead (returns 1, no file any more).
int FlushRecording()
{
    const int32_t buffered = replayPosition - replaySpooledBytes;
    if (recordingFile < 0 || buffered <= 0)
        return 1;
    if (ZDAppendGrowingFile(recordingFile, replayBuffer, (size_t)buffered)) {
        replaySpooledBytes = replayPosition;
        spooledTicks = recordedTicks;
        return 1;
    }
    const int error = errno;
    if (replaySpooledBytes == 0) {
        // Nothing of it went out yet: the whole recording is still in the
        // buffer, which holds the rest of this game as a recording without
        // a file does (a recording stopped at its start would begin again
        // at the next step, and fail again).
        vl_debug_log("Replay recording held in memory: cannot write %s (%s)", ZDGrowingFilePath(recordingFile),
                     std::strerror(error));
        ZDDropGrowingFile(recordingFile);
        recordingFile = -1;
        return 1;
    }
    replayPosition = replaySpooledBytes;
    replaySize = replayPosition;
    recordedTicks = spooledTicks;
    StopRecording(std::strerror(error), ZDGrowingFilePath(recordingFile));
    return 0;
}

// Appends the frame in the send buffer, growing the replay buffer when it
// must; a frame that cannot be kept (it lost a field in the send buffer, or
// the buffer can grow no further) ends this game's recording. A recording
// with a file keeps at most REPLAY_SPOOL_FLUSH_BYTES in the buffer: the
// frames before go out to the file.
void StoreFrame()
{
    const int32_t length = FrameLength();
    const bool whole = !MessageWriteFailed() && sendStream.size <= MESSAGE_BUFFER_SIZE - 1;
    const int32_t room = replayCapacity < REPLAY_SPOOL_FLUSH_BYTES ? replayCapacity : REPLAY_SPOOL_FLUSH_BYTES;
    if (whole && recordingFile >= 0 && replayPosition - replaySpooledBytes + length >= room && !FlushRecording()) {
        // The disk refused: stopped, and said so.
    } else if (whole && recordingFile >= 0) {
        if ((int64_t)replayPosition + length + 1 > REPLAY_BUFFER_MAX_BYTES) {
            StopRecording("size limit");
        } else if (replayPosition - replaySpooledBytes + length >= replayCapacity
                   && !GrowReplayBuffer(replayPosition - replaySpooledBytes + length + 1)) {
            StopRecording("out of memory");
        } else {
            if (sendStream.writeBit == 0)
                sendStream.data[sendStream.size] = 0;
            std::memcpy(replayBuffer + (replayPosition - replaySpooledBytes), sendStream.data, (size_t)length);
            replayPosition += length;
            recordedTicks += sendStream.data[0] == REPLAY_FRAME_TICK;
        }
    } else if (!whole) {
        StopRecording("frame too large");
    } else if (replayPosition + length >= replayCapacity && !GrowReplayBuffer(replayPosition + length + 1)) {
        StopRecording(ReplayCapacityFor(replayCapacity, replayPosition + length + 1) == 0 ? "size limit"
                                                                                          : "out of memory");
    } else {
        // A body ending on a byte boundary leaves the byte under the cursor
        // unwritten: it goes into the file as zero, not as what the send
        // buffer held from an earlier message.
        if (sendStream.writeBit == 0)
            sendStream.data[sendStream.size] = 0;
        std::memcpy(replayBuffer + replayPosition, sendStream.data, (size_t)length);
        replayPosition += length;
        recordedTicks += sendStream.data[0] == REPLAY_FRAME_TICK;
    }
    replaySize = replayPosition;
}

} // namespace

// [SECTION] Recording

void RecordReplayFrame()
{
    if (replayBuffer == nullptr || replayCapacity <= 0 || replayPlaying)
        return;
    if (replayPosition == 0) {
        // A new recording (the reset emptied the buffer). A viewer starts it
        // with empty tables, so the recorder forgets what it described in
        // the game before: the first tick frame describes everything anew
        // instead of changes against frames the viewer never reads.
        replayFilePath[0] = '\0';
        replayRecordingStopped = 0;
        replayStopTicks = 0;
        replayStopReason[0] = '\0';
        recordedTicks = 0;
        // What the last game's recording grew is given back.
        ShrinkReplayBuffer();
        OpenRecordingFile();
        ResetClientRecord(REPLAY_RECORDER_CLIENT);
        ReplayHeaderFrame h = {};
        h.mode = gameMode;
        std::memcpy(h.mapName, mapName, REPLAY_MAP_NAME_BYTES);
        BeginFrame(REPLAY_FRAME_HEADER);
        WireCoder c = WireWriter();
        CodeHeaderFrame(&c, &h);
        StoreFrame();
    }
    if (replayRecordingStopped) {
        replayEventRead = gameEventWrite;
        return;
    }

    BeginFrame(REPLAY_FRAME_TICK);
    WireCoder c = WireWriter();
    ReplayRoundWords r = {roundState, roundTimer, worldClock};
    CodeRoundWords(&c, &r);
    ClientState* recorder = &clientStates[REPLAY_RECORDER_CLIENT];
    recorder->viewpoint = Vec3{0, 0, 0};
    WriteWorldSnapshot(REPLAY_RECORDER_CLIENT, -1);
    // The recording reads its own frames back in order: each snapshot counts
    // as received at once, so the next frame carries only what changed.
    AcknowledgeReplayRecorder();
    WriteReplayEvents(replayEventRead, gameEventWrite);
    replayEventRead = gameEventWrite & GAME_EVENT_INDEX_MASK;
    StoreFrame();
}

namespace {

// [SECTION] Frame decoding

int SlotsInUse()
{
    int n = 0;
    for (const ReplicationSlot& s : snapshotReceiver.slots)
        n += s.inUse != 0;
    return n;
}

// Decodes the frame at `start` of the replay buffer through the client's
// readers, its window the data up to `end` (at most a message's size). Only
// the window's first `copyBytes` are copied in: a reading that stays short
// of their end reads the same as over the whole window, and *pastCopy is
// set when it did not (its result then counts for nothing). Returns the
// frame's length, or 0 when it is damaged: *what names the part, c's cause
// what was wrong in it.
int32_t DecodeReplayFrame(int32_t start, int32_t end, int32_t copyBytes, WireCoder* c, const char** what,
                          bool* pastCopy)
{
    const int32_t left = end - start;
    const int32_t window = left < MESSAGE_BUFFER_SIZE ? left : MESSAGE_BUFFER_SIZE;
    const int32_t copied = copyBytes < window ? copyBytes : window;
    std::memcpy(receiveStream.data, replayBuffer + start, (size_t)copied);
    BeginReading(window);
    receiveStream.readPos = 0;
    int32_t type = 0;
    ReadBits(&type, 8);
    *c = WireQuietReader();
    int32_t length = 0;

    if (type == REPLAY_FRAME_HEADER) {
        ReplayHeaderFrame h = {};
        h.mode = gameMode;
        CodeHeaderFrame(c, &h);
        if (WireFailed(c) || !HeaderFrameValid(&h)) {
            *what = "header";
        } else {
            // The recording's game starts here, and the recorder started it
            // with empty tables: so does the receiver, whatever an earlier
            // reading (the load's check, the length's read-through, the pass
            // before F5 or a seek, a game online) left in its slots and
            // relevance ring. Slots left in use would take bits of the first
            // frames for entities they do not carry.
            ZDClearTable(&snapshotReceiver, sizeof snapshotReceiver);
            gameMode = h.mode;
            std::memcpy(mapName, h.mapName, MAP_NAME_SIZE);
            mapName[MAP_NAME_SIZE - 1] = '\0';
            length = receiveStream.readPos + 1;
        }
    } else if (type == REPLAY_FRAME_TICK) {
        gameTick += 1;
        ReplayRoundWords r = {roundState, roundTimer, worldClock};
        CodeRoundWords(c, &r);
        if (WireFailed(c) || r.roundState > HIGHEST_ROUND_STATE) {
            *what = "round words";
        } else {
            roundState = r.roundState;
            roundTimer = r.roundTimer;
            worldClock = r.worldClock;
            if (!ReadWorldSnapshot(c) || WireFailed(c)) {
                *what = "snapshot";
            } else if (!ReadReplayEvents(c) || WireFailed(c)) {
                *what = "events";
            } else {
                replaySnapshotCount = SlotsInUse();
                length = receiveStream.readPos + 1;
            }
        }
    } else {
        *what = "type";
    }
    // The bit reader may look at the eight bytes past its cursor.
    *pastCopy = copied < window && receiveStream.readPos + MESSAGE_BUFFER_SLACK >= copied;
    if (length > window) {
        *what = "runs past the data";
        length = 0;
    }
    return length;
}

} // namespace

// [SECTION] Replay file

namespace {

struct ReplayFileHeader
{
    int32_t magic;
    int32_t version;
    int32_t size;
};

void StreamReplayFileHeader(BinaryStream* s, ReplayFileHeader* h)
{
    StreamInt32(s, &h->magic);
    StreamInt32(s, &h->version);
    StreamInt32(s, &h->size);
}

// "" means the per-user folder when there is one (the program's folder may
// not be writable), else the working folder.
void ReplayFolder(const char* folder, char* out, size_t size)
{
    if (folder[0] == '\0' && profileDir[0] != '\0')
        std::snprintf(out, size, "%s/", profileDir);
    else
        std::snprintf(out, size, "%s", folder);
}

// Anything under the name counts as taken: a folder, a FIFO or a file this
// program cannot read is no free name either.
bool NameTaken(const char* path)
{
    struct stat info;
    return lstat(path, &info) == 0 || errno != ENOENT;
}

} // namespace

int NextReplayFileNumber(const char* folder)
{
    char path[PATH_TEXT_SIZE + 32];
    for (int number = 1; number <= REPLAY_NUMBER_MAX; number++) {
        std::snprintf(path, sizeof path, "%sreplay%03d.vlp", folder, number);
        if (!NameTaken(path))
            return number;
    }
    return 0;
}

namespace {

// WritePendingReplay's save, the recording's file (if any) still open.
int SavePendingReplay(const char* folder)
{
    if (replayPendingSaves <= 0)
        return 0;
    replayPendingSaves -= 1;
    FlushRecording();
    const int32_t size = replaySize;
    if (size <= 0 || replayBuffer == nullptr || size - replaySpooledBytes > replayCapacity) {
        vl_debug_log("Replay of %d bytes not saved: no recording in the buffer", (int)size);
        std::snprintf(replaySaveNote, sizeof replaySaveNote, "Replay not saved: nothing was recorded");
        return 0;
    }
    char base[PATH_TEXT_SIZE + 2];
    ReplayFolder(folder != nullptr ? folder : "", base, sizeof base);
    const int number = NextReplayFileNumber(base);
    if (number == 0) {
        vl_debug_log("Replay not saved: replay001.vlp to replay%d.vlp are all taken in %s", REPLAY_NUMBER_MAX,
                     base[0] ? base : "the working folder");
        std::snprintf(replaySaveNote, sizeof replaySaveNote,
                      "Replay not saved: replay001.vlp to replay%d.vlp are all taken", REPLAY_NUMBER_MAX);
        return 0;
    }
    char path[PATH_TEXT_SIZE + 32];
    std::snprintf(path, sizeof path, "%sreplay%03d.vlp", base, number);
    const char* name = std::strrchr(path, '/') ? std::strrchr(path, '/') + 1 : path;
    if (IsInClosedProfileFolder(path)) {
        vl_debug_log("Replay not saved: %s (%s)", path, profileClosedReason);
        std::snprintf(replaySaveNote, sizeof replaySaveNote, "Replay not saved: %.80s", profileClosedReason);
        return 0;
    }

    // The header goes in front of the frames as the file is written: a long
    // recording is not copied behind it first.
    ByteBuffer head = {};
    BinaryStream s;
    BeginMemoryWriter(&s, &head);
    ReplayFileHeader h = {REPLAY_FILE_MAGIC, REPLAY_FILE_VERSION, size};
    StreamReplayFileHeader(&s, &h);
    int saved = 0;
    int error = 0;
    if (!s.error && recordingFile >= 0) {
        // The file the recording went to becomes the replay, its header in
        // the room left for it; never over a file that appeared under the
        // name since the search.
        saved = ZDKeepGrowingFile(recordingFile, path, head.data, (size_t)head.size);
        error = errno;
        recordingFile = -1;
    } else if (!s.error) {
        // Never over a file that appeared under the name since the search.
        saved = ZDSaveNewFile(path, head.data, (size_t)head.size, replayBuffer, (size_t)size, SAVE_MODE_SHARED);
        error = errno;
    } else {
        vl_debug_log("Replay of %d bytes not saved: out of memory", (int)size);
        error = ENOMEM;
    }
    FreeByteBuffer(&head);
    if (!saved) {
        std::snprintf(replaySaveNote, sizeof replaySaveNote, "Replay not saved: %.60s (%.40s)", name,
                      std::strerror(error));
        if (!s.error)
            vl_debug_log("%s", replaySaveNote);
        return 0;
    }
    if (replayRecordingStopped) {
        // A recording that had to stop is no plain success: the file holds
        // the game only up to there.
        char at[16];
        FormatTicks(at, sizeof at, replayStopTicks);
        vl_debug_log("Replay saved: %s (recording stopped at %s: %s)", path, at, replayStopReason);
        std::snprintf(replaySaveNote, sizeof replaySaveNote, "Replay saved: %.40s (stopped at %s: %s)", name, at,
                      replayStopReason);
        return number;
    }
    vl_debug_log("Replay saved: %s", path);
    std::snprintf(replaySaveNote, sizeof replaySaveNote, "Replay saved: %.100s", name);
    return number;
}

} // namespace

int WritePendingReplay(const char* folder)
{
    replaySaveNote[0] = '\0';
    const bool hadFile = recordingFile >= 0;
    const int number = SavePendingReplay(folder);
    // The game's end: its recording's file became the replay, or goes.
    EndRecordingFile();
    if (hadFile)
        ForgetRecording();
    return number;
}

namespace {

// The header frame at the start of the buffer names a mode and a safe map.
bool BufferStartsWithHeaderFrame()
{
    std::memcpy(receiveStream.data, replayBuffer, (size_t)REPLAY_HEADER_FRAME_BYTES);
    BeginReading(REPLAY_HEADER_FRAME_BYTES);
    receiveStream.readPos = 0;
    int32_t type = -1;
    ReadBits(&type, 8);
    ReplayHeaderFrame frame = {};
    WireCoder c = WireQuietReader();
    CodeHeaderFrame(&c, &frame);
    return type == REPLAY_FRAME_HEADER && !WireFailed(&c) && HeaderFrameValid(&frame);
}

// A hole in the file from `offset` within the next `bytes`: the program
// writes every byte of a replay, so frames that read as zeros without being
// stored (a file grown by a size alone) are none of its recordings. Where
// the file system cannot tell, there is no hole.
bool HoleWithin(FILE* f, int64_t offset, int64_t bytes)
{
    const off_t hole = lseek(fileno(f), (off_t)offset, SEEK_HOLE);
    // The FILE reads on from where it stood, whatever the look-up moved.
    if (std::fseek(f, (long)offset, SEEK_SET) != 0)
        return true;
    return hole >= 0 && hole < offset + bytes;
}

// The frames of a file are checked as they are read, through the readers
// playback uses: a frame is decoded once the whole window playback would
// give it is in (a message's size past its start, or the file's end). The
// game's own values the readers set are the load's only while it checks.
struct FrameCheck
{
    int32_t checked;     // bytes of whole frames found sound
    int32_t copyBytes;   // how much of a frame's window is copied in
    int32_t damagedAt;   // the damaged frame's start, -1 none
    const char* what;
    const char* cause;
    // The values the readers change, as they were before the load.
    int32_t gameMode, gameTick, roundState, roundTimer, worldClock, replayPlaying, replaySeekTick;
    int32_t replaySnapshotCount, gameEventWrite;
    char mapName[MAP_NAME_SIZE];
};

// Most frames are far shorter than a message: a copy of this much of their
// window is enough, and the check starts over with twice as much when a
// frame reads past it (at most a few times, each a replay's restart).
constexpr int32_t FRAME_CHECK_FIRST_COPY = 512;

void BeginFrameCheck(FrameCheck* k)
{
    *k = FrameCheck{};
    k->copyBytes = FRAME_CHECK_FIRST_COPY;
    k->damagedAt = -1;
    k->gameMode = gameMode;
    k->gameTick = gameTick;
    k->roundState = roundState;
    k->roundTimer = roundTimer;
    k->worldClock = worldClock;
    k->replayPlaying = replayPlaying;
    k->replaySeekTick = replaySeekTick;
    k->replaySnapshotCount = replaySnapshotCount;
    k->gameEventWrite = gameEventWrite;
    std::memcpy(k->mapName, mapName, sizeof k->mapName);
    // Read as a seek reads: no effects, no motion carried on between frames.
    replayPlaying = 1;
    replaySeekTick = INT32_MAX;
}

void EndFrameCheck(const FrameCheck* k)
{
    gameMode = k->gameMode;
    gameTick = k->gameTick;
    roundState = k->roundState;
    roundTimer = k->roundTimer;
    worldClock = k->worldClock;
    replayPlaying = k->replayPlaying;
    replaySeekTick = k->replaySeekTick;
    replaySnapshotCount = k->replaySnapshotCount;
    gameEventWrite = k->gameEventWrite;
    std::memcpy(mapName, k->mapName, sizeof mapName);
    // The viewer's start reads the header frame again, which clears the
    // receiver; so is it left now, whatever the check found.
    ZDClearTable(&snapshotReceiver, sizeof snapshotReceiver);
}

// Checks the frames whose windows lie within the first `got` bytes of the
// buffer, of a replay of `size` bytes. False at a damaged frame (k says
// which and why).
bool CheckReadFrames(FrameCheck* k, int32_t got, int32_t size)
{
    while (k->checked < got && (got - k->checked >= MESSAGE_BUFFER_SIZE || got == size)) {
        WireCoder c;
        const char* what = nullptr;
        bool pastCopy = false;
        const int32_t length = DecodeReplayFrame(k->checked, got, k->copyBytes, &c, &what, &pastCopy);
        if (pastCopy) {
            // The frame read past what was copied of it: it is read again
            // from the replay's start, with more of each window copied.
            k->copyBytes *= 2;
            k->checked = 0;
            continue;
        }
        if (length == 0) {
            k->damagedAt = k->checked;
            k->what = what;
            k->cause = c.cause;
            return false;
        }
        k->checked += length;
    }
    return true;
}

} // namespace

int (*replayLoadStopRequested)();
int64_t replayLoadedFileBytes;

int LoadReplay(const char* path)
{
    // The buffer is the viewer's now: a recording still open is over.
    EndRecordingFile();
    replaySize = 0;
    replayPosition = 0;
    replayRefusal[0] = '\0';
    replayFilePath[0] = '\0';
    replayLoadedFileBytes = 0;
    if (path == nullptr || replayBuffer == nullptr || replayCapacity < REPLAY_HEADER_FRAME_BYTES) {
        std::snprintf(replayRefusal, sizeof replayRefusal, "no replay memory");
        return 0;
    }
    FILE* f = ZDOpenRegularFile(path);
    if (f == nullptr) {
        // A folder or a FIFO is named for what it is, as the other loaders
        // do, not by the open's "Invalid argument".
        const int error = errno;
        if (error == EISDIR)
            std::snprintf(replayRefusal, sizeof replayRefusal, "it is a folder");
        else if (error == EINVAL)
            std::snprintf(replayRefusal, sizeof replayRefusal, "it is not a regular file");
        else
            std::snprintf(replayRefusal, sizeof replayRefusal, "%s", std::strerror(error));
        vl_debug_log("Replay %.200s not loaded: cannot open it (%s)", path, replayRefusal);
        return 0;
    }
    BinaryStream s;
    BeginFileReader(&s, f, -1);
    ReplayFileHeader h = {};
    StreamReplayFileHeader(&s, &h);
    const char* problem = nullptr;
    if (s.error)
        problem = "shorter than its header";
    else if (h.magic != REPLAY_FILE_MAGIC)
        problem = "not a replay file";
    else if (h.version != REPLAY_FILE_VERSION)
        problem = "written by another version";
    else if (h.size < REPLAY_HEADER_FRAME_BYTES || h.size > REPLAY_BUFFER_MAX_BYTES)
        problem = "its size does not fit the replay buffer";
    else if (StreamBytesLeft(&s) < h.size)
        problem = "shorter than its size field";
    replayLoadedFileBytes = s.error ? 0 : REPLAY_FILE_HEADER_BYTES;
    // The buffer starts small again and grows only with bytes read: a size
    // field, or a file's length, alone takes no memory.
    ShrinkReplayBuffer();
    int32_t got = 0;
    bool stopped = false;
    if (problem == nullptr) {
        // The first frame is checked before anything else is read: a file
        // of any length whose start is no replay costs one frame.
        StreamBytes(&s, replayBuffer, REPLAY_HEADER_FRAME_BYTES);
        if (s.error)
            problem = "cannot be read";
        else if (!BufferStartsWithHeaderFrame())
            problem = "its first frame is not a valid header";
        got = REPLAY_HEADER_FRAME_BYTES;
        replayLoadedFileBytes += got;
    }
    // The rest a slice at a time: between two the program may be asked to
    // stop (a long file is no reason to keep a closed window open). Each
    // slice's frames are checked once they are in: a file damaged further in
    // costs what was read up to its damaged frame.
    FrameCheck check;
    BeginFrameCheck(&check);
    char damage[160] = "";
    if (problem == nullptr && !CheckReadFrames(&check, got, h.size))
        problem = damage;
    while (problem == nullptr && got < h.size) {
        const int32_t slice = h.size - got < REPLAY_LOAD_SLICE_BYTES ? h.size - got : REPLAY_LOAD_SLICE_BYTES;
        if (replayLoadStopRequested != nullptr && replayLoadStopRequested()) {
            stopped = true;
            problem = "the program is stopping";
        } else if (HoleWithin(f, REPLAY_FILE_HEADER_BYTES + (int64_t)got, slice)) {
            problem = "it has a hole where its frames should be";
        } else if (got + slice > replayCapacity && !GrowReplayBuffer(got + slice)) {
            problem = "no memory to hold it";
        } else {
            StreamBytes(&s, replayBuffer + got, slice);
            if (s.error)
                problem = "cannot be read";
            got += slice;
            replayLoadedFileBytes += slice;
            if (problem == nullptr && !CheckReadFrames(&check, got, h.size))
                problem = damage;
        }
    }
    EndFrameCheck(&check);
    if (check.damagedAt >= 0) {
        if (check.cause != nullptr)
            std::snprintf(damage, sizeof damage, "the frame at byte %d is damaged (%s: %s)", (int)check.damagedAt,
                          check.what, check.cause);
        else
            std::snprintf(damage, sizeof damage, "the frame at byte %d is damaged (%s)", (int)check.damagedAt,
                          check.what);
    }
    std::fclose(f);
    if (problem != nullptr) {
        // What a refused file made the buffer grow is given back.
        ShrinkReplayBuffer();
        if (check.damagedAt >= 0)
            std::snprintf(replayRefusal, sizeof replayRefusal, "its frame at byte %d is damaged",
                          (int)check.damagedAt);
        else
            std::snprintf(replayRefusal, sizeof replayRefusal, "%s", problem);
        if (stopped)
            vl_debug_log("Replay %.200s not loaded: the program is stopping (%lld of %lld bytes read)", path,
                         (long long)replayLoadedFileBytes, (long long)REPLAY_FILE_HEADER_BYTES + h.size);
        else if (got > REPLAY_HEADER_FRAME_BYTES)
            vl_debug_log("Replay %.200s refused after %lld of %lld bytes: %s", path, (long long)replayLoadedFileBytes,
                         (long long)REPLAY_FILE_HEADER_BYTES + h.size, problem);
        else
            vl_debug_log("Replay %.200s refused: %s", path, problem);
        return 0;
    }
    replaySize = h.size;
    std::snprintf(replayFilePath, sizeof replayFilePath, "%s", path);
    return 1;
}

int WriteKeptReplayAtStop()
{
    if (replayPlaying)
        return 0;
    if (replayPendingSaves <= 0) {
        // Nobody asked to keep it: the recording's file goes with the game.
        EndRecordingFile();
        return 0;
    }
    // One recording is in the buffer: it is written once, however many
    // coming resets were asked to save theirs.
    replayPendingSaves = 1;
    return WritePendingReplay("");
}

// [SECTION] Playback

namespace {

// The data ends at the damaged frame: playback stops on the last good one.
// The line names the replay, the part of the frame and what was wrong in it.
void EndDataAt(int32_t start, const char* what, const WireCoder* c)
{
    const char* name = replayFilePath[0] ? replayFilePath : "in memory";
    if (c->cause != nullptr)
        vl_debug_log("Replay %.200s: the frame at byte %d is damaged (%s: %s): playback ends there", name, (int)start,
                     what, c->cause);
    else
        vl_debug_log("Replay %.200s: the frame at byte %d is damaged (%s): playback ends there", name, (int)start,
                     what);
    replaySize = start;
}

} // namespace

void StepReplayPlayback()
{
    const int32_t start = replayPosition;
    if (replayBuffer == nullptr || start < 0 || start >= replaySize || replaySize > replayCapacity)
        return;
    // Only the bytes of the recording go into the window: whatever follows
    // them in the buffer is an older recording.
    WireCoder c = WireQuietReader();
    const char* what = nullptr;
    bool pastCopy = false;
    const int32_t length = DecodeReplayFrame(start, replaySize, MESSAGE_BUFFER_SIZE, &c, &what, &pastCopy);
    if (length == 0) {
        EndDataAt(start, what, &c);
        return;
    }
    replayPosition = start + length;
}

void ResetReplays()
{
    EndRecordingFile();
    replaySpooledBytes = 0;
    spooledTicks = 0;
    replayRecordingStopped = 0;
    replayStopTicks = 0;
    replayStopReason[0] = '\0';
    recordedTicks = 0;
    replayRefusal[0] = '\0';
    replayFilePath[0] = '\0';
}
