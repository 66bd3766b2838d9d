#pragma once

// How this run of the program was started: the command-line switches that
// lower folders read, and the environment switch that turns start-up error
// dialogs off. The app's start-up sets the switches (ParseCommandLine); the
// world memory and the geometry pools read them.

// "-test1": the larger collision grid.
extern int test1Option;
// "-test2": block-wise copies when a geometry pool is compacted (always 1
// after start-up).
extern int test2Option;

// The environment variable that turns dialogs off (tests, CI, headless runs).
#define NO_DIALOGS_VARIABLE "VELMORA_NO_DIALOGS"

// 1 when the value of an environment switch turns it on: any value but
// unset (null), empty, "0", "no", "false" and "off" (any letter case).
int IsSwitchValueOn(const char* value);

// 1 when a value of VELMORA_NO_DIALOGS turns the dialogs off (a switch
// value that is on).
int IsNoDialogsValue(const char* value);

// 1 when error dialogs must not be shown: the title and text of an error go
// to the diagnostics log and stderr only, so nothing waits on a dialog that
// nobody can close. Read from the environment at each call.
int DialogsDisabled();

// Both switches back to 0 (the state before the command line is read).
void ResetRunOptions();
