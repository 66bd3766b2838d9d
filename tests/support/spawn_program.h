// Starting the program itself in a child process, for the tests that talk
// to a whole running program.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "support/sanitizer_build.h"

// Starts exe with args (argv[0] is exe) in the folder run, its input from
// /dev/null and its output and errors into the file out. Its environment
// is this process's less the program's own words (VELMORA_...) and the
// audio driver, plus the words in env and VELMORA_TRACE=1 (the trace lines
// the tests read; a VELMORA_TRACE word in env replaces it) and the least
// frame length of this process's environment (FRAME_LEAST_MS_ENV, which the
// test environment sets: the copies draw no frames that no test looks at;
// a word in env replaces it), with the leak
// checker off: in the sanitizer build the GL driver and the desktop bus
// leave blocks behind, allocated by libraries unloaded before exit, that
// the checker can neither attribute nor suppress (the program's code is
// leak-checked by the unit tests). Returns the child's pid, or -1 when it could not be started.
pid_t SpawnProgram(const std::string& exe, const std::vector<std::string>& args, const std::string& run,
                   const std::string& out, const std::vector<std::string>& env);

// A copy of the program in folders of its own under one root, ready to start
// in a window: bin/ holds the program beside a window-mode file that asks
// for a window (the program reads that file beside itself), profile/ is its
// per-user folder and run/ its working folder, where its log and output go.
struct ProgramCopy
{
    std::string bin, profile, run;
    std::string log;  // run/velmora-tarvek-debug.log
    std::string out;  // run/output.txt: the program's output and errors
};

// Makes the folders under root and copies exe into bin; false when exe
// cannot be read.
bool PrepareProgramCopy(ProgramCopy* copy, const std::string& root, const std::string& exe);

// Starts the copy with args in its run folder, on its profile and the data
// folder dataDir, without dialogs or sound (SpawnProgram), with the words of
// extraEnv added to its environment.
pid_t StartProgramCopy(const ProgramCopy& copy, const std::vector<std::string>& args, const std::string& dataDir,
                       const std::vector<std::string>& extraEnv = {});

// The longest a whole-program test waits on one thing from a program that
// runs and keeps writing its log: only a program stuck in a loop meets it.
// Inside CTest's limit of a slow test (900 s, 1800 s in the sanitizer
// build), with room for the test's own steps.
constexpr int PROGRAM_WAIT_LIMIT_MS = ADDRESS_SANITIZER_BUILD ? 1200000 : 600000;

// How far a running program has come in a wait: what its files (its log,
// its output) hold, the processor time it has used, a mark of the caller's
// (what the awaited thing shows: states received, a playback's clock), and
// when one of them last moved.
struct ProgramProgress {
    long long written = -1;
    long long ticks = -1;
    long long mark = -1;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point grew = start;
};

// The processor time the process has used so far, in clock ticks (user and
// system, from /proc); -1 when it cannot be read.
long long ProcessorTicks(pid_t pid);

// Whether the child pid has ended, without reaping it: its owner still
// collects its exit status. False for pid <= 0.
bool ProcessEnded(pid_t pid);

// Whether a wait on a running program goes on: its files grew within the
// last ms (or, when pid > 0, the program used processor time: a program that
// generates a level or draws on the software renderer without a line is not
// stuck), and PROGRAM_WAIT_LIMIT_MS have not passed since the wait began.
// When not, the test's output says so, with the name of what was awaited.
bool ProgramProgressing(ProgramProgress* progress, const std::vector<std::string>& files, int ms,
                        const std::string& awaited, pid_t pid = -1);

// The same for a mark the caller counts (states received, a playback's
// clock): the wait goes on while it moved within the last ms, up to
// PROGRAM_WAIT_LIMIT_MS.
bool MarkProgressing(ProgramProgress* progress, long long mark, int ms, const std::string& awaited);

// Waits while pid runs and makes progress (ProgramProgressing with its
// files and its processor time, ms the longest it may stand still) until
// done() holds (true). False when it ended (said, not reaped), stood still,
// or deadlinePassed() (when given) holds.
bool WaitOnProgram(pid_t pid, const std::vector<std::string>& files, int ms, const std::string& awaited,
                   const std::function<bool()>& done, const std::function<bool()>& deadlinePassed = nullptr);

// The program's first visible window whose name matches the pattern
// (FindProcessWindow), waited for while the program runs and makes progress
// (WaitOnProgram): "" once it ended, stood still for ms, or
// deadlinePassed() holds. The window comes with the program's first
// frame, which a loaded machine may put off for minutes.
std::string FindProgramWindow(pid_t pid, const char* namePattern, const std::vector<std::string>& files, int ms,
                              const std::function<bool()>& deadlinePassed = nullptr);

// SIGTERM to each pid (> 0), then waits for them to end while they use
// processor time (a clean stop writes its files) for up to ms of standing
// still each; whatever still runs then is killed. Every pid is reaped.
void StopPrograms(const std::vector<pid_t>& pids, int ms);

// Reads the log at logPath every tenth of a second until it holds every one
// of texts (true) or the program pid ends (false; *ended set, the child
// reaped). The wait goes on while the program makes progress: it gives up
// (false) only when the log has not grown for ms, or after
// PROGRAM_WAIT_LIMIT_MS in all. On a busy machine a start-up takes what it
// takes; a program that stopped writing is caught by ms.
bool WaitForLog(const std::string& logPath, const std::vector<std::string>& texts, pid_t pid, int ms,
                bool* ended = nullptr);
