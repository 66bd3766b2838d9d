#include "support/spawn_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "app/main_loop.h"
#include "support/temp_dir.h"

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
    if (!frameGiven && std::getenv(FRAME_LEAST_MS_ENV) != nullptr)
        envs.push_back(frameWord + std::getenv(FRAME_LEAST_MS_ENV));
    std::string asan = "ASAN_OPTIONS=detect_leaks=0";
    for (char** e = environ; *e; e++) {
        const std::string s(*e);
        if (s.rfind("ASAN_OPTIONS=", 0) == 0)
            asan = s + ":detect_leaks=0";
        else if (s.rfind("VELMORA_", 0) != 0 && s.rfind("SDL_AUDIODRIVER=", 0) != 0)
            envs.push_back(s);
    }
    envs.push_back(asan);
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
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, run.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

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

bool ProgramProgressing(ProgramProgress* progress, const std::vector<std::string>& files, int ms,
                        const std::string& awaited)
{
    long long written = 0;
    for (const std::string& file : files) {
        struct stat st;
        if (stat(file.c_str(), &st) == 0)
            written += (long long)st.st_size;
    }
    const auto now = std::chrono::steady_clock::now();
    if (written != progress->written) {
        progress->written = written;
        progress->grew = now;
    }
    const bool stood = now - progress->grew >= std::chrono::milliseconds(ms);
    if (!stood && now - progress->start < std::chrono::milliseconds(PROGRAM_WAIT_LIMIT_MS))
        return true;
    std::fprintf(stderr, "[ program test ] gave up waiting for %s after %lld s: %s\n", awaited.c_str(),
                 (long long)std::chrono::duration_cast<std::chrono::seconds>(now - progress->start).count(),
                 stood ? "the program's log and output stood still" : "the longest wait is over");
    return false;
}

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
