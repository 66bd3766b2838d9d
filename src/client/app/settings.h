#pragma once

// config.txt: the player's and the host's settings, one "key=value" line each
// (CR LF), 40 lines in a fixed order, in the per-user folder (profileDir).
// SerializeConfig(0) sets the defaults and loads the file (then the game-mode
// rule files); SerializeConfig(1) writes them all back. Between the two the
// settings live in the globals of foundation/settings_values.h, which the
// menus change.
//
// The file holds passwords, so it is created with mode 0600. Integers are
// brought on load into the ranges the menus enforce (see ClampLoadedSettings),
// so no value from the file can index past a table.

#include <cstdint>

#include "foundation/settings_values.h"

constexpr int CONFIG_KEY_COUNT = 40;
constexpr int PLAYER_NAME_READ_SIZE = 30;   // "name=": at most 29 characters read
constexpr int SETTING_TEXT_READ_SIZE = 50;  // other texts: at most 49 characters read
constexpr int ADMIN_PASSWORD_RANDOM_BYTES = 8; // 64 bits, written as 16 hex digits

#define CONFIG_FILE_NAME "config.txt"

// Ranges that the menus enforce and that loading applies.
constexpr int VOICE_KEY_MAX = 322;           // highest scancode with a key name
constexpr int MAX_PLAYERS_SETTING_MIN = 1;
constexpr int MAX_PLAYERS_SETTING_MAX = 32;
constexpr int SCREEN_WIDTH_MIN = 320;
constexpr int SCREEN_HEIGHT_MIN = 180;
constexpr int GAME_PORT_MIN = 1;
constexpr int GAME_PORT_MAX = 65535;
constexpr int VOLUME_MAX = 100;
constexpr int DEFAULT_GAME_TYPE = 3;         // Round
constexpr int DEFAULT_VOICE_KEY = 25;        // V
constexpr float MOUSE_LOOK_SCALE_PER_SPEED = 1.953125e-5f;

// The 40 keys in file order (for tests and tools).
extern const char* const CONFIG_KEYS[CONFIG_KEY_COUNT];

// ---- Operations -------------------------------------------------------------

// 0: defaults, then config.txt and the rule files are read from profileDir.
// 1: config.txt and the rule files are written to profileDir. When config.txt
// cannot be created nothing is written. The working directory is not changed.
void SerializeConfig(int saving);

// Sets every setting of config.txt to its default (the random name, the
// administrator password and looks included). Part of loading.
void SetDefaultSettings();

// Brings loaded integers into the ranges the menus enforce: voicekey 0..322,
// maxnumofplayers 1..32, gametype one of 3, 4, 5, 7 (else 3), screen at least
// 320 x 180, port 1..65535, volumes 0..100, on/off settings to 0 or 1.
void ClampLoadedSettings();

// Fills out (size bytes) with a fresh administrator password: 64 bits from
// the kernel's random source as 16 hex digits. Returns 1, or 0 (out empty)
// when no random bytes could be had.
int MakeAdminPassword(char* out, int size);

// Every setting back to 0 / empty (the state before the defaults are set).
void ClearSettings();
