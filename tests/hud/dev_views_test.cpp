/*
 * Checks the developer views by writing global game state, calling one draw function and reading
 * back the calls it left in the recorder. The recorder keeps adding calls until ClearHudRecorder
 * empties it, so tests that count calls clear it between draws. Calls without a telling text are
 * picked out by position, size or kind. Several tests also change globals such as geometryPools,
 * menuScreen or netStatsPage and put them back at the end, because later tests share them.
 */
#include "hud_fixture.h"

#include "audio/voice.h"
#include "draw/front_end.h"
#include "gpu/geometry_pool.h"
#include "hud/dev_views.h"
#include "net/client_messages.h"

namespace {

using DevViewTest = HudTest;

TEST_F(DevViewTest, MultilineTextCountsLinesAndReturnsTheHeight)
{
    // Empty text has no lines: height 0 and no call. An empty line inside the text still counts
    // and is recorded as "", so the third line sits at 7 + 2 * 10 = 27. A newline at the very end
    // opens no further line.
    EXPECT_EQ(DrawMultilineText("", 0, 0, 10), 0);
    EXPECT_EQ(recorder.callCount, 0);
    EXPECT_EQ(DrawMultilineText("a\n\nb", 5, 7, 10), 30);
    EXPECT_EQ(TextStrings(), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(Texts()[2]->y, 27);
    ClearHudRecorder(&recorder);
    EXPECT_EQ(DrawMultilineText("a\n", 0, 0, 10), 10);
    EXPECT_EQ(Texts().size(), 1u);
    // Only lines that begin within the first 1024 characters are drawn; a
    // line too long for the buffer is cut at 1023 characters.
    ClearHudRecorder(&recorder);
    // The newline at index 1020 puts the start of the second line at 1021, inside the limit, so it
    // is drawn even though it runs past 1024. The third line starts at 1033 and is dropped, which
    // leaves a height of 2.
    std::string text(1020, 'x');
    text += "\nsecond line\nthird";
    EXPECT_EQ(DrawMultilineText(text.c_str(), 0, 0, 1), 2);
    std::string huge(3000, 'y');
    ClearHudRecorder(&recorder);
    EXPECT_EQ(DrawMultilineText(huge.c_str(), 0, 0, 1), 1);
    EXPECT_EQ(std::strlen(multilineBuffer), 1023u);
}

TEST_F(DevViewTest, PacketLossFromTheConfirmations)
{
    for (int i = 0; i < RECEIVED_FLAG_COUNT; i++)
        receivedFlags[i] = 1;
    EXPECT_EQ(NetPacketLossPercent(), 0);
    // The result is the share of flags that are zero: 128 cleared flags give 50, so the table
    // stands for 256 packets.
    for (int i = 0; i < 128; i++)
        receivedFlags[i] = 0;
    EXPECT_EQ(NetPacketLossPercent(), 50);
    // With a single flag set, slightly less than everything is lost, yet the result must read 100
    // and not 99.
    for (int i = 0; i < RECEIVED_FLAG_COUNT; i++)
        receivedFlags[i] = i == 9;
    EXPECT_EQ(NetPacketLossPercent(), 100);
    pingMs = 87;
    DrawNetQuality();
    EXPECT_NE(FindText("87"), nullptr);
    const HudCall* loss = FindText("100%");
    ASSERT_NE(loss, nullptr);
    EXPECT_EQ(loss->x, 112);
    EXPECT_EQ(loss->y, 316);
    EXPECT_EQ(loss->flags, HUD_RIGHT);
    // The flags and the ping are globals, so they go back to zero before the next test draws.
    std::memset(receivedFlags, 0, sizeof receivedFlags);
    pingMs = 0;
}

TEST_F(DevViewTest, PlayerCardPhoneDigitsAndCorporationLines)
{
    // The name contains a printf conversion. Finding it unchanged below shows that it is drawn as
    // plain text and not used as a format.
    AddPlayer(1, "/s%s");
    const struct
    {
        int32_t number;
        const char* text;
    } numbers[] = {{1234, "000-1234"}, {9, "000-0009"}, {5551234, "555-1234"}};
    // Numbers are padded with zeros to seven digits and split after the third, so 1234 becomes
    // 0001234 and then 000-1234.
    for (const auto& n : numbers) {
        ClearHudRecorder(&recorder);
        players[1].phoneNumber = n.number;
        DrawPlayerCard(1, 17);
        EXPECT_NE(FindText(n.text), nullptr) << n.text;
        EXPECT_EQ(Texts().size(), 3u);
        EXPECT_NE(FindText("/s%s"), nullptr);
    }
    ClearHudRecorder(&recorder);
    DrawPlayerCard(1, -1);
    EXPECT_EQ(recorder.callCount, 0);
    // Unlike -1, which suppresses the whole card, these values still give the same three texts as
    // 17 does above.
    for (int corporation : {-2, 6, 17, 1 << 30}) {
        ClearHudRecorder(&recorder);
        DrawPlayerCard(1, corporation);
        EXPECT_EQ(Texts().size(), 3u) << corporation;
    }
    ClearHudRecorder(&recorder);
    players[1].corporationFunds = 1234567;
    players[1].budget = 1234567;
    DrawPlayerCard(1, 5);
    EXPECT_NE(FindText("Vadudira"), nullptr);
    EXPECT_NE(FindText("$1,234,567"), nullptr);
    EXPECT_NE(FindText("Budget: $1,234,567"), nullptr);
    ClearHudRecorder(&recorder);
    DrawPlayerCard(300, 1);
    EXPECT_EQ(recorder.callCount, 0);
}

TEST(GraphNoise, ChunkZeroBlockZeroIsOneGreyAndNeighboursDiffer)
{
    // k = 0: t = 0, h = 789221, v = (789221^2 - 771171059) & 0x7fffffff.
    const uint32_t h = 789221u;
    // Unsigned arithmetic wraps modulo 2^32, so the square is well defined: it leaves 99528921, v
    // becomes 1475841510 and the grey is about 0.3128.
    const uint32_t v = (h * h - 771171059u) & 0x7FFFFFFFu;
    EXPECT_FLOAT_EQ(GraphNoise(0), 0.5f - (float)v * 4.6566129e-10f + 0.5f);
    EXPECT_NE(GraphNoise(1), GraphNoise(0));
    EXPECT_NE(GraphNoise(57), GraphNoise(1));
    for (int32_t k : {0, 1, -1, 12345, 0x7fffffff}) {
        EXPECT_GT(GraphNoise(k), 0.0f);
        EXPECT_LE(GraphNoise(k), 1.0f);
    }
}

TEST_F(DevViewTest, GraphBarsSitAtTheirOffsetsAndTheEdgeLinesFrameThePool)
{
    GeometryPool* saved = geometryPools;
    std::vector<GeometryPool> pools(3);
    std::memset(pools.data(), 0, sizeof(GeometryPool) * 3);
    // The overlay reads its pools through this global pointer. Only the third pool is filled, and
    // the bars come from it.
    geometryPools = pools.data();
    GeometryPool& pool = pools[2];
    pool.chunkCount = 64;
    pool.chunkSize = 0x80000;
    pool.chunks[1].blockCount = 2;
    // Each block fills half of the 0x80000 chunk, so each bar is half of the 384 units of the edge
    // lines, 192 high. The second starts at half the chunk, which lifts it from 512 to 320. The 64
    // chunks share the 512 units between x 64 and 576, 8 each, so chunk 1 stands at 72.
    pool.chunks[1].blocks[0] = GeometryBlock{0, 0x40000, 7};
    pool.chunks[1].blocks[1] = GeometryBlock{0x40000, 0x40000, 8};
    DrawGraphOverlay();
    const auto rects = Calls(HUD_CALL_RECT);
    ASSERT_EQ(rects.size(), 4u);
    EXPECT_EQ(rects[0]->x, 72);
    EXPECT_EQ(rects[0]->y, 512);
    EXPECT_EQ(rects[0]->h, 192);
    EXPECT_EQ(rects[1]->y, 320);
    EXPECT_EQ(rects[1]->flags, HUD_BOTTOM);
    EXPECT_EQ(rects[2]->x, 64);
    EXPECT_EQ(rects[3]->x, 576);
    EXPECT_EQ(rects[3]->h, 384);
    EXPECT_EQ(rects[3]->r, 1);
    EXPECT_EQ(rects[3]->g, 0);
    // Chunk 1, block 0: r = N(1), g = N(57), b = N(1).
    EXPECT_EQ(rects[0]->r, GraphNoise(1));
    EXPECT_EQ(rects[0]->g, GraphNoise(57));
    EXPECT_EQ(rects[0]->b, GraphNoise(1));
    ClearHudRecorder(&recorder);
    pool.chunks[1].blockCount = 0;
    DrawGraphOverlay();
    EXPECT_EQ(Calls(HUD_CALL_RECT).size(), 2u);
    // The vector is destroyed when the test ends, so the global must stop pointing into it.
    geometryPools = saved;
}

TEST_F(DevViewTest, VoiceTraceIsGreyOnlyOnTheOptionsScreenAndHas478Vertices)
{
    const int savedMenu = menuScreen;
    playerVoices[3].silent = 1;
    menuScreen = MENU_MAIN;
    DrawVoiceWaveform(&playerVoices[3]);
    EXPECT_EQ(recorder.callCount, 0);
    menuScreen = MENU_OPTIONS;
    // Sample 8 lands on vertex 1. The offset is 1024 / 32768 * 24 = 0.75, which lifts the point
    // from the centre line at 520 to 519.25.
    voiceCaptureHistory[8] = 1024;
    DrawVoiceWaveform(&playerVoices[3]);
    auto batches = Calls(HUD_CALL_BATCH);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0]->vertexCount, 478);
    EXPECT_EQ(recorder.vertices[0].r, 0.5f);
    EXPECT_EQ(recorder.vertices[1].x, 17);
    EXPECT_EQ(recorder.vertices[1].y, 519.25f);   // sample 8 at 1024 / 32768 of 24 units above the centre line
    ClearHudRecorder(&recorder);
    // A voice that is not silent is drawn on the main menu too, with full red in place of the 0.5
    // used for a silent one.
    playerVoices[3].silent = 0;
    menuScreen = MENU_MAIN;
    DrawVoiceWaveform(&playerVoices[3]);
    ASSERT_EQ(Calls(HUD_CALL_BATCH).size(), 1u);
    EXPECT_EQ(recorder.vertices[0].r, 1);
    ClearHudRecorder(&recorder);
    DrawVoiceWaveform(nullptr);
    EXPECT_EQ(recorder.callCount, 0);
    voiceCaptureHistory[8] = 0;
    playerVoices[3].silent = 1;
    menuScreen = savedMenu;
}

TEST_F(DevViewTest, StatisticsPagesRowsLinesAndFont)
{
    AddPlayer(0, "a");
    AddPlayer(1, "bot");
    players[1].isBot = 1;
    AddPlayer(2, "b");
    // Page 0 draws nothing, but the call still counts the human players, leaving out the bot, and
    // ends with font 0 selected.
    netStatsPage = 0;
    DrawNetStatsOverlay();
    EXPECT_EQ(recorder.callCount, 0);
    EXPECT_EQ(humanPlayerCount, 2);
    EXPECT_EQ(HudCurrentFont(), 0);

    // Draws one page and counts its rows by the texts at x 164, one per row; also returns the y of
    // the last row.
    auto rowsOn = [&](int page) {
        ClearHudRecorder(&recorder);
        netStatsPage = page;
        DrawNetStatsOverlay();
        int rows = 0;
        float last = 0;
        for (const HudCall* t : Texts()) {
            if (t->x == 164) {
                rows++;
                last = t->y;
            }
        }
        return std::make_pair(rows, last);
    };
    EXPECT_EQ(rowsOn(3), std::make_pair(29, 576.0f));
    EXPECT_EQ(rowsOn(4).first, 23);
    // The pages share the statistics from 64 up to 116: 29 + 23 = 52 rows. The split decides where
    // page 3 ends and page 4 begins, so moving it to either end empties one of them.
    statSectionSplit = 64;
    EXPECT_EQ(rowsOn(3).first, 0);
    statSectionSplit = 116;
    EXPECT_EQ(rowsOn(4).first, 0);
    statSectionSplit = STAT_SECTION_START_SPLIT;

    ClearHudRecorder(&recorder);
    netStatsPage = 5;
    isHost = 1;
    DrawNetStatsOverlay();
    float lastY = 0;
    int lines = 0;
    for (const HudCall* t : Texts()) {
        if (t->x == 4) {
            lines++;
            lastY = t->y;
        }
    }
    EXPECT_EQ(lines, 8);
    EXPECT_EQ(lastY, 300);
    EXPECT_NE(FindText("players:2"), nullptr);
    // A player who is not the host gets one line more than the host, nine against eight.
    isHost = 0;
    ClearHudRecorder(&recorder);
    DrawNetStatsOverlay();
    lines = 0;
    for (const HudCall* t : Texts())
        lines += t->x == 4;
    EXPECT_EQ(lines, 9);

    ClearHudRecorder(&recorder);
    netStatsPage = 2;
    DrawNetStatsOverlay();
    EXPECT_NE(FindText("a"), nullptr);
    EXPECT_EQ(FindText("bot"), nullptr);
    EXPECT_EQ(FindText("b")->y, 80);
    EXPECT_NE(FindText("V:0"), nullptr);
    netStatsPage = 0;
}

}  // namespace
