/*
 * Draws developer readouts with the HUD text, rectangle and line calls, mostly from global tables
 * that other code fills. netStatsPage picks what DrawNetStatsOverlay shows: corner figures common
 * to pages above 0, then the body of one page. Pages 3 and 4 share one row drawer and divide
 * statSections at statSectionSplit. The other views stand alone and read the player records, the
 * geometry pools, the voice capture history or the received flags on each call. ResetDevViews puts
 * the tables back to their start values, which are not zero for the section count and split.
 */
#include "hud/dev_views.h"

#include <cstdio>
#include <cstring>

#include "draw/front_end.h"
#include "gpu/geometry_pool.h"
#include "hud/hud_draw.h"
#include "hud/hud_state.h"
#include "net/client_messages.h"
#include "records/voice.h"
#include "rules/corporation.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/player.h"

int32_t netStatsPage;
int32_t debugToggles[DEBUG_TOGGLE_COUNT];
int32_t cheatFlag;
int32_t debugCounters[DEBUG_COUNTER_COUNT];
int32_t debugVariableCount;
DebugVariable debugVariables[DEBUG_VARIABLE_CAPACITY];
StatSection statSections[STAT_SECTION_CAPACITY];
// With the start values page 3 lists sections 64 to 92 and page 4 sections 93 to 115.
int32_t statSectionCount = STAT_SECTION_START_COUNT;
int32_t statSectionSplit = STAT_SECTION_START_SPLIT;
NetStatFigures netStatFigures;
char multilineBuffer[MULTILINE_BUFFER_SIZE];

// The frame time average lives with the main loop; the overlay is handed it.
float netStatsFrameTime;

namespace {

constexpr int GEOMETRY_GRAPH_POOL = 2;

void White(const char* text, float x, float y, float size, int flags)
{
    HudText(text, x, y, size, flags, 1, 1, 1, 1);
}

void DrawStatRows(int first, int end)
{
    float y = 128;
    // end is exclusive, and the capacity test keeps the index inside the table even when the count
    // or split is set too high.
    for (int id = first; id < end && id < STAT_SECTION_CAPACITY; id++) {
        StatSection& s = statSections[id];
        // The last byte is forced to 0 in the table itself, so a name that fills its array still
        // ends there when drawn.
        s.name[STAT_SECTION_NAME_SIZE - 1] = 0;
        White(s.name, 4, y, 16, HUD_SHADOW);
        HudTextf(164, y, 16, HUD_SHADOW, 1, 1, 1, 1, "%u", s.firstCount);
        HudTextf(324, y, 16, HUD_SHADOW, 1, 1, 1, 1, "%u", s.secondCount);
        y += 16;
    }
}

void DrawConnectionPage()
{
    float y = 160;
    // y is captured by reference, so each call moves the next line down by 20. A client prints two
    // lines where the host prints one, and its remaining lines sit 20 lower.
    auto line = [&](const char* label, int32_t value) {
        HudTextf(4, y, 20, 0, 1, 1, 1, 1, "%s%d", label, value);
        y += 20;
    };
    if (isHost)
        line("Numofconnections:", netStatFigures.clientCount);
    else {
        line("Roundnum:", gameSerial);
        line("ClientRoundnum:", serverGameSerial);
    }
    line("Packetsize:", netStatFigures.lastPacketSize);
    line("MaxPacketsize:", netStatFigures.maxPacketSize);
    line("Numofevents:", netStatFigures.eventCount);
    line("objpacketsize:", netStatFigures.snapshotEndPosition);
    line("conn0bytes:", netStatFigures.connectionBytes);
    line("players:", humanPlayerCount);
    line("playernum:", localPlayer);
}

}  // namespace

void DrawNetStatsOverlay()
{
    HudSelectFont(HUD_FONT_ROCKWELL);
    // The recount comes before the page test, so humanPlayerCount is refreshed by a call with page
    // 0 too.
    humanPlayerCount = 0;
    for (int i = 0; i < MAX_PLAYERS; i++) {
        if (players[i].inUse && !players[i].isBot)
            humanPlayerCount++;
    }
    if (netStatsPage > 0) {
        HudTextf(0, 500, 16, 0, 1, 1, 1, 1, "%.2f", (double)netStatsFrameTime);
        HudTextf(0, 516, 16, 0, 1, 1, 1, 1, "%.2f", (double)averageStepTime);
        // The eighth figure is hudHidden, not a debugToggles entry; the array has only seven.
        HudTextf(0, 532, 16, 0, 1, 1, 1, 1, "Toggle:%d %d %d %d %d %d %d %d", debugToggles[0], debugToggles[1],
                 debugToggles[2], debugToggles[3], debugToggles[4], debugToggles[5], debugToggles[6], hudHidden);
        HudTextf(0, 548, 16, 0, 1, 1, 1, 1, "Cheat:%d", cheatFlag);
        for (int t = 0; t < TALKER_STREAMS; t++)
            HudTextf(1020, (float)(320 + 16 * t), 16, HUD_RIGHT, 1, 1, 1, 1, "V:%d", talkerStreams[t].active);
    }
    if (netStatsPage == 1) {
        // The count is clamped because it can be set apart from the table; rows past the capacity
        // would be read and written outside it.
        const int count = debugVariableCount < DEBUG_VARIABLE_CAPACITY ? debugVariableCount : DEBUG_VARIABLE_CAPACITY;
        for (int i = 0; i < count; i++) {
            DebugVariable& v = debugVariables[i];
            const float y = (float)(32 + 16 * i);
            v.name[DEBUG_VARIABLE_NAME_SIZE - 1] = 0;
            White(v.name, 0, y, 16, HUD_SHADOW);
            // A type other than 0 or 1 shows its name without a value.
            if (v.type == 0)
                HudTextf(192, y, 16, HUD_SHADOW, 1, 1, 1, 1, "%d", v.intValue);
            else if (v.type == 1)
                HudTextf(192, y, 16, HUD_SHADOW, 1, 1, 1, 1, "%f", (double)v.floatValue);
        }
    } else if (netStatsPage == 2) {
        for (int i = 0; i < DEBUG_COUNTER_COUNT; i++)
            HudTextf(0, (float)(32 + 16 * i), 16, HUD_SHADOW, 1, 1, 1, 1, "%d", debugCounters[i]);
        float y = 64;
        for (int i = 0; i < MAX_PLAYERS; i++) {
            if (!players[i].inUse || players[i].isBot)
                continue;
            White(HudPlayerName(i), 512, y, 16, 0);
            y += 16;
        }
    } else if (netStatsPage == 3) {
        DrawStatRows(STAT_SECTION_FIRST_SHOWN, statSectionSplit);
    } else if (netStatsPage == 4) {
        // A split below 64 leaves page 3 empty, and page 4 then starts at 64 so that the lower
        // sections stay hidden.
        DrawStatRows(statSectionSplit < STAT_SECTION_FIRST_SHOWN ? STAT_SECTION_FIRST_SHOWN : statSectionSplit,
                     statSectionCount);
    } else if (netStatsPage == 5) {
        DrawConnectionPage();
    }
    HudSelectFont(HUD_FONT_VCR);
}

void DrawPlayerCard(int player, int corporation)
{
    if (player < 0 || player >= MAX_PLAYERS || corporation == -1)
        return;
    const Player& p = players[player];
    // The name is another player's text: drawn as it is.
    HudText(HudPlayerName(player), 520, 48, 16, 0, 0, 0, 0, 1);
    char text[HUD_MONEY_TEXT_SIZE + 16];
    FormatPhoneNumber(text, sizeof text, p.phoneNumber);
    HudText(text, 520, 64, 16, 0, 0, 0, 0, 1);
    HudTextf(520, 80, 16, 0, 0, 0, 0, 1, "Corporate rating: %d", p.score);
    // The unsigned cast makes one comparison cover both ends: -2 becomes 4294967294 and is turned
    // away like 6. By now the name, phone number and rating are drawn; only the corporation's part
    // is left out.
    if ((uint32_t)corporation > 5)
        return;
    HudText(corporationNames[corporation], 520, 112, 16, 0, 0, 0, 0, 1);
    FormatMoney(text, sizeof text, "$", p.corporationFunds);
    HudText(text, 520, 128, 16, 0, 0, 0, 0, 1);
    FormatMoney(text, sizeof text, "Budget: $", p.budget);
    HudText(text, 680, 128, 16, 0, 0, 0, 0, 1);
}

float GraphNoise(int32_t k)
{
    // The mixing is done in unsigned arithmetic because it relies on wrapping, which is undefined
    // for signed integers.
    const uint32_t u = (uint32_t)k;
    const uint32_t t = u ^ (u << 13);
    const uint32_t h = t * t * 15731u + 789221u;
    const uint32_t v = (h * h - 771171059u) & 0x7FFFFFFFu;
    // v has 31 bits and the factor is about 1 / 2^31, so the result is 1 minus a fraction: v = 0
    // gives 1 and v = 2^30 gives 0.5.
    return 0.5f - (float)v * 4.6566129e-10f + 0.5f;
}

void DrawGraphOverlay()
{
    if (!geometryPools)
        return;
    const GeometryPool& pool = geometryPools[GEOMETRY_GRAPH_POOL];
    const int n = pool.chunkCount < GEOMETRY_MAX_CHUNKS ? pool.chunkCount : GEOMETRY_MAX_CHUNKS;
    if (n <= 0)
        return;
    // The chunks share 512 units of width: 4 chunks give a step of 128, with bars 127 wide and a
    // gap of 1.
    const float step = 512.0f / (float)n;
    // A full chunk is 384 units high; the test avoids dividing by a chunk size of 0.
    const float scale = pool.chunkSize > 0 ? 384.0f / (float)pool.chunkSize : 384.0f;
    for (int i = 0; i < n; i++) {
        const float x = 64 + (float)i * step;
        const GeometryChunk& chunk = pool.chunks[i];
        const int blocks = chunk.blockCount < GEOMETRY_BLOCK_LIMIT ? chunk.blockCount : GEOMETRY_BLOCK_LIMIT;
        for (int j = 0; j < blocks; j++) {
            const uint32_t ui = (uint32_t)i, uj = (uint32_t)j;
            // The colour depends only on the chunk and block index, so a bar keeps its colour from
            // frame to frame while its offset and size change.
            const float r = GraphNoise((int32_t)(ui + 57u * uj + 54323u * ui * uj));
            const float g = GraphNoise((int32_t)(57u * ui + uj + 54323u * ui * uj));
            const float b = GraphNoise((int32_t)(ui + 57u * uj + 1684013u * ui * uj));
            HudRect(x, 512 - (float)chunk.blocks[j].offset * scale, step - 1, (float)chunk.blocks[j].size * scale,
                    HUD_BOTTOM, r, g, b, 1);
        }
    }
    // Red lines mark both ends of the graph; the right one lands at x = 576, since n steps add up
    // to 512.
    HudRect(64, 512, 1, 384, HUD_BOTTOM, 1, 0, 0, 1);
    HudRect(64 + (float)n * step, 512, 1, 384, HUD_BOTTOM, 1, 0, 0, 1);
}

void DrawVoiceWaveform(const PlayerVoice* voice)
{
    if (voice == nullptr)
        return;
    const bool silent = voice->silent != 0;
    if (silent && menuScreen != MENU_OPTIONS)
        return;
    HudBindWhite();
    HudBeginBatch(HUD_LINES);
    if (silent)
        HudBatchColor(0.5f, 0.5f, 0.5f, 1);
    else
        HudBatchColor(1, 1, 1, 1);
    // Point i reads sample i * 8, so the last point, 239, needs sample 1912 to exist. A sample of
    // 16384 is drawn 12 units above the centre line, at y = 508.
    auto point = [](int i, float* x, float* y) {
        *x = WAVEFORM_X + (float)i;
        *y = WAVEFORM_Y - (float)voiceCaptureHistory[i * WAVEFORM_STEP] * (WAVEFORM_HEIGHT / 32768.0f);
    };
    // HUD_LINES takes vertices in pairs, so the 240 points become 239 separate segments and inner
    // points are sent twice.
    for (int k = 0; k < WAVEFORM_POINTS - 1; k++) {
        float x0, y0, x1, y1;
        point(k, &x0, &y0);
        point(k + 1, &x1, &y1);
        HudVertex2(x0, y0);
        HudVertex2(x1, y1);
    }
    HudFlushBatch();
}

int NetPacketLossPercent()
{
    int received = 0;
    for (int i = 0; i < RECEIVED_FLAG_COUNT; i++) {
        if (receivedFlags[i] != 0)
            received++;
    }
    // The shift divides by 256 and so fits only a table of 256 flags. It rounds the received share
    // down, so one missing flag already shows: 255 received gives 25500 >> 8 = 99, a loss of 1.
    return 100 - ((100 * received) >> 8);
}

void DrawNetQuality()
{
    White("Ping:", 0, 300, 16, 0);
    HudTextf(112, 300, 16, HUD_RIGHT, 1, 1, 1, 1, "%d", pingMs);
    White("Packetloss:", 0, 316, 16, 0);
    HudTextf(112, 316, 16, HUD_RIGHT, 1, 1, 1, 1, "%d%%", NetPacketLossPercent());
}

float DrawMultilineText(const char* text, float x, float y, float size)
{
    int pos = 0;
    float lineY = y, total = 0;
    while (text[pos] != 0) {
        int n = 0;
        // A line longer than the buffer is cut at its 1023rd character.
        while (text[pos + n] != 0 && text[pos + n] != '\n') {
            if (n < MULTILINE_BUFFER_SIZE - 1)
                multilineBuffer[n] = text[pos + n];
            // n goes on counting after copying has stopped, so pos later skips the whole line and
            // not just the part drawn.
            n++;
        }
        multilineBuffer[n < MULTILINE_BUFFER_SIZE - 1 ? n : MULTILINE_BUFFER_SIZE - 1] = 0;
        // The line feed is consumed with its line: "a\n\nb" takes three line heights, while a line
        // feed at the very end adds no further line.
        if (text[pos + n] == '\n')
            n++;
        HudText(multilineBuffer, x, lineY, size, 0, 1, 1, 1, 1);
        pos += n;
        lineY += size;
        total += size;
        // The limit is tested after drawing, so the line that carries pos past 1023 still appears;
        // later lines are neither drawn nor counted in the returned height.
        if (pos > MULTILINE_BUFFER_SIZE - 1)
            break;
    }
    return total;
}

void ResetDevViews()
{
    netStatsPage = 0;
    humanPlayerCount = 0;
    std::memset(debugToggles, 0, sizeof debugToggles);
    cheatFlag = 0;
    std::memset(debugCounters, 0, sizeof debugCounters);
    debugVariableCount = 0;
    std::memset(debugVariables, 0, sizeof debugVariables);
    std::memset(statSections, 0, sizeof statSections);
    // These two return to their starting numbers, because zero would leave pages 3 and 4 without
    // rows.
    statSectionCount = STAT_SECTION_START_COUNT;
    statSectionSplit = STAT_SECTION_START_SPLIT;
    std::memset(&netStatFigures, 0, sizeof netStatFigures);
    std::memset(multilineBuffer, 0, sizeof multilineBuffer);
    netStatsFrameTime = 0;
}
