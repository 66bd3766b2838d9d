#pragma once

// Shared helpers of the sample data generator and one writer per topic.
// Every writer takes the data folder and returns 1 on success, 0 on failure
// (with a line on stderr).

#include <cstdint>
#include <string>

struct SampleDataOptions {
    std::string dataDir;    // output folder (the game's data folder layout)
    std::string fontDir;    // folder of the DejaVu .ttf files
};

// The maps the data set holds, one for every mode a player can start: the
// practice game's default map, the round map of the round, eliminator and
// escort modes, the world mode's map and the versus mode's two default maps.
struct SampleMap {
    const char* name;
    int roundMap;  // built with the round map's building names
};
inline constexpr SampleMap SAMPLE_MAPS[] = {
    {"sample", 0}, {"round", 1}, {"test2", 0}, {"versus", 0}, {"versus2", 0},
};

// ---- Topics -------------------------------------------------------------------
int WriteFonts(const SampleDataOptions& options);     // fonts.cpp
int WriteCursor(const SampleDataOptions& options);    // cursor.cpp
int WriteIcons(const SampleDataOptions& options);     // icons.cpp

// ---- Helpers (files.cpp) --------------------------------------------------------
// Makes dir and its parents; 1 on success.
int MakeDirectories(const std::string& dir);
// Writes an RGBA picture (rows top first) as PNG, making the folder.
int WritePngRgba(const std::string& path, int width, int height, const uint8_t* rgba);
// A picture that is white everywhere with the given alpha (width * height
// bytes, top row first), as an 8-bit palette PNG whose entry i is white with
// alpha i: it reads back as the same RGBA picture from a quarter of the
// bytes.
int WritePngWhiteAlpha(const std::string& path, int width, int height, const uint8_t* alpha);
// Writes bytes to a file, making the folder.
int WriteTextFile(const std::string& path, const std::string& text);
// Reads a whole file; empty on failure.
std::string ReadBinaryFile(const std::string& path);
