#pragma once

#include <string>

#include "support/temp_dir.h"

// The diagnostics log of a stretch of a test: from construction the console
// writes to a file of its own (not to stderr); Text() stops the console and
// gives what was written. A console already running is stopped first and
// started again, with its own log name, once the capture ends.
class CapturedLog {
public:
    CapturedLog();
    ~CapturedLog();
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    std::string Text();

private:
    TempDir dir;
    std::string path;
    bool running = false;
    bool wasRunning = false;
    const char* previousName = nullptr;
    int previousToStderr = 1;
};

// How many times text stands in log.
int CountInLog(const std::string& log, const std::string& text);
