/*
 * Starts copies of the program as child processes and waits on them by progress instead of by a
 * fixed time. SpawnProgram does the fork and exec, and StartProgramCopy calls it for a folder laid
 * out by PrepareProgramCopy. The waits keep a ProgramProgress between rounds and give up once file
 * sizes and processor time have stood still too long, or the overall limit is reached.
 * ProcessEnded only looks at a child, whereas StopPrograms and WaitForLog also reap it, after
 * which its pid must not be used again.
 */
#include "support/spawn_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/main_loop.h"
#include "support/temp_dir.h"
#include "support/x11_driver.h"

// Returns the child's pid only once the exec has succeeded; a failed pipe, fork, redirection,
// change of folder or exec gives -1. The caller owns the child and has to reap it.
pid_t SpawnProgram(const std::string& exe, const std::vector<std::string>& args, const std::string& run,
                   const std::string& out, const std::vector<std::string>& env)
{
    std::vector<std::string> envs = env;
    bool traceGiven = false, frameGiven = false;
    const std::string frameWord = std::string(FRAME_LEAST_MS_ENV) + "=";
    for (const std::string& word : env) {
        traceGiven = traceGiven || word.rfind("VELMORA_TRACE=", 0) == 0;
        frameGiven = frameGiven || word.rfind(frameWord, 0) == 0;
    }
    if (!traceGiven)
        envs.push_back("VELMORA_TRACE=1");
    // The loop below drops inherited VELMORA_ words, so this setting is carried over by hand
    // unless the caller gave one.
    if (!frameGiven && std::getenv(FRAME_LEAST_MS_ENV) != nullptr)
        envs.push_back(frameWord + std::getenv(FRAME_LEAST_MS_ENV));
    std::string asan = "ASAN_OPTIONS=detect_leaks=0";
    // Inherited words starting with VELMORA_ are left out, so a setting in the tests' own
    // environment cannot change the program unasked. Sanitizer options are kept, with
    // detect_leaks=0 appended last so that it overrides an earlier value.
    for (char** e = environ; *e; e++) {
        const std::string s(*e);
        if (s.rfind("ASAN_OPTIONS=", 0) == 0)
            asan = s + ":detect_leaks=0";
        else if (s.rfind("VELMORA_", 0) != 0 && s.rfind("SDL_AUDIODRIVER=", 0) != 0)
            envs.push_back(s);
    }
    envs.push_back(asan);
    // These pointers lead into the strings of envs, which must not be changed or moved until the
    // exec.
    std::vector<char*> envp;
    for (std::string& s : envs)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> words = {exe};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : words)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    // The exec's failure comes back through a pipe that the exec closes.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return -1;
    const pid_t parent = getpid();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // The copy ends with the test: a test killed by its time limit takes
        // its copies along instead of leaving them to load the tests after
        // it. (Only async-signal-safe calls between the fork and the exec.)
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        int error = 0;
        // The parent may have died before prctl took effect, and then no death signal would come.
        // A changed parent id shows this, and the child leaves at once.
        if (getppid() != parent)
            _exit(127);
        const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
        const int to = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        // dup2 gives descriptors 0, 1 and 2 without the close-on-exec flag, so they survive the
        // exec while the originals close. Output and errors share one file.
        if (in < 0 || to < 0 || dup2(in, 0) < 0 || dup2(to, 1) < 0 || dup2(to, 2) < 0 || chdir(run.c_str()) != 0)
            error = errno;
        else
            execve(exe.c_str(), argv.data(), envp.data());
        if (error == 0)
            error = errno;
        ssize_t ignored = write(report[1], &error, sizeof error);
        (void)ignored;
        _exit(127);
    }
    // The parent's own write end has to be closed, or the read below would never see the end of
    // the pipe.
    close(report[1]);
    int error = 0;
    ssize_t got;
    // Blocks until the child execs or fails. An exec closes the last write end and the read gives
    // 0; a failure delivers the error number, so got is positive.
    do
        got = read(report[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    close(report[0]);
    if (pid < 0)
        return -1;
    // The child has reported a failure and is exiting; it is reaped here because the caller gets
    // no pid to wait for.
    if (got > 0) {
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

// root must exist already, as mkdir makes one level only. The results of mkdir and of the writes
// are not looked at: false means just that exe could not be opened.
bool PrepareProgramCopy(ProgramCopy* copy, const std::string& root, const std::string& exe)
{
    copy->bin = root + "/bin";
    copy->profile = root + "/profile";
    copy->run = root + "/run";
    mkdir(copy->bin.c_str(), 0700);
    mkdir(copy->profile.c_str(), 0700);
    mkdir(copy->run.c_str(), 0700);
    copy->log = copy->run + "/velmora-tarvek-debug.log";
    copy->out = copy->run + "/output.txt";
    std::ifstream src(exe, std::ios::binary);
    if (!src)
        return false;
    {
        // The block closes the copy before anyone runs it, since Linux refuses to execute a file
        // that is open for writing.
        std::ofstream dst(copy->bin + "/velmora", std::ios::binary);
        dst << src.rdbuf();
    }
    chmod((copy->bin + "/velmora").c_str(), 0755);
    std::ofstream(copy->bin + "/tarvek-window.ini", std::ios::binary) << "[Window]\r\nMode=0\r\nFullscreenMode=1\r\n";
    return true;
}

pid_t StartProgramCopy(const ProgramCopy& copy, const std::vector<std::string>& args, const std::string& dataDir,
                       const std::vector<std::string>& extraEnv)
{
    std::vector<std::string> env = {"VELMORA_PROFILE_DIR=" + copy.profile, "VELMORA_DATA_DIR=" + dataDir,
                                    "VELMORA_NO_DIALOGS=1", "SDL_AUDIODRIVER=dummy"};
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    return SpawnProgram(copy.bin + "/velmora", args, copy.run, copy.out, env);
}

// User and system time together, in clock ticks, or -1 when they cannot be read. Callers only
// compare one reading with the last, so the unit does not matter.
long long ProcessorTicks(pid_t pid)
{
    if (pid <= 0)
        return -1;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    // The name in parentheses may hold spaces: the fields are counted from
    // after its closing one (state is field 3, utime 14, stime 15).
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    long long user = -1, system = -1;
    // n is the field's number in the whole line: after "42 (a b)" the first word read is the
    // state, n = 3, and the twelfth is utime, n = 14.
    for (int n = 3; n <= 15 && fields >> field; n++) {
        if (n == 14)
            user = std::atoll(field.c_str());
        else if (n == 15)
            system = std::atoll(field.c_str());
    }
    return user < 0 || system < 0 ? -1 : user + system;
}

bool ProcessEnded(pid_t pid)
{
    if (pid <= 0)
        return false;
    // si_pid stays 0 when the child is still running, so the comparison at the end tells the two
    // successful outcomes apart.
    siginfo_t info{};
    // WNOWAIT leaves the child to its owner's waitpid.
    if (waitid(P_PID, (id_t)pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno == ECHILD && kill(pid, 0) != 0;
    return info.si_pid == pid;
}

namespace {

// The rule of every wait on progress: something moved within ms, and the
// longest wait is not over; when not, the test's output says which.
bool Progressing(ProgramProgress* progress, bool moved, int ms, const std::string& awaited, const char* still)
{
    const auto now = std::chrono::steady_clock::now();
    if (moved)
        progress->grew = now;
    // With ms = 5000, a program that last moved 4 s ago may go on, and one that last moved 5 s ago
    // has stood still.
    const bool stood = now - progress->grew >= std::chrono::milliseconds(ms);
    if (!stood && now - progress->start < std::chrono::milliseconds(PROGRAM_WAIT_LIMIT_MS))
        return true;
    std::fprintf(stderr, "[ program test ] gave up waiting for %s after %lld s: %s\n", awaited.c_str(),
                 (long long)std::chrono::duration_cast<std::chrono::seconds>(now - progress->start).count(),
                 stood ? still : "the longest wait is over");
    return false;
}

}  // namespace

// Call it again and again with the same progress, as each call compares with the one before. A
// missing file counts as 0 bytes, and any change of the sum is movement, a shrinking file
// included.
bool ProgramProgressing(ProgramProgress* progress, const std::vector<std::string>& files, int ms,
                        const std::string& awaited, pid_t pid)
{
    long long written = 0;
    for (const std::string& file : files) {
        struct stat st;
        if (stat(file.c_str(), &st) == 0)
            written += (long long)st.st_size;
    }
    const long long ticks = ProcessorTicks(pid);
    const bool moved = written != progress->written || (ticks >= 0 && ticks != progress->ticks);
    progress->written = written;
    // A failed reading keeps the last good value, so that it is not itself taken for movement.
    progress->ticks = ticks >= 0 ? ticks : progress->ticks;
    return Progressing(progress, moved, ms, awaited,
                       pid > 0 ? "the program's log and output stood still and it used no processor time"
                               : "the program's log and output stood still");
}

// The same rule for a number the caller supplies: any change of mark counts as movement.
bool MarkProgressing(ProgramProgress* progress, long long mark, int ms, const std::string& awaited)
{
    const bool moved = mark != progress->mark;
    progress->mark = mark;
    return Progressing(progress, moved, ms, awaited, "it stood still");
}

// done is asked before the end of the program is looked at, and once more on every way out, as the
// condition may have come true since the last look. It must therefore bear being called
// repeatedly. An empty deadlinePassed means no further limit.
bool WaitOnProgram(pid_t pid, const std::vector<std::string>& files, int ms, const std::string& awaited,
                   const std::function<bool()>& done, const std::function<bool()>& deadlinePassed)
{
    ProgramProgress progress;
    for (;;) {
        if (done())
            return true;
        if (ProcessEnded(pid)) {
            std::fprintf(stderr, "[ program test ] gave up waiting for %s: the program ended\n", awaited.c_str());
            return done();
        }
        if (deadlinePassed && deadlinePassed()) {
            std::fprintf(stderr, "[ program test ] gave up waiting for %s: the test's time is up\n", awaited.c_str());
            return done();
        }
        if (!ProgramProgressing(&progress, files, ms, awaited, pid))
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

std::string FindProgramWindow(pid_t pid, const char* namePattern, const std::vector<std::string>& files, int ms,
                              const std::function<bool()>& deadlinePassed)
{
    std::string window;
    WaitOnProgram(
        pid, files, ms, std::string("its window ") + namePattern,
        [&] {
            // This process's window only: other tests may show their own.
            const std::string ids = RunCommand({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid),
                                                "--name", namePattern},
                                               X11_COMMAND_MS);
            // A window id starts with a digit, so other output is ignored. When several windows
            // match, the first line is taken.
            if (!ids.empty() && ids[0] >= '0' && ids[0] <= '9')
                window = ids.substr(0, ids.find('\n'));
            return !window.empty();
        },
        deadlinePassed);
    return window;
}

void StopPrograms(const std::vector<pid_t>& pids, int ms)
{
    // All programs are signalled before any is waited for, so they shut down side by side.
    for (const pid_t pid : pids)
        if (pid > 0)
            kill(pid, SIGTERM);
    for (const pid_t pid : pids) {
        if (pid <= 0)
            continue;
        ProgramProgress progress;
        // No files are watched, so only processor time counts as progress: a program busy with its
        // shutdown is given longer than an idle one.
        while (!ProcessEnded(pid) && ProgramProgressing(&progress, {}, ms, "a stop", pid))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!ProcessEnded(pid))
            kill(pid, SIGKILL);
        // The child has ended or has just been killed, so this wait is short and leaves no zombie.
        waitpid(pid, nullptr, 0);
    }
}

// All texts must be in the log at the same time, in any order. When the result is false, ended
// tells a program that is gone from one that stood still; it may be null.
bool WaitForLog(const std::string& logPath, const std::vector<std::string>& texts, pid_t pid, int ms, bool* ended)
{
    if (ended)
        *ended = false;
    ProgramProgress progress;
    for (;;) {
        const std::string log = ReadWholeFile(logPath);
        bool all = true;
        for (const std::string& text : texts)
            all = all && log.find(text) != std::string::npos;
        if (all)
            return true;
        // This reaps the child, so the caller must not wait for the pid again once ended is true.
        // A pid that cannot be waited for gives -1 and counts as ended too.
        if (waitpid(pid, nullptr, WNOHANG) != 0) {
            if (ended)
                *ended = true;
            return false;
        }
        if (!ProgramProgressing(&progress, {logPath}, ms, "\"" + texts.front() + "\" in " + logPath))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}
