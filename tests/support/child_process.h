// Helpers for tests that run code or the whole program in another process.
#pragma once

#include <string>

#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>

// Runs body in a child process, stopped by an alarm, so that a call that
// blocks fails the test instead of hanging the run. Returns the child's exit
// status, -1 when it did not exit by itself (the alarm included).
template <typename Body>
int InChild(Body body, unsigned alarmSeconds = 20)
{
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(alarmSeconds);
        _exit(body());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// A process id that is not running: that of a child that has ended and
// been reaped (what a killed program leaves in the names of its files).
inline long EndedProcessId()
{
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    int status = 0;
    waitpid(pid, &status, 0);
    return (long)pid;
}

// The program built beside the running test binary ("" when unknown).
inline std::string ProgramPath()
{
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return "";
    exe[n] = 0;
    std::string dir(exe);
    dir = dir.substr(0, dir.rfind('/'));
    return dir + "/../src/client/velmora";
}

// The sample data built beside the tests (<build>/data).
inline std::string BuiltDataPath()
{
    const std::string program = ProgramPath();  // <build>/tests/../src/client/velmora
    return program.substr(0, program.rfind("/tests/")) + "/data";
}

// The sample data the run names (VELMORA_DATA_DIR), else the one built
// beside the tests.
inline std::string SampleDataPath()
{
    const char* env = std::getenv("VELMORA_DATA_DIR");
    return env != nullptr && *env ? env : BuiltDataPath();
}
