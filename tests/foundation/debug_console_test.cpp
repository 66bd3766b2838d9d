// The diagnostics console: line format, stages, tick logging, the body
// check, the watchdog and the crash report.
#include "foundation/debug_console.h"
#include "foundation/clock.h"
#include "sim/physics_debug.h"
#include "sim/rigid_body.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
// g++ 12 reports a false "may be used uninitialized" inside libstdc++'s own
// <regex> at -O2; the warning is about the library, not this file.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <setjmp.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int CountOf(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        n++;
    return n;
}

// Runs the console with its log in a temporary folder, quiet on stderr.
class DebugConsoleTest : public ::testing::Test {
protected:
    // The trace lines on, whatever the environment says: most tests here
    // are about them. The environment's VELMORA_TRACE comes back after.
    void SetUp() override
    {
        vl_debug_reset();
        logPath = dir.file("console.log");
        vl_debug_log_name = logPath.c_str();
        vl_debug_to_stderr = 0;
        const char* trace = std::getenv(DEBUG_TRACE_VARIABLE);
        hadTrace = trace != nullptr;
        savedTrace = trace ? trace : "";
        unsetenv(DEBUG_TRACE_VARIABLE);
        vl_debug_trace = 1;
    }
    void TearDown() override
    {
        vl_debug_console_stop(0);
        vl_debug_reset();
        if (hadTrace)
            setenv(DEBUG_TRACE_VARIABLE, savedTrace.c_str(), 1);
    }
    std::string Log() { return ReadWholeFile(logPath); }

    TempDir dir;
    std::string logPath;
    bool hadTrace = false;
    std::string savedTrace;
};

TEST(DebugLineFormat, PrefixAndLineEnd)
{
    char line[DEBUG_LINE_SIZE];
    struct Case {
        uint64_t ms;
        unsigned long thread;
        const char* text;
        const char* expected;
    } cases[] = {
        {0, 1, "start", "[     0.000] [thread 1] start\r\n"},
        {12345, 4242, "x", "[    12.345] [thread 4242] x\r\n"},
        {1234567890, 7, "", "[1234567.890] [thread 7] \r\n"},
        {999, 0, "a b", "[     0.999] [thread 0] a b\r\n"},
    };
    for (const Case& c : cases) {
        int n = vl_debug_format_line(line, sizeof line, c.ms, c.thread, c.text);
        EXPECT_EQ(std::string(line, n), c.expected);
    }
    // A line too long for the buffer is cut and loses its line end.
    std::string longText(3000, 'z');
    int n = vl_debug_format_line(line, sizeof line, 0, 1, longText.c_str());
    EXPECT_EQ(n, DEBUG_LINE_SIZE - 1);
    EXPECT_EQ(line[n - 1], 'z');
}

TEST(DebugLineFormat, StatusLine)
{
    char status[DEBUG_STATUS_SIZE];
    vl_debug_format_status(status, sizeof status, "Loading", 12300, 7, 6);
    EXPECT_STREQ(status, "STATUS: Loading | in this step 12.3s | physics ticks 7 started, 6 completed");
}

TEST_F(DebugConsoleTest, StartStageLogAndStopLines)
{
    vl_debug_log("before start");  // not written: the console is off
    vl_debug_console_start();
    vl_debug_stage("Startup: one");
    vl_debug_log("value %d", 42);
    vl_debug_console_stop(3);
    vl_debug_log("after stop");

    std::string log = Log();
    std::regex line(R"(\[ *\d+\.\d{3}\] \[thread \d+\] [^\r\n]*\r\n)");
    std::string rest = std::regex_replace(log, line, "");
    EXPECT_EQ(rest, "") << log;
    EXPECT_EQ(CountOf(log, "before start"), 0);
    EXPECT_EQ(CountOf(log, "after stop"), 0);
    EXPECT_EQ(CountOf(log, "] Velmora Tarvek diagnostics started. Times are seconds since launch.\r\n"), 1);
    EXPECT_EQ(CountOf(log, "] Executable: "), 1);
    EXPECT_EQ(CountOf(log, "(replaced each launch)"), 1);
    EXPECT_EQ(CountOf(log, "] Startup: one\r\n"), 1);
    EXPECT_EQ(CountOf(log, "] value 42\r\n"), 1);
    EXPECT_EQ(CountOf(log, "] Tarvek returned with exit code 3. Last step: Startup: one\r\n"), 1);
}

TEST_F(DebugConsoleTest, LogFileIsReplacedAtEachStart)
{
    vl_debug_console_start();
    vl_debug_log("first run");
    vl_debug_console_stop(0);
    vl_debug_console_start();
    vl_debug_log("second run");
    vl_debug_console_stop(0);
    std::string log = Log();
    EXPECT_EQ(CountOf(log, "first run"), 0);
    EXPECT_EQ(CountOf(log, "second run"), 1);
}

// A second copy of the program started in the same folder would truncate
// the first one's log and mix its lines into it: it takes a log of its own
// beside it, and both logs say which.
TEST_F(DebugConsoleTest, ASecondCopyGetsALogOfItsOwnAndBothSaySo)
{
    // The first copy: its log is open and locked, with lines in it.
    const int first = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ASSERT_GE(first, 0);
    ASSERT_EQ(flock(first, LOCK_EX | LOCK_NB), 0);
    ASSERT_EQ(write(first, "first copy's line\r\n", 19), 19);

    vl_debug_console_start();
    vl_debug_log("second copy's line");
    vl_debug_console_stop(0);
    const std::string own = dir.file("console-" + std::to_string((long)getpid()) + ".log");
    EXPECT_STREQ(vl_debug_log_path, own.c_str());

    const std::string firstLog = Log();
    EXPECT_EQ(firstLog.rfind("first copy's line\r\n", 0), 0u) << "the first copy's lines stay";
    EXPECT_NE(firstLog.find("] Another copy of the program (process " + std::to_string((long)getpid()) +
                            ") started in this folder: it logs to " + own + "\r\n"),
              std::string::npos)
        << firstLog;
    EXPECT_EQ(CountOf(firstLog, "second copy's line"), 0);
    const std::string ownLog = ReadWholeFile(own);
    EXPECT_NE(ownLog.find("] The log " + logPath + " is in use by another copy of the program: this copy logs to " +
                          own + "\r\n"),
              std::string::npos)
        << ownLog;
    EXPECT_EQ(CountOf(ownLog, "second copy's line"), 1);

    // Alone again, the copy takes the named log and replaces it.
    close(first);
    vl_debug_console_start();
    vl_debug_log("alone");
    vl_debug_console_stop(0);
    EXPECT_STREQ(vl_debug_log_path, logPath.c_str());
    EXPECT_EQ(CountOf(Log(), "first copy's line"), 0);
    EXPECT_EQ(CountOf(Log(), "alone"), 1);
}

TEST_F(DebugConsoleTest, MissingLogFolderKeepsConsoleGoing)
{
    std::string bad = dir.file("missing/console.log");
    vl_debug_log_name = bad.c_str();
    vl_debug_console_start();
    EXPECT_EQ(vl_debug_is_ready(), 1);
    vl_debug_log("still fine");
    vl_debug_console_stop(0);
}

// A log that reaches a file-size limit stops taking lines; the process goes
// on (the kernel would otherwise end it with SIGXFSZ at the first write
// past the limit). Standard error is told once, and takes the lines that
// follow, even in a process that does not copy its lines there: a fault
// after the log ended is still told.
TEST_F(DebugConsoleTest, AFileSizeLimitEndsTheLogFileNotTheProgram)
{
    constexpr rlim_t LIMIT = 4096;
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(20);
        signal(SIGXFSZ, SIG_DFL);   // as a freshly started program has it
        close(pipeEnds[0]);
        dup2(pipeEnds[1], STDERR_FILENO);
        rlimit limit = {LIMIT, LIMIT};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(2);
        vl_debug_console_start();
        for (int i = 0; i < 500; i++)
            vl_debug_log("line %d of a log that outgrows its limit ..........................................", i);
        vl_debug_log("a save failed after the log ended");
        vl_debug_console_stop(0);
        _exit(7);
    }
    close(pipeEnds[1]);
    std::string said;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        said.append(buffer, (size_t)n);
    }
    close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 7);
    struct stat info;
    ASSERT_EQ(stat(logPath.c_str(), &info), 0);
    EXPECT_LE(info.st_size, (off_t)LIMIT);
    const std::string log = Log();
    EXPECT_NE(log.find("line 1 of a log"), std::string::npos);
    const std::string note = "] The log file " + logPath + " could not be written (" + std::strerror(EFBIG)
                             + "): it ends here, and its lines go on on standard error\r\n";
    EXPECT_EQ(CountOf(said, note), 1) << said;
    EXPECT_EQ(CountOf(said, "] a save failed after the log ended\r\n"), 1) << said;
    EXPECT_EQ(CountOf(said, "] line 499 of a log"), 1) << said;
    // No line is lost between the two: the line after the file's last whole
    // one (the one it took only part of) is on stderr.
    const std::string whole = log.substr(0, log.rfind("\r\n"));
    const size_t lastInFile = whole.rfind("] line ");
    ASSERT_NE(lastInFile, std::string::npos);
    const int lastNumber = std::atoi(whole.c_str() + lastInFile + 7);
    EXPECT_EQ(CountOf(said, "] line " + std::to_string(lastNumber + 1) + " of a log"), 1) << said;
}

// Lines that outside data can cause at any rate: the first of a kind, then
// one per kind per second with the count of those held back.
TEST_F(DebugConsoleTest, LimitedLinesAreOnePerKindPerSecondWithACount)
{
    vl_UseScriptedClock(50000);
    vl_debug_console_start();
    for (int i = 0; i < 1000; i++) {
        vl_debug_log_limited("net: fragment %d dropped", i);
        if (i % 100 == 0)
            vl_debug_log_limited("net: message %d refused", i);
    }
    vl_AdvanceScriptedClock(DEBUG_LIMITED_PERIOD_MS - 1);
    vl_debug_log_limited("net: fragment %d dropped", 1000);
    vl_AdvanceScriptedClock(1);
    vl_debug_log_limited("net: fragment %d dropped", 1001);
    vl_debug_log_limited("net: fragment %d dropped", 1002);
    vl_AdvanceScriptedClock(DEBUG_LIMITED_PERIOD_MS);
    vl_debug_log_limited("net: fragment %d dropped", 1003);
    vl_debug_log("an ordinary line is never held back");
    vl_debug_log("an ordinary line is never held back");
    vl_debug_console_stop(0);
    vl_ResetClock();
    const std::string log = Log();
    EXPECT_EQ(CountOf(log, "net: fragment "), 3) << log;
    EXPECT_EQ(CountOf(log, "] net: fragment 0 dropped\r\n"), 1) << log;
    EXPECT_EQ(CountOf(log, "] net: fragment 1001 dropped (1000 more like it since the last such line)\r\n"), 1)
        << log;
    EXPECT_EQ(CountOf(log, "] net: fragment 1003 dropped (1 more like it since the last such line)\r\n"), 1) << log;
    EXPECT_EQ(CountOf(log, "net: message "), 1) << log;
    EXPECT_EQ(CountOf(log, "] net: message 0 refused\r\n"), 1) << log;
    EXPECT_EQ(CountOf(log, "an ordinary line is never held back"), 2) << log;
}

TEST_F(DebugConsoleTest, TickLinesForTheFirstFourAndEvery300th)
{
    vl_debug_console_start();
    for (int t = 1; t <= 600; t++) {
        vl_debug_tick_begin();
        vl_debug_tick_end();
    }
    std::string log = Log();
    for (int t : {1, 2, 3, 4, 300, 600}) {
        EXPECT_EQ(CountOf(log, "] Simulation tick " + std::to_string(t) + " beginning (" + std::to_string(t - 1) +
                                   " completed)\r\n"),
                  1)
            << t;
        EXPECT_EQ(CountOf(log, "] Physics tick " + std::to_string(t) + " completed\r\n"), 1) << t;
    }
    EXPECT_EQ(CountOf(log, "Simulation tick 5 beginning"), 0);
    EXPECT_EQ(CountOf(log, "Physics tick 5 completed"), 0);
    EXPECT_EQ(CountOf(log, "Simulation tick"), 6);
    EXPECT_EQ(CountOf(log, "Physics tick"), 6);
    // The sub-stage lines only while at most four ticks have begun.
    EXPECT_EQ(CountOf(log, "] Physics: integrate body positions and rotations (0x116210)\r\n"), 4);
    EXPECT_EQ(CountOf(log, "] Simulation: remaining tick work / world rendering\r\n"), 4);

    // A stage set in tick 600 is current but writes no line.
    vl_debug_tick_stage("late stage");
    EXPECT_STREQ(vl_debug_current_stage, "late stage");
    EXPECT_EQ(CountOf(Log(), "late stage"), 0);
}

// Without the trace a running game writes only what happens: no STATUS,
// tick, sub-step stage or all-clear line, no trace line; the stage is still
// kept (a crash report names it), and a bad body is still reported.
TEST_F(DebugConsoleTest, TheTraceLinesAreOffUnlessAskedFor)
{
    vl_debug_trace = 0;
    vl_debug_watchdog_period_ms = 20;
    vl_debug_console_start();
    vl_debug_stage("Waiting in the test");
    std::vector<uint32_t> bodies(2 * 47, 0);
    bodies[0] = 1;
    vl_debug_check_body_words(bodies.data(), 47, 2, "before body integration");
    for (int t = 1; t <= 600; t++) {
        vl_debug_tick_begin();
        vl_debug_tick_end();
    }
    vl_debug_trace_log("Chat line opened");
    vl_debug_log("game: Ann joined Vezudad");
    // The watchdog's period passes several times over (on a busy machine
    // perhaps fewer: the check can then miss a line, never invent one).
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_STREQ(vl_debug_current_stage, "Simulation: remaining tick work / world rendering");
    vl_debug_bad_body_seen = 0;
    vl_debug_ticks = 1;
    bodies[15] = 0x7fc00000u;
    vl_debug_check_body_words(bodies.data(), 47, 2, "after human update");
    vl_debug_console_stop(0);
    const std::string log = Log();
    for (const char* kind : {"] STATUS: ", "] Simulation tick", "] Physics tick", "] Physics: integrate",
                             "] Simulation: remaining", "] Body check", "] Chat line opened", "] Trace lines on"})
        EXPECT_EQ(CountOf(log, kind), 0) << kind << "\n" << log;
    EXPECT_EQ(CountOf(log, "] Waiting in the test\r\n"), 1) << log;
    EXPECT_EQ(CountOf(log, "] game: Ann joined Vezudad\r\n"), 1) << log;
    EXPECT_EQ(CountOf(log, "] INVALID PHYSICS: body 0, rotation word 15"), 1) << log;
}

// VELMORA_TRACE at the start turns the trace on or off; unset, the setting
// stays as it was. The trace says so in the log.
TEST_F(DebugConsoleTest, TheTraceComesFromTheEnvironment)
{
    const struct {
        const char* value;  // null: unset
        int before;
        int after;
    } cases[] = {{"1", 0, 1}, {"yes", 0, 1}, {"0", 1, 0}, {"off", 1, 0}, {"", 1, 0}, {nullptr, 1, 1}, {nullptr, 0, 0}};
    for (const auto& c : cases) {
        vl_debug_trace = c.before;
        if (c.value)
            setenv(DEBUG_TRACE_VARIABLE, c.value, 1);
        vl_debug_console_start();
        const int trace = vl_debug_trace;
        vl_debug_trace_log("Chat line opened");
        vl_debug_console_stop(0);
        unsetenv(DEBUG_TRACE_VARIABLE);
        const std::string name = c.value ? c.value : "(unset)";
        EXPECT_EQ(trace, c.after) << name;
        EXPECT_EQ(CountOf(Log(), "Trace lines on (VELMORA_TRACE)"), c.after) << name << "\n" << Log();
        EXPECT_EQ(CountOf(Log(), "] Chat line opened\r\n"), c.after) << name << "\n" << Log();
    }
}

// ---- Body check ---------------------------------------------------------------

constexpr int FAKE_BODY_WORDS = 47;

uint32_t FloatBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

TEST_F(DebugConsoleTest, BodyCheckReportsTheFirstBadWordOnce)
{
    vl_debug_console_start();
    std::vector<uint32_t> bodies(40 * FAKE_BODY_WORDS, 0);
    for (int i = 0; i < 37; i++) {
        bodies[i * FAKE_BODY_WORDS] = 1;
        for (int w = 6; w < 30; w++)
            bodies[i * FAKE_BODY_WORDS + w] = FloatBits(1.5f);
    }
    // Tick 0: the all-clear line with the active count.
    vl_debug_check_body_words(bodies.data(), FAKE_BODY_WORDS, 40, "before body integration");
    EXPECT_EQ(CountOf(Log(), "] Body check: 37 active bodies have finite transforms/velocities, before body integration\r\n"), 1);

    // Angular momentum (words 24..26) is not checked; an unused record is not either.
    bodies[3 * FAKE_BODY_WORDS + 25] = FloatBits(NAN);
    bodies[38 * FAKE_BODY_WORDS + 6] = FloatBits(INFINITY);
    vl_debug_tick_begin();
    vl_debug_tick_begin();  // tick 2: no all-clear line any more
    vl_debug_check_body_words(bodies.data(), FAKE_BODY_WORDS, 40, "after body integration");
    EXPECT_EQ(CountOf(Log(), "INVALID PHYSICS"), 0);
    EXPECT_EQ(CountOf(Log(), "Body check:"), 1);

    // A NaN in the rotation is reported once, with its range name.
    bodies[5 * FAKE_BODY_WORDS + 15] = 0x7FC00000u;
    vl_debug_check_body_words(bodies.data(), FAKE_BODY_WORDS, 40, "after human update");
    bodies[6 * FAKE_BODY_WORDS + 9] = FloatBits(INFINITY);
    vl_debug_check_body_words(bodies.data(), FAKE_BODY_WORDS, 40, "after constraint solving");
    std::string log = Log();
    EXPECT_EQ(CountOf(log, "] INVALID PHYSICS: body 5, rotation word 15 = 0x7fc00000 (NaN/infinity), after human update, tick 2\r\n"), 1) << log;
    EXPECT_EQ(CountOf(log, "INVALID PHYSICS"), 1);
    EXPECT_EQ(CountOf(log, "] This value was only observed; simulation state was not changed.\r\n"), 1);
}

TEST_F(DebugConsoleTest, BodyCheckStopsAfterTickFour)
{
    vl_debug_console_start();
    for (int t = 0; t < 5; t++)
        vl_debug_tick_begin();
    std::vector<uint32_t> bodies(FAKE_BODY_WORDS, 0);
    bodies[0] = 1;
    bodies[7] = FloatBits(NAN);
    vl_debug_check_body_words(bodies.data(), FAKE_BODY_WORDS, 1, "late");
    EXPECT_EQ(CountOf(Log(), "INVALID PHYSICS"), 0);
}

TEST_F(DebugConsoleTest, BodyCheckReadsTheRigidBodyTable)
{
    vl_debug_console_start();
    static RigidBody bodies[3];
    std::memset(bodies, 0, sizeof bodies);
    bodies[2].inUse = 1;
    bodies[2].angularVelocity.y = NAN;
    vl_debug_check_bodies(bodies, 3, "after game spawning");
    EXPECT_EQ(CountOf(Log(), "INVALID PHYSICS: body 2, angular velocity word 28 = 0x"), 1) << Log();
}

// Word by word: the checked range is 6..29 less the angular momentum (24,
// 25 and 26), and each checked word is named by its range.
TEST_F(DebugConsoleTest, BodyCheckNamesEachCheckedWordAndSkipsTheAngularMomentum)
{
    struct Case
    {
        int word;
        const char* range;  // nullptr: not checked
    };
    const Case cases[] = {
        {5, nullptr},          {6, "position"},          {8, "position"},    {9, "velocity"},
        {11, "velocity"},      {12, "velocity delta"},   {14, "velocity delta"}, {15, "rotation"},
        {23, "rotation"},      {24, nullptr},            {25, nullptr},      {26, nullptr},
        {27, "angular velocity"}, {29, "angular velocity"}, {30, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        vl_debug_console_stop(0);
        vl_debug_reset();
        vl_debug_trace = 1;
        logPath = dir.file("console-" + std::to_string(c.word) + ".log");
        vl_debug_log_name = logPath.c_str();
        vl_debug_to_stderr = 0;
        vl_debug_console_start();
        std::vector<uint32_t> bodies(4 * FAKE_BODY_WORDS, 0);
        for (int i = 0; i < 4; i++) {
            bodies[i * FAKE_BODY_WORDS] = 1;
            for (int w = 1; w < FAKE_BODY_WORDS; w++)
                bodies[i * FAKE_BODY_WORDS + w] = FloatBits(-2.75f);
        }
        bodies[3 * FAKE_BODY_WORDS + c.word] = 0xFF800000u;  // minus infinity
        vl_debug_check_body_words(bodies.data(), FAKE_BODY_WORDS, 4, "mid-step");
        const std::string log = Log();
        if (c.range == nullptr) {
            EXPECT_EQ(CountOf(log, "INVALID PHYSICS"), 0) << log;
            EXPECT_EQ(CountOf(log, "] Body check: 4 active bodies have finite transforms/velocities, mid-step\r\n"), 1)
                << log;
        } else {
            const std::string line = "] INVALID PHYSICS: body 3, " + std::string(c.range) + " word " +
                                     std::to_string(c.word) + " = 0xff800000 (NaN/infinity), mid-step, tick 0\r\n";
            EXPECT_EQ(CountOf(log, line), 1) << log;
        }
    }
}

// ---- Watchdog -------------------------------------------------------------------

TEST_F(DebugConsoleTest, WatchdogWritesStatusLinesAtItsPeriod)
{
    vl_debug_watchdog_period_ms = 20;
    vl_debug_console_start();
    vl_debug_stage("Waiting in the test");
    // Wait (bounded) for at least two status lines.
    for (int i = 0; i < 500 && CountOf(Log(), "STATUS: ") < 2; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    vl_debug_console_stop(0);
    std::string log = Log();
    EXPECT_GE(CountOf(log, "] STATUS: Waiting in the test | in this step "), 2) << log;
    std::regex status(R"(STATUS: Waiting in the test \| in this step \d+\.\ds \| physics ticks 0 started, 0 completed\r\n)");
    EXPECT_TRUE(std::regex_search(log, status)) << log;
    // Stopping ends the thread: no more lines.
    int lines = CountOf(log, "STATUS: ");
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(CountOf(Log(), "STATUS: "), lines);
}

// The threads of this process, as the kernel lists them.
int ThreadCount()
{
    int n = 0;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator("/proc/self/task", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error))
        n++;
    return n;
}

// The program leaves the watchdog for later, so that its start-up runs with
// one thread: the console's start makes none, vl_debug_start_watchdog makes
// the one that writes the status lines (once only, and only while the
// console is on), and a reset brings back the start that makes it.
TEST_F(DebugConsoleTest, AWatchdogLeftForLaterStartsOnlyWhenAsked)
{
    const int before = ThreadCount();
    vl_debug_start_watchdog();
    EXPECT_EQ(ThreadCount(), before) << "the console is not on";
    vl_debug_watchdog_period_ms = 20;
    vl_debug_watchdog_later = 1;
    vl_debug_console_start();
    vl_debug_stage("Waiting in the test");
    EXPECT_EQ(ThreadCount(), before);
    vl_debug_start_watchdog();
    EXPECT_EQ(ThreadCount(), before + 1);
    vl_debug_start_watchdog();
    EXPECT_EQ(ThreadCount(), before + 1);
    for (int i = 0; i < 500 && CountOf(Log(), "STATUS: ") < 1; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(CountOf(Log(), "] STATUS: Waiting in the test | in this step "), 1) << Log();
    vl_debug_console_stop(0);
    EXPECT_EQ(ThreadCount(), before);

    vl_debug_reset();
    EXPECT_EQ(vl_debug_watchdog_later, 0);
    vl_debug_log_name = logPath.c_str();
    vl_debug_to_stderr = 0;
    vl_debug_console_start();
    EXPECT_EQ(ThreadCount(), before + 1);
    vl_debug_console_stop(0);
}

// VELMORA_STATUS_MS sets the period at the start when it is a whole number
// of milliseconds within the bounds; anything else is refused in the log and
// the period stays.
TEST_F(DebugConsoleTest, TheStatusPeriodComesFromTheEnvironmentWithinItsBounds)
{
    const struct
    {
        const char* value;
        uint32_t period;
        const char* logged;
    } cases[] = {
        {"100", 100, "Status line every 100 ms"},
        {"60000", 60000, "Status line every 60000 ms"},
        {"99", 777, "VELMORA_STATUS_MS=99 refused"},
        {"60001", 777, "VELMORA_STATUS_MS=60001 refused"},
        {"250ms", 777, "VELMORA_STATUS_MS=250ms refused"},
        {"", 777, "VELMORA_STATUS_MS= refused"},
    };
    for (const auto& c : cases) {
        vl_debug_watchdog_period_ms = 777;
        setenv("VELMORA_STATUS_MS", c.value, 1);
        vl_debug_console_start();
        const uint32_t period = vl_debug_watchdog_period_ms;
        vl_debug_console_stop(0);
        unsetenv("VELMORA_STATUS_MS");
        EXPECT_EQ(period, c.period) << c.value;
        EXPECT_EQ(CountOf(Log(), c.logged), 1) << c.value << "\n" << Log();
    }
}

// The program's note follows the counts on every status line once set, is
// cut to its size, and goes away when cleared.
TEST_F(DebugConsoleTest, StatusLinesCarryTheProgramsNote)
{
    vl_debug_watchdog_period_ms = 20;
    vl_debug_console_start();
    vl_debug_stage("Waiting in the test");
    auto waitForLines = [&](const char* text, int n) {
        for (int i = 0; i < 500 && CountOf(Log(), text) < n; i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return CountOf(Log(), text) >= n;
    };
    vl_debug_set_status_note("local human at 1 2 3");
    EXPECT_TRUE(waitForLines("0 completed | local human at 1 2 3\r\n", 1)) << Log();
    const std::string longNote(DEBUG_NOTE_SIZE + 40, 'x');
    vl_debug_set_status_note(longNote.c_str());
    EXPECT_TRUE(waitForLines((" | " + std::string(DEBUG_NOTE_SIZE - 1, 'x') + "\r\n").c_str(), 1)) << Log();
    vl_debug_set_status_note("");
    const int plain = CountOf(Log(), "0 completed\r\n");
    EXPECT_TRUE(waitForLines("0 completed\r\n", plain + 2)) << Log();
    vl_debug_console_stop(0);
}

// ---- Crash report ------------------------------------------------------------

// A page that may be read but not written: a store to it is a real memory
// fault (a null store would be caught earlier by the undefined-behaviour
// checks of the sanitizer build).
volatile int* ReadOnlyPage()
{
    static void* page = nullptr;
    if (!page)
        page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return (volatile int*)page;
}

void WriteToReadOnlyPage() { *ReadOnlyPage() = 1; }

TEST(DebugConsoleDeathTest, WriteFaultIsReportedThenTheProcessDies)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    std::string logPath = dir.file("crash.log");
    EXPECT_DEATH(
        {
            vl_debug_reset();
            vl_debug_log_name = logPath.c_str();
            vl_debug_console_start();
            vl_debug_stage("Crashing on purpose");
            WriteToReadOnlyPage();
        },
        "EXCEPTION 0xc0000005 during: Crashing on purpose \\(physics 0 started, 0 completed\\)"
        ".*Fault instruction: 0x[0-9a-f]+"
        ".*Memory operation 1 \\(0=read, 1=write, 8=execute\\), address 0x[0-9a-f]+"
        ".*Stack: 0x");
}

// A fault the program itself recovers from (here: a handler installed before
// the console, which the console hands the signal on to) is reported once;
// a second fault is not reported again.
sigjmp_buf recoverPoint;

int faultsRecovered = 0;

void RecoverHandler(int) { siglongjmp(recoverPoint, 1); }

TEST(DebugConsoleCrash, TwoFaultsGiveOneReport)
{
    TempDir dir;
    std::string logPath = dir.file("twice.log");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct sigaction recover = {};
        recover.sa_handler = RecoverHandler;
        sigemptyset(&recover.sa_mask);
        recover.sa_flags = SA_NODEFER;
        sigaction(SIGSEGV, &recover, nullptr);
        vl_debug_reset();
        vl_debug_log_name = logPath.c_str();
        vl_debug_to_stderr = 0;
        vl_debug_console_start();
        faultsRecovered = 0;
        if (sigsetjmp(recoverPoint, 1) == 0)
            WriteToReadOnlyPage();
        else
            faultsRecovered++;
        if (sigsetjmp(recoverPoint, 1) == 0)
            WriteToReadOnlyPage();
        else
            faultsRecovered++;
        int faults = faultsRecovered;
        vl_debug_console_stop(faults);
        _exit(faults == 2 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::string log = ReadWholeFile(logPath);
    EXPECT_EQ(CountOf(log, "EXCEPTION 0xc0000005"), 1) << log;
    EXPECT_EQ(CountOf(log, "Tarvek returned with exit code 2."), 1) << log;
}

} // namespace
