// Developer views of the HUD: the network statistics pages, the player
// card, the geometry pool graph, the microphone trace, the connection
// quality lines and a multi-line text helper.
#pragma once

#include <cstdint>

#include "net/host_receive.h"  // humanPlayerCount, which the overlay recounts

struct PlayerVoice;

constexpr int DEBUG_TOGGLE_COUNT = 7;
constexpr int DEBUG_COUNTER_COUNT = 16;
constexpr int DEBUG_VARIABLE_CAPACITY = 64;
constexpr int DEBUG_VARIABLE_NAME_SIZE = 128;
constexpr int STAT_SECTION_CAPACITY = 128;
constexpr int STAT_SECTION_NAME_SIZE = 80;
constexpr int STAT_SECTION_START_COUNT = 116;
constexpr int STAT_SECTION_START_SPLIT = 93;
constexpr int STAT_SECTION_FIRST_SHOWN = 64;
constexpr int NET_STATS_PAGES = 5;
constexpr int MULTILINE_BUFFER_SIZE = 1024;
constexpr int WAVEFORM_POINTS = 240;
constexpr int WAVEFORM_STEP = 8;
constexpr float WAVEFORM_X = 16.0f;          // the first point, one unit apart
constexpr float WAVEFORM_Y = 520.0f;         // the centre line
constexpr float WAVEFORM_HEIGHT = 24.0f;     // a full-scale sample's height

struct DebugVariable
{
    int32_t type;        // 0 integer, 1 float
    int32_t intValue;
    float floatValue;
    char name[DEBUG_VARIABLE_NAME_SIZE];
};

struct StatSection
{
    char name[STAT_SECTION_NAME_SIZE];
    uint32_t firstCount;
    uint32_t secondCount;
};

// Connection figures page 5 shows; the network code fills what it knows.
struct NetStatFigures
{
    int32_t clientCount;
    int32_t lastPacketSize;
    int32_t maxPacketSize;
    int32_t eventCount;
    int32_t snapshotEndPosition;
    int32_t connectionBytes;
};

extern int32_t netStatsPage;
extern int32_t debugToggles[DEBUG_TOGGLE_COUNT];
extern int32_t cheatFlag;
extern int32_t debugCounters[DEBUG_COUNTER_COUNT];
extern int32_t debugVariableCount;
extern DebugVariable debugVariables[DEBUG_VARIABLE_CAPACITY];
extern StatSection statSections[STAT_SECTION_CAPACITY];
extern int32_t statSectionCount;
extern int32_t statSectionSplit;
extern NetStatFigures netStatFigures;
extern char multilineBuffer[MULTILINE_BUFFER_SIZE];
extern float netStatsFrameTime;   // the frame time average, handed over by the main loop

// The statistics page netStatsPage (0 shows nothing); leaves font 0 selected.
void DrawNetStatsOverlay();
// A player's card in the panel column at x 520; -1 in either argument draws nothing.
void DrawPlayerCard(int player, int corporation);
// The geometry pool 2 occupancy graph.
void DrawGraphOverlay();
// The colour noise of the graph's bars, in (0, 1].
float GraphNoise(int32_t k);
// The microphone trace, coloured by the voice record the microphone writes:
// white while sending, grey (on the options screen only) while silent;
// nothing for a null record.
void DrawVoiceWaveform(const PlayerVoice* voice);
// "Ping:" and "Packetloss:" lines.
void DrawNetQuality();
// The packet loss percentage from the last 256 confirmations.
int NetPacketLossPercent();
// Draws a text with line feeds as lines of the size; returns the height used.
float DrawMultilineText(const char* text, float x, float y, float size);

// The developer views' tables back to the start-up state.
void ResetDevViews();
