// The host's two roster texts: the info text printed on newspapers (the
// operator's readme and the ten richest accounts) and the statistics file.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int SERVER_INFO_TEXT_SIZE = 1024;
// Longest readme line; longer lines go on in the next one.
constexpr int README_LINE_LENGTH = 123;
// Readme lines taken before the ranking is added.
constexpr int README_MAX_LINES = 1022;
// Longest info text before its closing line feed.
constexpr int SERVER_INFO_TEXT_LIMIT = 1021;
constexpr int TOP_TEN_PLACES = 10;

// One account as the statistics file lists it.
struct StatsAccount
{
    const char* name;
    int32_t playTime;
    int32_t accountId;
    int32_t banCountdown;
};

// Joins the readme lines, an empty line, "Top 10 list" and the ten richest
// accounts (money descending, roster order among equals) into out, each line
// followed by a line feed; a line that would pass the limit is left out.
void BuildInfoText(const char* readme, int readmeLength, const int32_t* money, const char* const* names,
                   int accountCount, char* out, int outSize);
// Rebuilds serverInfoText from "readme.txt" in the working folder and the roster.
void BuildServerInfoText();
// Writes the statistics lines (counts, play times, one line per account).
void FormatServerStats(FILE* out, int32_t missions, int32_t shots, const StatsAccount* accounts, int count);
