/*
 * Redirects the process-wide console settings to a private file, then restores them the first time
 * the text is read or on destruction.
 */
#include "support/captured_log.h"

#include "foundation/debug_console.h"

CapturedLog::CapturedLog() : path(dir.file("captured.log"))
{
    wasRunning = vl_debug_is_ready() != 0;
    previousName = vl_debug_log_name;
    previousToStderr = vl_debug_to_stderr;
    if (wasRunning)
        vl_debug_console_stop(0);
    vl_debug_reset();
    // Only the pointer is stored, so path must stay unchanged until Text() puts the previous name
    // back.
    vl_debug_log_name = path.c_str();
    vl_debug_to_stderr = 0;
    vl_debug_console_start();
    running = true;
}

CapturedLog::~CapturedLog()
{
    Text();
}

std::string CapturedLog::Text()
{
    if (running) {
        vl_debug_console_stop(0);
        vl_debug_reset();
        vl_debug_log_name = previousName;
        vl_debug_to_stderr = previousToStderr;
        running = false;
        if (wasRunning)
            vl_debug_console_start();
        wasRunning = false;
    }
    return ReadWholeFile(path);
}

int CountInLog(const std::string& log, const std::string& text)
{
    int n = 0;
    // Searching resumes after each match, so overlaps count once: "aa" in "aaa" gives 1.
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size()))
        n++;
    return n;
}
