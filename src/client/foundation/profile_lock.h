#pragma once

// Who may write the per-user folder this run.
//
// Two copies of the program on one per-user folder would each save their
// settings, rules and roster over the other's when they end, and the one that
// ends last silently wins. The first copy therefore holds an advisory lock
// (flock) on a lock file in the folder for its whole life; a second copy finds
// the lock taken, says so, and saves nothing into the folder.
//
// A folder that must not be written this run (another copy holds it, it
// cannot be read, or there is no usable per-user folder and settings would
// land in the game's data folder) is "closed": ZDSaveFile refuses every file
// in it with one log line, whoever calls it.
//
// Start-up also clears the temporaries (name.saving-PID-N) that a save left
// behind when its process was killed in the middle of it.

constexpr char PROFILE_LOCK_FILE_NAME[] = "velmora.lock";
constexpr int PROFILE_CLOSED_NOTE_SIZE = 1024;

// The folder closed to saves this run ("" when none) and why, as one phrase
// ("another copy of the program is using the per-user folder").
extern char profileClosedFolder[PROFILE_CLOSED_NOTE_SIZE];
extern char profileClosedReason[PROFILE_CLOSED_NOTE_SIZE];

// Takes the lock on folder (creating the lock file, mode 0600, when missing).
// Returns 1 when this process holds it afterwards. Otherwise the folder is
// closed and one line says so: when another process holds it (the reason:
// "another copy of the program is using the per-user folder"), and just as
// well when the lock cannot be had for any other reason (the lock file is a
// folder or a link, no permission, a read-only file system, a file system
// without locks), since this copy could then not tell whether another one
// writes the folder; the reason then names the cause. Returns 0.
int LockProfileFolder(const char* folder);

// Closes folder to saves for this run with the given reason (a phrase).
void CloseProfileFolder(const char* folder, const char* reason);

// 1 when path names a file directly inside the closed folder.
int IsInClosedProfileFolder(const char* path);

// Removes from folder the save temporaries (NAME.saving-PID-N) whose process
// is no longer running; logs one line per file removed. Returns the count.
int RemoveStaleSaveTemporaries(const char* folder);

// Drops the lock (closing the lock file) and opens the folder again: the
// start-up state, for tests.
void ResetProfileLock();
