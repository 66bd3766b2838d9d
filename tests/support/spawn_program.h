// Starting the program itself in a child process, for the tests that talk
// to a whole running program.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Starts exe with args (argv[0] is exe) in the folder run, its input from
// /dev/null and its output and errors into the file out. Its environment
// is this process's less the program's own words (VELMORA_...) and the
// audio driver, plus the words in env, with the leak checker off: in the
// sanitizer build the GL driver and the desktop bus leave blocks behind,
// allocated by libraries unloaded before exit, that the checker can neither
// attribute nor suppress (the program's code is leak-checked by the unit
// tests). Returns the child's pid, or -1 when it could not be started.
pid_t SpawnProgram(const std::string& exe, const std::vector<std::string>& args, const std::string& run,
                   const std::string& out, const std::vector<std::string>& env);
