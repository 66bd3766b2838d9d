// The roster file: a 12-byte header (version, serverId, count) and one
// fixed-size record per account, little-endian, written field by field by
// one layout function that also reads it. Version 8 is written; versions 7
// and 8 are read. Names, holds, admin marks, respawn waits and race times
// never reach the file.
#include "net/account_roster.h"

#include <cerrno>
#include <cstdint>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "foundation/debug_console.h"
#include "foundation/platform.h"
#include "foundation/profile_lock.h"
#include "foundation/random.h"
#include "foundation/safe_file.h"
#include "net/server_roster.h"
#include "rules/mode_services.h"
#include "rules/pending_calls.h"
#include "world/binary_io.h"

int rosterSavesOff;

namespace {

constexpr int ROSTER_PATH_SIZE = PATH_TEXT_SIZE + 64;
constexpr int ROSTER_ASIDE_NAMES = 999;

void StreamRosterRecord(BinaryStream* s, ServerAccount* a, int32_t version)
{
    StreamInt32(s, &a->accountId);
    StreamInt32(s, &a->phoneNumber);
    StreamBytes(s, &a->platformUserId, 8);
    StreamInt32(s, &a->keyPair[0]);
    StreamInt32(s, &a->keyPair[1]);
    StreamName(s, a->name, ACCOUNT_NAME_SIZE);
    StreamInt32(s, &a->money);
    if (version >= ROSTER_FILE_VERSION) {
        StreamInt32(s, &a->score);
        StreamInt32(s, &a->crimeRecord);
    }
    StreamInt32(s, &a->playTime);
    StreamInt32(s, &a->randomA);
    StreamInt32(s, &a->randomB);
    StreamInt32(s, &a->randomC);
    StreamInt32(s, &a->banCountdown);
}

// Keeps a copy of a roster file that could not be taken whole beside it
// ("server.vlk.damaged-N") and logs one line with the problem and the new
// name. The file itself stays until a save replaces it whole, so that a stop
// before then loses none of its accounts. When it cannot be kept, the roster
// is not saved this run.
void KeepDamagedRoster(const char* path, const char* format, ...) __attribute__((format(printf, 2, 3)));
void KeepDamagedRoster(const char* path, const char* format, ...)
{
    char problem[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(problem, sizeof problem, format, args);
    va_end(args);
    // Another copy's folder is not ours to change: the file stays, and this
    // copy saves no roster over it.
    if (IsInClosedProfileFolder(path)) {
        vl_debug_log("roster: %s %s: the roster is not saved this run", path, problem);
        rosterSavesOff = 1;
        return;
    }
    char aside[ROSTER_PATH_SIZE];
    const int error = ZDKeepCopyAside(path, ROSTER_ASIDE_NAMES, aside, sizeof aside);
    if (error == 0) {
        vl_debug_log("roster: %s %s; it is kept as %s", path, problem, aside);
        return;
    }
    vl_debug_log("roster: %s %s, and it cannot be kept aside (%s): the roster is not saved this run", path, problem,
                 std::strerror(error));
    rosterSavesOff = 1;
}

}  // namespace

void ServerRosterPath(char* out, int size)
{
    std::snprintf(out, (size_t)size, "%s/%s", profileDir, ROSTER_FILE_NAME);
}

int LoadServerRosterFile(const char* path)
{
    serverAccountCount = 0;
    rosterSavesOff = 0;
    FILE* file = ZDOpenRegularFile(path);
    if (file == nullptr) {
        // A roster that is there but cannot be read (no permission, a
        // folder or a FIFO under its name) would be replaced by an empty one.
        if (errno != ENOENT) {
            vl_debug_log("roster: %s cannot be read (%s): the roster is not saved this run", path,
                         std::strerror(errno));
            rosterSavesOff = 1;
        }
        return 0;
    }
    BinaryStream s;
    BeginFileReader(&s, file, -1);
    const int32_t version = ReadStreamInt32(&s);
    uint32_t id = 0;
    int32_t count = 0;
    StreamUint32(&s, &id);
    StreamInt32(&s, &count);
    if (s.error || (version != ROSTER_FILE_VERSION && version != ROSTER_FILE_OLD_VERSION) || count < 0
        || count > MAX_SERVER_ACCOUNTS) {
        std::fclose(file);
        if (s.error)
            KeepDamagedRoster(path, "refused (its header is cut short)");
        else
            KeepDamagedRoster(path, "refused (version %d, %d accounts)", version, count);
        return 0;
    }
    // A file cut short gives the whole records it holds; the file itself is
    // kept aside, so that what could not be read is not lost either.
    const int64_t recordBytes = version == ROSTER_FILE_VERSION ? ROSTER_RECORD_BYTES : ROSTER_OLD_RECORD_BYTES;
    const int64_t bytesLeft = StreamBytesLeft(&s);
    const int64_t whole = bytesLeft / recordBytes;
    const int32_t records = whole < count ? (int32_t)whole : count;
    int32_t read = 0;
    for (int32_t a = 0; a < records && !s.error; a++) {
        std::memset(&serverAccounts[a], 0, sizeof serverAccounts[a]);
        StreamRosterRecord(&s, &serverAccounts[a], version);
        if (!s.error)
            read = a + 1;
    }
    std::fclose(file);
    serverId = id;
    serverAccountCount = read;
    if (read < count)
        KeepDamagedRoster(path, "holds %d of its %d accounts", read, count);
    else if (bytesLeft > (int64_t)count * recordBytes)
        KeepDamagedRoster(path, "holds %lld bytes past its %d accounts",
                          (long long)(bytesLeft - (int64_t)count * recordBytes), count);
    return 1;
}

int SaveServerRosterFile(const char* path)
{
    if (rosterSavesOff) {
        vl_debug_log("roster: %s not saved: the roster file could not be read or kept aside at start-up", path);
        return 0;
    }
    ByteBuffer buffer = {};
    BinaryStream s;
    BeginMemoryWriter(&s, &buffer);
    int32_t count = serverAccountCount < 0 ? 0 : serverAccountCount > MAX_SERVER_ACCOUNTS ? MAX_SERVER_ACCOUNTS
                                                                                          : serverAccountCount;
    WriteStreamInt32(&s, ROSTER_FILE_VERSION);
    StreamUint32(&s, &serverId);
    StreamInt32(&s, &count);
    for (int32_t a = 0; a < count; a++) {
        ServerAccount copy = serverAccounts[a];
        StreamRosterRecord(&s, &copy, ROSTER_FILE_VERSION);
    }
    int saved = 0;
    if (!s.error)
        saved = ZDSaveFile(path, buffer.data, (size_t)buffer.size, SAVE_MODE_PRIVATE);
    FreeByteBuffer(&buffer);
    return saved;
}

void LoadServerDatabase()
{
    serverId = ZDRandomUInt32();
    serverAccountCount = 0;
    char path[PATH_TEXT_SIZE + 16];
    ServerRosterPath(path, (int)sizeof path);
    if (profileDir[0] != 0)
        LoadServerRosterFile(path);
    LoadServerAdmins();
    LoadServerBans();
}

void SaveServerRoster()
{
    // Without a per-user folder there is no place for the file.
    if (profileDir[0] == 0)
        return;
    char path[PATH_TEXT_SIZE + 16];
    ServerRosterPath(path, (int)sizeof path);
    SaveServerRosterFile(path);
}
