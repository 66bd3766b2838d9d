#pragma once

// The diagnostics console: time-stamped lines to stderr and to a log file
// replaced at each launch, the current "stage" text, simulation tick
// counting, a watchdog thread's periodic status line and a crash report from
// a signal handler. It only observes: nothing here changes the game's state.
//
// Every line has the form
//     "[%6llu.%03llu] [thread %lu] %s\r\n"
// with seconds and milliseconds since the console started, the kernel thread
// id and the text. One recursive lock guards every line, the stage and the
// counters, so lines from different threads never interleave.
//
//   vl_debug_console_start();                 // first thing in the process
//   vl_debug_stage("Startup: load assets");   // a string constant
//   vl_debug_log("Loaded %d models", n);
//   vl_debug_console_stop(exitCode);          // last thing

#include <cstdint>

constexpr int DEBUG_LINE_SIZE = 2048;      // formatted line incl. prefix and line end
constexpr int DEBUG_MESSAGE_SIZE = 1536;   // message text incl. NUL (1535 characters)
constexpr int DEBUG_STATUS_SIZE = 1024;    // watchdog status text
constexpr int DEBUG_NOTE_SIZE = 256;       // the program's note on the status line, incl. NUL
constexpr int DEBUG_STACK_DEPTH = 24;      // return addresses in a crash report
constexpr uint32_t DEBUG_WATCHDOG_PERIOD_MS = 5000;
// VELMORA_STATUS_MS may ask for status lines this often, within these bounds.
constexpr long DEBUG_STATUS_MIN_MS = 100;
constexpr long DEBUG_STATUS_MAX_MS = 60000;
constexpr uint32_t DEBUG_TICK_LOG_EARLY = 5;   // ticks below this are logged
constexpr uint32_t DEBUG_TICK_LOG_EVERY = 300; // and every multiple of this
constexpr uint32_t DEBUG_CHECK_TICK_LIMIT = 4; // body checks and sub-stage lines up to this tick
constexpr int DEBUG_LIMITED_KINDS = 64;        // kinds of limited lines told apart
constexpr uint32_t DEBUG_LIMITED_PERIOD_MS = 1000;  // at most one limited line per kind in this time

#define VL_DEBUG_LOG_FILE_NAME "velmora-tarvek-debug.log"
#define VL_DEBUG_FIRST_STAGE "Starting Tarvek"

// Exception codes of the crash report (the numbering the report has always
// used, one per kind of fault; the signal that caused it maps onto them).
constexpr uint32_t DEBUG_CODE_ACCESS_VIOLATION = 0xC0000005;  // SIGSEGV
constexpr uint32_t DEBUG_CODE_IN_PAGE_ERROR = 0xC0000006;     // SIGBUS
constexpr uint32_t DEBUG_CODE_ILLEGAL_INSTRUCTION = 0xC000001D; // SIGILL
constexpr uint32_t DEBUG_CODE_INT_DIVIDE_BY_ZERO = 0xC0000094;  // SIGFPE, integer
constexpr uint32_t DEBUG_CODE_FLT_DIVIDE_BY_ZERO = 0xC000008E;  // SIGFPE, float

// ---- State (process-wide) ---------------------------------------------------

extern uint64_t vl_debug_started;        // ms of the monotonic clock at start
extern uint64_t vl_debug_stage_started;  // ms when the current stage began
extern const char* vl_debug_current_stage;
extern uint32_t vl_debug_ticks;          // simulation ticks begun
extern uint32_t vl_debug_completed;      // simulation ticks completed
extern int vl_debug_bad_body_seen;

// Settings read by vl_debug_console_start (tests change them before starting):
// the log file's name (relative to the working directory), whether lines are
// copied to stderr, and the watchdog's period (VELMORA_STATUS_MS, a whole
// number of milliseconds from 100 to 60000, replaces it at the start).
extern const char* vl_debug_log_name;
// The file this process logs to: vl_debug_log_name, unless another copy of
// the program held that one open (its lock) when the console started; then
// "<name without .log>-<pid>.log" beside it, and both logs say so.
constexpr int DEBUG_LOG_PATH_SIZE = 4096;
extern char vl_debug_log_path[DEBUG_LOG_PATH_SIZE];
extern int vl_debug_to_stderr;
extern uint32_t vl_debug_watchdog_period_ms;
// 1: the trace lines are written too: the periodic STATUS line, the
// simulation tick lines, the physics sub-step stage lines, the body check's
// all-clear lines and every vl_debug_trace_log line. Off by default, so that
// a played game's log tells its story (joins, leaves, rounds, admin
// commands, saves, errors). VELMORA_TRACE at the start sets it (on for any
// value but empty, "0", "no", "false" and "off"); unset, it stays as it is.
// A VELMORA_STATUS_MS period asks for the STATUS line alone.
#define DEBUG_TRACE_VARIABLE "VELMORA_TRACE"
extern int vl_debug_trace;
// 1: vl_debug_console_start leaves the watchdog thread to
// vl_debug_start_watchdog. Until a process makes its second thread the C
// library skips the locks of every getc and malloc, and the program's
// window system start reads a large table a character at a time before the
// status lines are needed.
extern int vl_debug_watchdog_later;

// ---- Life cycle -------------------------------------------------------------

// Starts everything: lock, clock origin, log file (replaced), "started" lines,
// the crash handler and the watchdog thread. Does nothing when already on.
void vl_debug_console_start();
// Starts the watchdog thread once the console is on; nothing when it runs.
void vl_debug_start_watchdog();

// Logs "Tarvek returned with exit code %lu. Last step: %s", stops the
// watchdog, removes the crash handler and closes the log file.
void vl_debug_console_stop(uint32_t exitCode);

// 1 while lines are written.
int vl_debug_is_ready();

// ---- Lines ------------------------------------------------------------------

// One printf-style message (cut to 1535 characters) as one line. Nothing
// while the console is off.
void vl_debug_log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A trace line: what only tests and debugging read (a chat line opened, a
// notice shown). Written like vl_debug_log, only while vl_debug_trace is 1.
void vl_debug_trace_log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// For lines that outside data can cause at any rate (a dropped fragment, a
// refused message): the first line of a kind is written, then at most one
// per kind per DEBUG_LIMITED_PERIOD_MS of the game clock (vl_GetTicks), which
// tells how many were held back since the last one. The kind is the format
// string itself (a string constant at one call site).
void vl_debug_log_limited(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Makes text (a string constant: it is referred to, not copied) the current
// stage, restarts the stage clock and writes it as a line.
void vl_debug_stage(const char* text);

// Like vl_debug_stage, but the line is written only while at most four
// ticks have begun; the stage and its clock are set in every case.
void vl_debug_tick_stage(const char* text);

// The program's own note on every status line from now on, after " | "
// (where the local player is: a bug report then says where he was when the
// program hung). Copied, cut to DEBUG_NOTE_SIZE - 1 characters; "" or null
// for none.
void vl_debug_set_status_note(const char* text);

// Count a begun / completed simulation tick; the first four and every 300th
// are logged.
void vl_debug_tick_begin();
void vl_debug_tick_end();

// The same check over raw records of strideWords 32-bit words each (word 0 the
// in-use word, words 6..29 the transform and velocities).
void vl_debug_check_body_words(const void* records, int strideWords, uint32_t count, const char* where);


// ---- Pieces, for tests ------------------------------------------------------

// Formats one line into out (size bytes, at least 1) without allocating or
// calling any function that is unsafe in a signal handler. A line longer than
// size - 1 bytes is cut (and then lacks its line end). Returns the length.
int vl_debug_format_line(char* out, int size, uint64_t elapsedMs, unsigned long threadId, const char* text);

// The watchdog's status text, as written.
int vl_debug_format_status(char* out, int size, const char* stage, uint64_t stageMs, uint32_t ticks,
                           uint32_t completed);

// Milliseconds of the monotonic clock.
uint64_t vl_debug_now_ms();

// Back to the start-up state (console off, counters 0, stage "Starting Tarvek").
// The console must be stopped first.
void vl_debug_reset();
