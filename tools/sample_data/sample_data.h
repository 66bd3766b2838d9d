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

// ---- Topics -------------------------------------------------------------------
int WriteFonts(const SampleDataOptions& options);     // fonts.cpp
int WriteCursor(const SampleDataOptions& options);    // cursor.cpp
int WriteIcons(const SampleDataOptions& options);     // icons.cpp

// ---- Helpers (files.cpp) --------------------------------------------------------
// Makes dir and its parents; 1 on success.
int MakeDirectories(const std::string& dir);
// Writes an RGBA picture (rows top first) as PNG, making the folder.
int WritePngRgba(const std::string& path, int width, int height, const uint8_t* rgba);
// Writes bytes to a file, making the folder.
int WriteTextFile(const std::string& path, const std::string& text);
// Reads a whole file; empty on failure.
std::string ReadBinaryFile(const std::string& path);
