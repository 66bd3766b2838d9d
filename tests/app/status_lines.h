#pragma once

// The program's STATUS lines (VELMORA_STATUS_MS sets how often they come),
// as the whole-program tests read them: where the local player's human is,
// which way it and its head face, its vehicle and seat, the item types in
// its hands and the practice car's driver's seat, with the game's step
// count. A test steers by them and waits on them instead of waiting a fixed
// time or a fixed count of steps, which a loaded machine stretches.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// What one status line says (the latest, from StatusTail): the simulation
// steps begun, and where the local player's human is, which way it and its
// head face, his vehicle and seat and the item types in his hands (-1 none).
struct PlayerStatus
{
    int lines = 0;  // status lines in the log so far
    long ticks = -1;
    long frames = -1;  // the frames the copy has drawn (-1: not said)
    bool human = false;
    float x = 0, y = 0, z = 0, yaw = 0, viewYaw = 0, viewPitch = 0;
    int vehicle = -1, seat = -1, rightHand = -1, leftHand = -1;
    // The drawn view's heading, which leads the head's while the body turns
    // after the aim; the head's where the line has none.
    float cameraYaw = 0;
    // The practice car (-1 none), its driver's seat and the way out of its
    // driver's door across the ground.
    int car = -1;
    float seatX = 0, seatY = 0, seatZ = 0, doorX = 0, doorZ = 0;
};

// A view has stopped turning when it moved less than this (radians)
// between two status lines.
constexpr float VIEW_STILL = 0.01f;

inline float Wrapped(float angle)
{
    while (angle > 3.14159265f)
        angle -= 6.28318531f;
    while (angle < -3.14159265f)
        angle += 6.28318531f;
    return angle;
}

inline float Across(float dx, float dz)
{
    return std::sqrt(dx * dx + dz * dz);
}

// The heading (the status lines' convention: forward on the ground is
// (sin heading, 0, -cos heading)) from one place toward another.
inline float HeadingToward(float fromX, float fromZ, float toX, float toZ)
{
    return std::atan2(toX - fromX, -(toZ - fromZ));
}

// One status line of the log (from its "] STATUS: " on); lines is left 0.
inline PlayerStatus ParseStatusLine(const std::string& line)
{
    PlayerStatus s;
    const size_t ticks = line.find(" started, ");
    const size_t from = line.rfind("physics ticks ", ticks);
    if (ticks != std::string::npos && from != std::string::npos)
        s.ticks = std::strtol(line.c_str() + from + 14, nullptr, 10);
    const size_t frames = line.find("| frames ");
    if (frames != std::string::npos)
        s.frames = std::strtol(line.c_str() + frames + 9, nullptr, 10);
    const size_t human = line.find("| local human at ");
    if (human != std::string::npos)
        s.human = std::sscanf(line.c_str() + human + 17, "%f %f %f facing %f view %f %f vehicle %d seat %d hands %d %d",
                              &s.x, &s.y, &s.z, &s.yaw, &s.viewYaw, &s.viewPitch, &s.vehicle, &s.seat, &s.rightHand,
                              &s.leftHand) == 10;
    // The view is the head's forward axis. Tipped past straight down (he
    // looks at his feet while his hands load or holster the gun) it points a
    // little backwards, and its heading reads half a turn from where his
    // face is turned. On foot his head never turns a quarter turn from his
    // body, so such a reading is the tipped one: the same axis as a heading
    // half a turn back and a pitch past a quarter turn.
    if (s.human && s.vehicle == -1 && std::fabs(Wrapped(s.viewYaw - s.yaw)) > 1.5707963f) {
        s.viewYaw = Wrapped(s.viewYaw + 3.14159265f);
        s.viewPitch = (s.viewPitch < 0.0f ? -3.14159265f : 3.14159265f) - s.viewPitch;
    }
    const size_t camera = line.find(" camera ");
    if (camera == std::string::npos || std::sscanf(line.c_str() + camera + 8, "%f", &s.cameraYaw) != 1)
        s.cameraYaw = s.viewYaw;
    const size_t car = line.find(" practice car ");
    if (car != std::string::npos &&
        std::sscanf(line.c_str() + car + 14, "%d seat at %f %f %f door %f %f", &s.car, &s.seatX, &s.seatY, &s.seatZ,
                    &s.doorX, &s.doorZ) != 6)
        s.car = -1;
    return s;
}

// The status lines of a log that grows, read as it grows: each read takes
// only what was written since the last, so that the drive can look at the
// latest line every few milliseconds however long the log has grown, and
// a line is taken only once it is whole.
class StatusTail
{
public:
    explicit StatusTail(const std::string& path) : path(path) {}

    const PlayerStatus& Read()
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return last;
        in.seekg(0, std::ios::end);
        const std::streamoff size = in.tellg();
        if (size > offset) {
            in.seekg(offset);
            std::string added((size_t)(size - offset), '\0');
            in.read(added.data(), (std::streamsize)added.size());
            added.resize((size_t)in.gcount());
            offset += (std::streamoff)added.size();
            pending += added;
        }
        size_t begin = 0;
        for (size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n', begin)) {
            const size_t mark = pending.find("] STATUS: ", begin);
            if (mark < end) {
                last = ParseStatusLine(pending.substr(mark, end - mark));
                last.lines = ++lines;
            }
            begin = end + 1;
        }
        pending.erase(0, begin);
        return last;
    }

private:
    std::string path;
    std::streamoff offset = 0;
    std::string pending;  // the start of a line not yet written whole
    int lines = 0;
    PlayerStatus last;
};

// How often a wait looks for a new status line.
constexpr int STATUS_WAIT_POLL_MS = 20;

// Waits on what a status line shows: reads the lines as they are written,
// from the first one written after the call, and hands each new one to
// done() until it holds. Bounded twice: by maxSteps steps of the game after
// that first line (what an input does shows within some steps, however slow
// the frames; a copy that runs no game of its own, a joined one, counts no
// steps, and only the time bounds it) and by ms, for a game that stops
// stepping. stop() ends it early (the program ended, the drive's deadline
// passed). Returns the last line read; done() tells the caller whether it
// held.
inline PlayerStatus AwaitStatus(StatusTail& tail, long maxSteps, int ms,
                                const std::function<bool(const PlayerStatus&)>& done,
                                const std::function<bool()>& stop)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    auto passed = [&] { return std::chrono::steady_clock::now() >= end || stop(); };
    // The first line after line `seen`, or the last read when the wait ends
    // first (its count then is still `seen`).
    auto lineAfter = [&](int seen) {
        PlayerStatus s = tail.Read();
        while (s.lines <= seen && !passed()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(STATUS_WAIT_POLL_MS));
            s = tail.Read();
        }
        return s;
    };
    const int before = tail.Read().lines;
    PlayerStatus s = lineAfter(before);
    if (s.lines <= before)
        return s;
    const long from = s.ticks;
    while (!done(s) && !(from >= 0 && s.ticks >= from + maxSteps) && !passed()) {
        const PlayerStatus next = lineAfter(s.lines);
        if (next.lines <= s.lines)
            return s;
        s = next;
    }
    return s;
}

// A copy reads its keys and clicks at the start of each frame it draws, so
// what it makes of one shows within a few frames, or once its host has
// answered. One it has not acted on after this many more frames (its host's
// too) was lost (pressed while its window had no focus, or let go inside
// one slow frame) and is made again. Counted in the copies' frames, not in
// time: a busy machine stretches the frames, not their count. (60 were too
// few for a joined copy's "Enter City", which waits on the host's answer.)
constexpr long INPUT_LOST_FRAMES = 120;

// How far a program has come, as a status line says: the frames it drew,
// or for a program that draws none (a dedicated server) its game's steps.
inline long StatusProgress(const PlayerStatus& s)
{
    return s.frames >= 0 ? s.frames : s.ticks;
}

// Waits until done() holds (true), or until every program whose log a tail
// reads has come `frames` frames (or steps) past the first status line it
// wrote after the call (false; the caller takes its input for lost), or
// stop() (false). The first tail is the copy that took the input; the
// others are those its effect also waits on (the host a joined copy's
// command goes through). A program that makes no progress (stuck, or
// loading) is bounded only by stop().
inline bool AwaitWithinFrames(const std::vector<StatusTail*>& tails, long frames, const std::function<bool()>& done,
                              const std::function<bool()>& stop)
{
    std::vector<int> before;
    std::vector<long> from(tails.size(), -1);
    for (StatusTail* t : tails)
        before.push_back(t->Read().lines);
    for (;;) {
        if (done())
            return true;
        if (stop())
            return done();
        bool all = true;
        for (size_t i = 0; i < tails.size(); i++) {
            const PlayerStatus& s = tails[i]->Read();
            const long at = StatusProgress(s);
            if (s.lines > before[i] && at >= 0 && from[i] < 0)
                from[i] = at;
            all = all && from[i] >= 0 && at >= from[i] + frames;
        }
        if (all)
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(STATUS_WAIT_POLL_MS * 10));
    }
}

inline bool AwaitWithinFrames(StatusTail& tail, long frames, const std::function<bool()>& done,
                              const std::function<bool()>& stop)
{
    return AwaitWithinFrames(std::vector<StatusTail*>{&tail}, frames, done, stop);
}

// Waits until the copy has drawn `frames` frames past the first status line
// written after the call (true), or stop() (false): a screen the copy has
// just put up has been drawn and its input read, however slow its frames.
inline bool AwaitFrames(StatusTail& tail, long frames, const std::function<bool()>& stop)
{
    bool stopped = false;
    AwaitWithinFrames(tail, frames, [] { return false; }, [&] { return stopped = stop(); });
    return !stopped;
}
