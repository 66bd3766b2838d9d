// Diagnostics console: lines, stages, tick counting, body check, watchdog and
// the crash report.
//
// Sections: line formatting (signal-safe) / output / life cycle / stages and
// ticks / body check / watchdog / crash handler.
#include "foundation/debug_console.h"

#include "foundation/clock.h"
#include "foundation/run_options.h"


#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

uint64_t vl_debug_started = 0;
uint64_t vl_debug_stage_started = 0;
const char* vl_debug_current_stage = VL_DEBUG_FIRST_STAGE;
uint32_t vl_debug_ticks = 0;
uint32_t vl_debug_completed = 0;
int vl_debug_bad_body_seen = 0;

const char* vl_debug_log_name = VL_DEBUG_LOG_FILE_NAME;
char vl_debug_log_path[DEBUG_LOG_PATH_SIZE] = VL_DEBUG_LOG_FILE_NAME;
int vl_debug_to_stderr = 1;
uint32_t vl_debug_watchdog_period_ms = DEBUG_WATCHDOG_PERIOD_MS;
int vl_debug_watchdog_later = 0;
int vl_debug_trace = 0;

namespace {

std::recursive_mutex vl_debug_lock;
std::atomic<int> vl_debug_ready{0};
std::atomic<int> vl_debug_exception_seen{0};
int vl_debug_file = -1;
// 1 once the log file took no more: every later line goes to stderr, even
// in a process that does not copy its lines there, so that a fault after
// the log ended is still told somewhere.
int vl_debug_file_failed = 0;

// Watchdog thread and its stop signal.
std::mutex watchdogMutex;
std::condition_variable watchdogWake;
bool watchdogStop = false;
pthread_t watchdogThread;
int watchdogRunning = 0;

// Crash handler.
constexpr int CRASH_SIGNALS[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
constexpr int CRASH_SIGNAL_COUNT = 4;
constexpr int ALT_STACK_SIZE = 65536;
alignas(16) char altStack[ALT_STACK_SIZE];
struct sigaction previousActions[CRASH_SIGNAL_COUNT];
int handlerInstalled = 0;

} // namespace

// ---- Line formatting --------------------------------------------------------
// Plain byte appends with no allocation and no locale, so the crash handler can
// use them too.

namespace {

struct LineBuilder {
    char* out;
    int size;  // capacity incl. NUL
    int length;
};

void Append(LineBuilder* b, const char* text)
{
    if (!text)
        text = "(null)";
    while (*text && b->length < b->size - 1)
        b->out[b->length++] = *text++;
    b->out[b->length] = 0;
}

void AppendUnsigned(LineBuilder* b, unsigned long long value, int minWidth, char pad)
{
    char digits[24];
    int n = 0;
    do {
        digits[n++] = (char)('0' + value % 10);
        value /= 10;
    } while (value && n < 24);
    char padded[48];
    int k = 0;
    for (int i = n; i < minWidth && k < 24; i++)
        padded[k++] = pad;
    while (n > 0)
        padded[k++] = digits[--n];
    padded[k] = 0;
    Append(b, padded);
}

// Lower-case hex; at least minDigits digits (zero-padded).
void AppendHex(LineBuilder* b, unsigned long long value, int minDigits)
{
    char digits[20];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value & 15];
        value >>= 4;
    } while (value && n < 16);
    char text[40];
    int k = 0;
    for (int i = n; i < minDigits && k < 16; i++)
        text[k++] = '0';
    while (n > 0)
        text[k++] = digits[--n];
    text[k] = 0;
    Append(b, text);
}

// The way %p prints a pointer here: "0x" and hex, "(nil)" for null.
void AppendPointer(LineBuilder* b, const void* p)
{
    if (!p) {
        Append(b, "(nil)");
        return;
    }
    Append(b, "0x");
    AppendHex(b, (unsigned long long)(uintptr_t)p, 1);
}

unsigned long CurrentThreadId() { return (unsigned long)syscall(SYS_gettid); }

// Writes all bytes, retrying after interruptions and partial writes. 1 when
// all were written; 0 (errno set) when the file took no more.
int WriteAll(int fd, const char* bytes, int length)
{
    while (length > 0) {
        ssize_t n = write(fd, bytes, (size_t)length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return 0;
        }
        if (n == 0) {
            errno = EIO;
            return 0;
        }
        bytes += n;
        length -= (int)n;
    }
    return 1;
}

} // namespace

uint64_t vl_debug_now_ms()
{
    timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0)
        return 0;
    return (uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u;
}

int vl_debug_format_line(char* out, int size, uint64_t elapsedMs, unsigned long threadId, const char* text)
{
    if (!out || size < 1)
        return 0;
    LineBuilder b = {out, size, 0};
    out[0] = 0;
    Append(&b, "[");
    AppendUnsigned(&b, elapsedMs / 1000, 6, ' ');
    Append(&b, ".");
    AppendUnsigned(&b, elapsedMs % 1000, 3, '0');
    Append(&b, "] [thread ");
    AppendUnsigned(&b, threadId, 0, ' ');
    Append(&b, "] ");
    Append(&b, text);
    Append(&b, "\r\n");
    return b.length;
}

int vl_debug_format_status(char* out, int size, const char* stage, uint64_t stageMs, uint32_t ticks,
                           uint32_t completed)
{
    int n = std::snprintf(out, (size_t)size, "STATUS: %s | in this step %.1fs | physics ticks %lu started, %lu completed",
                          stage ? stage : "", (double)stageMs / 1000.0, (unsigned long)ticks, (unsigned long)completed);
    if (n < 0) {
        out[0] = 0;
        return 0;
    }
    return n < size ? n : size - 1;
}

// ---- Output -----------------------------------------------------------------

namespace {

// Writes one line to stderr and the log file. The caller holds the lock.
// A log file that takes no more (a full disk, a file-size limit) ends the
// file's share of the log, not the program: stderr is told so once, with
// the line the file refused, and takes every line after it.
void vl_debug_write(const char* text)
{
    char line[DEBUG_LINE_SIZE];
    const int length = vl_debug_format_line(line, DEBUG_LINE_SIZE, vl_debug_now_ms() - vl_debug_started,
                                            CurrentThreadId(), text);
    const bool toStderr = vl_debug_to_stderr || vl_debug_file_failed;
    if (toStderr)
        WriteAll(STDERR_FILENO, line, length);
    if (vl_debug_file >= 0 && !WriteAll(vl_debug_file, line, length)) {
        const int error = errno;
        close(vl_debug_file);
        vl_debug_file = -1;
        vl_debug_file_failed = 1;
        char note[DEBUG_MESSAGE_SIZE];
        std::snprintf(note, sizeof note,
                      "The log file %.1200s could not be written (%s): it ends here, and its lines go on on standard "
                      "error",
                      vl_debug_log_path, std::strerror(error));
        char noteLine[DEBUG_LINE_SIZE];
        const int noteLength = vl_debug_format_line(noteLine, DEBUG_LINE_SIZE, vl_debug_now_ms() - vl_debug_started,
                                                    CurrentThreadId(), note);
        WriteAll(STDERR_FILENO, noteLine, noteLength);
        if (!toStderr)
            WriteAll(STDERR_FILENO, line, length);
    }
}

// Lines of one kind written by vl_debug_log_limited: the kind's format, when
// its last line was written, and how many were held back since.
struct LimitedKind {
    const char* format;
    uint32_t writtenMs;
    uint32_t held;
};
LimitedKind limitedKinds[DEBUG_LIMITED_KINDS];
int limitedKindCount = 0;

void LogText(const char* text)
{
    if (!vl_debug_ready.load())
        return;
    std::lock_guard<std::recursive_mutex> hold(vl_debug_lock);
    vl_debug_write(text);
}

} // namespace

int vl_debug_is_ready() { return vl_debug_ready.load(); }

namespace {

void LogFormatted(const char* format, va_list args)
{
    char message[DEBUG_MESSAGE_SIZE];
    if (std::vsnprintf(message, sizeof message, format, args) < 0)
        return;
    LogText(message);
}

} // namespace

void vl_debug_log(const char* format, ...)
{
    if (!vl_debug_ready.load() || !format)
        return;
    va_list args;
    va_start(args, format);
    LogFormatted(format, args);
    va_end(args);
}

void vl_debug_trace_log(const char* format, ...)
{
    if (!vl_debug_ready.load() || !format || !vl_debug_trace)
        return;
    va_list args;
    va_start(args, format);
    LogFormatted(format, args);
    va_end(args);
}

void vl_debug_log_limited(const char* format, ...)
{
    if (!vl_debug_ready.load() || !format)
        return;
    std::lock_guard<std::recursive_mutex> hold(vl_debug_lock);
    const uint32_t now = vl_GetTicks();
    int kind = -1;
    for (int k = 0; k < limitedKindCount; k++)
        if (limitedKinds[k].format == format)
            kind = k;
    if (kind < 0 && limitedKindCount < DEBUG_LIMITED_KINDS) {
        kind = limitedKindCount++;
        limitedKinds[kind] = {format, now - DEBUG_LIMITED_PERIOD_MS, 0};
    }
    // The kinds that did not fit share the last entry: still limited, together.
    if (kind < 0)
        kind = DEBUG_LIMITED_KINDS - 1;
    LimitedKind* k = &limitedKinds[kind];
    if (now - k->writtenMs < DEBUG_LIMITED_PERIOD_MS) {
        k->held++;
        return;
    }
    char message[DEBUG_MESSAGE_SIZE];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (n < 0)
        return;
    if (k->held > 0 && n < (int)sizeof message - 1)
        std::snprintf(message + n, sizeof message - (size_t)n, " (%lu more like it since the last such line)",
                      (unsigned long)k->held);
    k->writtenMs = now;
    k->held = 0;
    vl_debug_write(message);
}

// ---- Stages and ticks -------------------------------------------------------

void vl_debug_stage(const char* text)
{
    if (!vl_debug_ready.load())
        return;
    std::lock_guard<std::recursive_mutex> hold(vl_debug_lock);
    vl_debug_current_stage = text ? text : "";
    vl_debug_stage_started = vl_debug_now_ms();
    vl_debug_write(vl_debug_current_stage);
}

void vl_debug_tick_stage(const char* text)
{
    if (!vl_debug_ready.load())
        return;
    std::lock_guard<std::recursive_mutex> hold(vl_debug_lock);
    vl_debug_current_stage = text ? text : "";
    vl_debug_stage_started = vl_debug_now_ms();
    if (vl_debug_trace && vl_debug_ticks <= DEBUG_CHECK_TICK_LIMIT)
        vl_debug_write(vl_debug_current_stage);
}

namespace {

bool TickIsLogged(uint32_t count)
{
    return vl_debug_trace && (count < DEBUG_TICK_LOG_EARLY || count % DEBUG_TICK_LOG_EVERY == 0);
}

} // namespace

void vl_debug_tick_begin()
{
    if (!vl_debug_ready.load())
        return;
    uint32_t begun, completed;
    {
        std::lock_guard<std::recursive_mutex> hold(vl_debug_lock);
        begun = ++vl_debug_ticks;
        completed = vl_debug_completed;
    }
    if (TickIsLogged(begun))
        vl_debug_log("Simulation tick %lu beginning (%lu completed)", (unsigned long)begun, (unsigned long)completed);
    vl_debug_tick_stage("Physics: integrate body positions and rotations (0x116210)");
}

void vl_debug_tick_end()
{
    if (!vl_debug_ready.load())
        return;
    uint32_t completed;
    {
        std::lock_guard<std::recursive_mutex> hold(vl_debug_lock);
        completed = ++vl_debug_completed;
    }
    if (TickIsLogged(completed))
        vl_debug_log("Physics tick %lu completed", (unsigned long)completed);
    vl_debug_tick_stage("Simulation: remaining tick work / world rendering");
}

// ---- Body check -------------------------------------------------------------

namespace {

constexpr int BODY_FIRST_WORD = 6;
constexpr int BODY_LAST_WORD = 29;
constexpr int BODY_MOMENTUM_FIRST = 24;  // angular momentum, words 24..26: not checked
constexpr int BODY_MOMENTUM_LAST = 26;
constexpr uint32_t FLOAT_EXPONENT_MASK = 0x7F800000u;

const char* BodyWordRange(int word)
{
    if (word <= 8)
        return "position";
    if (word <= 11)
        return "velocity";
    if (word <= 14)
        return "velocity delta";
    if (word <= 23)
        return "rotation";
    return "angular velocity";
}

uint32_t RecordWord(const unsigned char* record, int word)
{
    uint32_t value;
    std::memcpy(&value, record + (size_t)word * 4, 4);
    return value;
}

} // namespace

void vl_debug_check_body_words(const void* records, int strideWords, uint32_t count, const char* where)
{
    if (!vl_debug_ready.load() || vl_debug_bad_body_seen || vl_debug_ticks > DEBUG_CHECK_TICK_LIMIT)
        return;
    if (!records || strideWords <= BODY_LAST_WORD)
        return;
    if (!where)
        where = "";
    const unsigned char* base = (const unsigned char*)records;
    uint32_t active = 0;
    for (uint32_t i = 0; i < count; i++) {
        const unsigned char* record = base + (size_t)i * (size_t)strideWords * 4;
        if (RecordWord(record, 0) == 0)
            continue;
        active++;
        for (int w = BODY_FIRST_WORD; w <= BODY_LAST_WORD; w++) {
            if (w >= BODY_MOMENTUM_FIRST && w <= BODY_MOMENTUM_LAST)
                continue;
            uint32_t bits = RecordWord(record, w);
            if ((bits & FLOAT_EXPONENT_MASK) != FLOAT_EXPONENT_MASK)
                continue;
            vl_debug_bad_body_seen = 1;
            vl_debug_log("INVALID PHYSICS: body %u, %s word %u = 0x%08x (NaN/infinity), %s, tick %lu", i,
                         BodyWordRange(w), (unsigned)w, bits, where, (unsigned long)vl_debug_ticks);
            vl_debug_log("This value was only observed; simulation state was not changed.");
            return;
        }
    }
    if (vl_debug_ticks <= 1)
        vl_debug_trace_log("Body check: %u active bodies have finite transforms/velocities, %s", active, where);
}


// ---- Watchdog ---------------------------------------------------------------

namespace {

// The note that vl_debug_set_status_note keeps, under vl_debug_lock.
char statusNote[DEBUG_NOTE_SIZE];
// 1 when VELMORA_STATUS_MS asked for the STATUS line at a period of its own.
int statusAsked = 0;

void* vl_debug_watchdog(void*)
{
    std::unique_lock<std::mutex> wait(watchdogMutex);
    for (;;) {
        bool stopped = watchdogWake.wait_for(wait, std::chrono::milliseconds(vl_debug_watchdog_period_ms),
                                             [] { return watchdogStop; });
        if (stopped)
            break;
        // The status line is written whether or not logging is on, but only
        // when it was asked for: every few seconds, it would drown the rest.
        std::lock_guard<std::recursive_mutex> hold(vl_debug_lock);
        if (!vl_debug_trace && !statusAsked)
            continue;
        char status[DEBUG_STATUS_SIZE];
        int length = vl_debug_format_status(status, DEBUG_STATUS_SIZE, vl_debug_current_stage,
                                            vl_debug_now_ms() - vl_debug_stage_started, vl_debug_ticks,
                                            vl_debug_completed);
        if (statusNote[0] != 0)
            std::snprintf(status + length, (size_t)(DEBUG_STATUS_SIZE - length), " | %s", statusNote);
        vl_debug_write(status);
    }
    return nullptr;
}

} // namespace

void vl_debug_set_status_note(const char* text)
{
    std::lock_guard<std::recursive_mutex> hold(vl_debug_lock);
    std::snprintf(statusNote, sizeof statusNote, "%s", text ? text : "");
}

// ---- Crash handler ----------------------------------------------------------
// Runs on the faulting thread, on the alternate stack. It formats with the
// plain appends above into static buffers and writes with write(2); it only
// tries the lock, so a fault inside a locked section cannot deadlock.

namespace {

char crashLine[DEBUG_LINE_SIZE];
char crashText[DEBUG_LINE_SIZE];

uint32_t CrashCode(int sig, const siginfo_t* info)
{
    switch (sig) {
    case SIGSEGV:
        return DEBUG_CODE_ACCESS_VIOLATION;
    case SIGBUS:
        return DEBUG_CODE_IN_PAGE_ERROR;
    case SIGILL:
        return DEBUG_CODE_ILLEGAL_INSTRUCTION;
    case SIGFPE:
        if (info && info->si_code == FPE_INTDIV)
            return DEBUG_CODE_INT_DIVIDE_BY_ZERO;
        if (info && info->si_code == FPE_FLTDIV)
            return DEBUG_CODE_FLT_DIVIDE_BY_ZERO;
        return 0;
    default:
        return 0;
    }
}

int CrashSignalIndex(int sig)
{
    for (int i = 0; i < CRASH_SIGNAL_COUNT; i++)
        if (CRASH_SIGNALS[i] == sig)
            return i;
    return -1;
}

void CrashWrite(const char* text)
{
    int length = vl_debug_format_line(crashLine, DEBUG_LINE_SIZE, vl_debug_now_ms() - vl_debug_started,
                                      CurrentThreadId(), text);
    if (vl_debug_to_stderr || vl_debug_file_failed)
        WriteAll(STDERR_FILENO, crashLine, length);
    if (vl_debug_file >= 0)
        WriteAll(vl_debug_file, crashLine, length);
}

// "<label> <address> (<module> + 0x<offset>)", or without the module part.
void CrashAddress(const char* label, const void* address)
{
    LineBuilder b = {crashText, DEBUG_LINE_SIZE, 0};
    crashText[0] = 0;
    Append(&b, label);
    Append(&b, " ");
    AppendPointer(&b, address);
    Dl_info module;
    if (address && dladdr(address, &module) != 0 && module.dli_fname && module.dli_fname[0] && module.dli_fbase) {
        Append(&b, " (");
        Append(&b, module.dli_fname);
        Append(&b, " + 0x");
        AppendHex(&b, (unsigned long long)((uintptr_t)address - (uintptr_t)module.dli_fbase), 1);
        Append(&b, ")");
    }
    CrashWrite(crashText);
}

const void* FaultInstruction(const siginfo_t* info, void* context)
{
    const ucontext_t* uc = (const ucontext_t*)context;
#if defined(__x86_64__)
    if (uc)
        return (const void*)uc->uc_mcontext.gregs[REG_RIP];
#elif defined(__aarch64__)
    if (uc)
        return (const void*)uc->uc_mcontext.pc;
#else
    (void)uc;
#endif
    return info ? info->si_addr : nullptr;
}

// The kind of memory access: 0 read, 1 write, 8 execute.
unsigned long long MemoryOperation(void* context)
{
#if defined(__x86_64__)
    const ucontext_t* uc = (const ucontext_t*)context;
    if (!uc)
        return 0;
    unsigned long long err = (unsigned long long)uc->uc_mcontext.gregs[REG_ERR];
    if (err & 16)
        return 8;
    if (err & 2)
        return 1;
    return 0;
#else
    (void)context;
    return 0;
#endif
}

// Hands the signal on: the handler that was there before ours (or the default
// action) gets it as soon as this handler returns.
void ContinueSearch(int sig)
{
    int index = CrashSignalIndex(sig);
    if (index >= 0)
        sigaction(sig, &previousActions[index], nullptr);
    else
        signal(sig, SIG_DFL);
    raise(sig);
}

void vl_debug_exception(int sig, siginfo_t* info, void* context)
{
    int savedErrno = errno;
    uint32_t code = CrashCode(sig, info);
    int expected = 0;
    if (code == 0 || !vl_debug_ready.load() || !vl_debug_exception_seen.compare_exchange_strong(expected, 1)) {
        ContinueSearch(sig);
        errno = savedErrno;
        return;
    }
    if (!vl_debug_lock.try_lock()) {
        ContinueSearch(sig);
        errno = savedErrno;
        return;
    }

    LineBuilder b = {crashText, DEBUG_LINE_SIZE, 0};
    crashText[0] = 0;
    Append(&b, "EXCEPTION 0x");
    AppendHex(&b, code, 8);
    Append(&b, " during: ");
    Append(&b, vl_debug_current_stage);
    Append(&b, " (physics ");
    AppendUnsigned(&b, vl_debug_ticks, 0, ' ');
    Append(&b, " started, ");
    AppendUnsigned(&b, vl_debug_completed, 0, ' ');
    Append(&b, " completed)");
    CrashWrite(crashText);

    CrashAddress("Fault instruction:", FaultInstruction(info, context));

    if (code == DEBUG_CODE_ACCESS_VIOLATION || code == DEBUG_CODE_IN_PAGE_ERROR) {
        b = {crashText, DEBUG_LINE_SIZE, 0};
        crashText[0] = 0;
        Append(&b, "Memory operation ");
        AppendUnsigned(&b, MemoryOperation(context), 0, ' ');
        Append(&b, " (0=read, 1=write, 8=execute), address ");
        AppendPointer(&b, info ? info->si_addr : nullptr);
        CrashWrite(crashText);
    }

    void* stack[DEBUG_STACK_DEPTH];
    int depth = backtrace(stack, DEBUG_STACK_DEPTH);
    for (int i = 0; i < depth; i++)
        CrashAddress("Stack:", stack[i]);

    if (vl_debug_file >= 0)
        fsync(vl_debug_file);
    vl_debug_lock.unlock();
    ContinueSearch(sig);
    errno = savedErrno;
}

void InstallCrashHandler()
{
    // backtrace loads its unwinder on first use; do that now, not in a crash.
    void* warm[2];
    backtrace(warm, 2);

    stack_t alt = {};
    alt.ss_sp = altStack;
    alt.ss_size = sizeof altStack;
    alt.ss_flags = 0;
    sigaltstack(&alt, nullptr);

    struct sigaction action = {};
    action.sa_sigaction = vl_debug_exception;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < CRASH_SIGNAL_COUNT; i++)
        sigaction(CRASH_SIGNALS[i], &action, &previousActions[i]);
    handlerInstalled = 1;
}

void RemoveCrashHandler()
{
    if (!handlerInstalled)
        return;
    for (int i = 0; i < CRASH_SIGNAL_COUNT; i++) {
        struct sigaction current;
        // Put the old handler back only where ours is still the one in place.
        if (sigaction(CRASH_SIGNALS[i], nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) &&
            current.sa_sigaction == vl_debug_exception)
            sigaction(CRASH_SIGNALS[i], &previousActions[i], nullptr);
    }
    handlerInstalled = 0;
}

} // namespace

// ---- Life cycle -------------------------------------------------------------

namespace {

// Opens a log file for appending and takes its lock; 1 when this process
// holds it (or the file system has no locks: then it is used as always), 0
// when another holds it (fd then stays open, unlocked).
int OpenLockedLog(const char* name, int* fd)
{
    *fd = open(name, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (*fd < 0)
        return 1;
    while (flock(*fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        return errno == EWOULDBLOCK ? 0 : 1;
    }
    return 1;
}

// Opens this copy's log: the named one, replaced, unless another copy of the
// program holds it open (its lock), which would then lose its lines to ours;
// this copy then logs to a file of its own beside it ("<name>-<pid>.log")
// and says so at the end of the other's log. Returns 1 in that case.
int OpenOwnLog()
{
    std::snprintf(vl_debug_log_path, sizeof vl_debug_log_path, "%s", vl_debug_log_name);
    int fd = -1;
    if (OpenLockedLog(vl_debug_log_name, &fd)) {
        if (fd >= 0 && ftruncate(fd, 0) != 0) {
            // Appends after the old lines then; the log still works.
        }
        vl_debug_file = fd;
        return 0;
    }
    const char* dot = std::strrchr(vl_debug_log_name, '.');
    const char* slash = std::strrchr(vl_debug_log_name, '/');
    const int stem = dot && (!slash || dot > slash) ? (int)(dot - vl_debug_log_name) : (int)std::strlen(vl_debug_log_name);
    std::snprintf(vl_debug_log_path, sizeof vl_debug_log_path, "%.*s-%ld.log", stem, vl_debug_log_name,
                  (long)getpid());
    // One line for the other copy's reader, appended whole.
    char line[DEBUG_LINE_SIZE];
    char note[DEBUG_MESSAGE_SIZE];
    std::snprintf(note, sizeof note, "Another copy of the program (process %ld) started in this folder: it logs to %.1200s",
                  (long)getpid(), vl_debug_log_path);
    const int length = vl_debug_format_line(line, DEBUG_LINE_SIZE, 0, CurrentThreadId(), note);
    WriteAll(fd, line, length);
    close(fd);
    int own = -1;
    OpenLockedLog(vl_debug_log_path, &own);
    if (own >= 0 && ftruncate(own, 0) != 0) {
        // As above.
    }
    vl_debug_file = own;
    return 1;
}

} // namespace

void vl_debug_console_start()
{
    if (vl_debug_ready.load())
        return;
    vl_debug_started = vl_debug_now_ms();
    vl_debug_stage_started = vl_debug_started;

    // Past a file-size limit a write would otherwise end the process; it
    // fails instead, and the log and the saves deal with the failure.
    signal(SIGXFSZ, SIG_IGN);
    vl_debug_file_failed = 0;
    const int shared = OpenOwnLog();

    vl_debug_ready.store(1);
    LogText("Velmora Tarvek diagnostics started. Times are seconds since launch.");
    if (shared)
        vl_debug_log("The log %s is in use by another copy of the program: this copy logs to %s", vl_debug_log_name,
                     vl_debug_log_path);

    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n > 0) {
        path[n] = 0;
        vl_debug_log("Executable: %s", path);
    }
    if (vl_debug_file >= 0) {
        char full[PATH_MAX];
        if (realpath(vl_debug_log_path, full))
            vl_debug_log("Log file: %s (replaced each launch)", full);
    } else {
        LogText("Could not open the log file; console output is still available.");
    }

    InstallCrashHandler();

    // The trace lines only tests and debugging read are asked for.
    if (const char* trace = getenv(DEBUG_TRACE_VARIABLE))
        vl_debug_trace = IsSwitchValueOn(trace);
    if (vl_debug_trace)
        vl_debug_log("Trace lines on (" DEBUG_TRACE_VARIABLE "): status, tick and physics lines");

    // Whatever steers the program by its status lines (the whole-program
    // tests) may ask for them more often than every five seconds.
    if (const char* every = getenv("VELMORA_STATUS_MS")) {
        char* end = nullptr;
        const long ms = strtol(every, &end, 10);
        if (end != every && *end == 0 && ms >= DEBUG_STATUS_MIN_MS && ms <= DEBUG_STATUS_MAX_MS) {
            vl_debug_watchdog_period_ms = (uint32_t)ms;
            statusAsked = 1;
            vl_debug_log("Status line every %ld ms (VELMORA_STATUS_MS)", ms);
        } else {
            vl_debug_log("VELMORA_STATUS_MS=%.32s refused: not a whole number of milliseconds from %ld to %ld", every,
                         DEBUG_STATUS_MIN_MS, DEBUG_STATUS_MAX_MS);
        }
    }

    if (!vl_debug_watchdog_later)
        vl_debug_start_watchdog();
}

void vl_debug_start_watchdog()
{
    if (!vl_debug_ready.load() || watchdogRunning)
        return;
    {
        std::lock_guard<std::mutex> hold(watchdogMutex);
        watchdogStop = false;
    }
    watchdogRunning = pthread_create(&watchdogThread, nullptr, vl_debug_watchdog, nullptr) == 0;
    if (!watchdogRunning)
        LogText("Periodic status thread unavailable.");
}

void vl_debug_console_stop(uint32_t exitCode)
{
    if (!vl_debug_ready.load())
        return;
    vl_debug_log("Tarvek returned with exit code %lu. Last step: %s", (unsigned long)exitCode,
                 vl_debug_current_stage);
    if (watchdogRunning) {
        {
            std::lock_guard<std::mutex> hold(watchdogMutex);
            watchdogStop = true;
        }
        watchdogWake.notify_all();
        pthread_join(watchdogThread, nullptr);
        watchdogRunning = 0;
    }
    RemoveCrashHandler();
    vl_debug_ready.store(0);
    std::lock_guard<std::recursive_mutex> hold(vl_debug_lock);
    if (vl_debug_file >= 0) {
        fsync(vl_debug_file);
        close(vl_debug_file);
        vl_debug_file = -1;
    }
}

void vl_debug_reset()
{
    vl_debug_started = 0;
    vl_debug_stage_started = 0;
    vl_debug_current_stage = VL_DEBUG_FIRST_STAGE;
    vl_debug_ticks = 0;
    vl_debug_completed = 0;
    vl_debug_bad_body_seen = 0;
    vl_debug_exception_seen.store(0);
    vl_debug_log_name = VL_DEBUG_LOG_FILE_NAME;
    vl_debug_to_stderr = 1;
    vl_debug_watchdog_period_ms = DEBUG_WATCHDOG_PERIOD_MS;
    vl_debug_watchdog_later = 0;
    vl_debug_trace = 0;
    statusAsked = 0;
    std::memset(limitedKinds, 0, sizeof limitedKinds);
    limitedKindCount = 0;
    statusNote[0] = 0;
}
