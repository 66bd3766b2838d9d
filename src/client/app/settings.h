#pragma once

// config.txt: the player's and the host's settings, one "key=value" line each
// (CR LF), 40 lines in a fixed order, in the per-user folder (profileDir).
// SerializeConfig(0) sets the defaults and loads the file (then the game-mode
// rule files); SerializeConfig(1) writes them all back. Between the two the
// settings live in the globals of foundation/settings_values.h, which the
// menus change.
//
// The file holds passwords, so it is created with mode 0600. A key counts
// only at the start of a line. Integers are kept as read, except where a
// value would break the program (see ClampLoadedSettings); a refused or
// limited value, a line that is no setting and a file that could not be read
// whole are told in the log with the file and the line, and such a file is
// kept aside before it is saved over (app/settings_check.h).

#include <cstdint>

#include "foundation/settings_values.h"

constexpr int CONFIG_KEY_COUNT = 40;
constexpr int PLAYER_NAME_READ_SIZE = 30;   // "name=": at most 29 characters read
constexpr int SETTING_TEXT_READ_SIZE = 50;  // other texts: at most 49 characters read
constexpr int ADMIN_PASSWORD_RANDOM_BYTES = 8; // 64 bits, written as 16 hex digits

#define CONFIG_FILE_NAME "config.txt"

// Ranges: the menus' and the ones loading applies.
constexpr int VOICE_KEY_MAX = 322;           // highest scancode with a key name
constexpr int SCREEN_WIDTH_MIN = 320;
constexpr int SCREEN_HEIGHT_MIN = 180;
constexpr int GAME_PORT_MIN = 1;
constexpr int GAME_PORT_MAX = 65535;
constexpr int DEFAULT_GAME_PORT = 27584;
// A round length in minutes whose ticks (x 3600) still fit an int.
constexpr int ROUND_MINUTES_LOAD_MAX = 2147483647 / 3600;
constexpr int VOLUME_MAX = 100;
constexpr int DEFAULT_GAME_TYPE = 3;         // Round
constexpr int DEFAULT_VOICE_KEY = 25;        // V
constexpr float MOUSE_LOOK_SCALE_PER_SPEED = 1.953125e-5f;

// The video settings: their defaults and the ranges a window can have. SDL
// refuses windows wider or taller than 16384; GL drivers offer depth buffers
// of 16 to 32 bits, at most 8 stencil bits and colours of 16 to 32 bits.
constexpr int DEFAULT_SCREEN_WIDTH = 1024;
constexpr int DEFAULT_SCREEN_HEIGHT = 640;
constexpr int DEFAULT_COLOR_DEPTH = 32;
constexpr int DEFAULT_DEPTH_BITS = 24;
constexpr int DEFAULT_STENCIL_BITS = 8;
constexpr int SCREEN_SIZE_MAX = 16384;
constexpr int COLOR_DEPTH_MIN = 16;
constexpr int COLOR_DEPTH_MAX = 32;
constexpr int DEPTH_BITS_MIN = 16;
constexpr int DEPTH_BITS_MAX = 32;
constexpr int STENCIL_BITS_MAX = 8;
constexpr int VIDEO_SETTING_COUNT = 5;
constexpr int VIDEO_REPLACED_TEXT_SIZE = 256;  // the list ResetVideoSettingsToDefaults writes

// The 40 keys in file order (for tests and tools).
extern const char* const CONFIG_KEYS[CONFIG_KEY_COUNT];

// ---- Operations -------------------------------------------------------------

// 0: defaults, then config.txt and the rule files are read from profileDir.
// 1: config.txt and the rule files are written to profileDir. When config.txt
// cannot be created nothing is written. The working directory is not changed.
void SerializeConfig(int saving);

// After a load that found no adminpassword= line (a first start), writes
// config.txt at once with the password drawn for it, so that a host's admin
// can read it before the first exit; logs where, never the password. A file
// that was not read whole is left for the exit's save. Call it once the
// start has gone far enough that it will not end for want of a window
// (CopyScreenSettings done; for a window, its GL context checked).
void SaveNewAdminPassword();

// Sets every setting of config.txt to its default (the random name, the
// administrator password and looks included). Part of loading.
void SetDefaultSettings();

// Brings loaded integers into range only where the value as read would
// break the program, each with a line naming config.txt and the key's line:
// gametype one of 3, 4, 5, 7 (else 3), the video settings as
// ClampVideoSettings, a port outside 1..65535 replaced by 27584, roundtime
// 1..596523 (its ticks fit an int), the looks within the character menu's
// choices. Every other value is kept as read: the volumes, the bandwidth,
// the voice level and key (whose users check it), the on/off settings (any
// value but 0 is on) and "maxnumofplayers=" (the listen server, 1..32, and
// the dedicated server, 2..128, each bring it into their own range).
void ClampLoadedSettings();

// Brings the video settings into what a window can have: screen 320..16384
// x 180..16384, colordepth 16..32, depthbits 16..32, stencilbits 0..8. Each
// value changed is logged with its line and the one used instead.
void ClampVideoSettings();

// Sets each video setting that differs from its default to the default (the
// player's other settings stay) and writes the list of replaced ones, as
// "depthbits=32 -> 24, screenwidth=4000 -> 1024", into out (size bytes).
// Returns how many were replaced.
int ResetVideoSettingsToDefaults(char* out, int size);

// Fills out (size bytes) with a fresh administrator password: 64 bits from
// the kernel's random source as 16 hex digits. Returns 1, or 0 (out empty)
// when no random bytes could be had.
int MakeAdminPassword(char* out, int size);

