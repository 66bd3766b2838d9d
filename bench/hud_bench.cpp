// HUD frame CPU time: the main HUD with the round-end page over 256 players
// and a full chat feed, and the speech labels of a full feed. Drawing goes
// to the HUD's recorder, so the figure is the HUD's own work without GL.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "hud/hud_draw.h"
#include "hud/hud_state.h"
#include "hud/main_hud.h"
#include "hud/target_marker.h"
#include "humans/human.h"
#include "items/message_feed.h"
#include "net/render_interpolation.h"
#include "rules/corporation.h"
#include "rules/mute_list.h"
#include "sim/game_state.h"
#include "sim/player.h"

namespace {

void FullGame()
{
    ResetHud();
    ResetPlayerTables();
    ResetMessageFeed();
    std::memset(humans, 0, sizeof humans);
    for (int i = 0; i < MAX_PLAYERS; i++) {
        Player& p = players[i];
        p.inUse = 1;
        std::snprintf(p.name, sizeof p.name, "Player number %d", i);
        p.corporation = i % 4 == 3 ? CORPORATION_NONE : i % 4;
        p.money = 1000 * (i * 37 % 101);
        p.shares = i % 7;
        p.phoneNumber = 5550000 + i;
        p.humanIndex = i;
        humans[i].inUse = 1;
        humans[i].playerIndex = i;
        humans[i].health = 100;
        humanRenderStates[i].eyePosition = Vec3{(float)(i % 16) * 2 - 16, 1.5f, -(float)(i / 16) * 2 - 4};
    }
    for (int k = 0; k < 3; k++)
        stockRecords[k].priceTimesTen = 1000 + 10 * k;
    localPlayer = 0;
    gameMode = 3;
    roundState = 3;
    hudView.cameraBasis = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    hudView.cameraFocalScale = 1;
    for (int m = 0; m < FEED_MESSAGE_COUNT; m++) {
        FeedMessage& f = feedMessages[m];
        f.kind = m % 2;   // chat and speech lines in turn
        f.life = 400;
        f.subject = m % 2 ? m % 256 : (m * 7) % 256;
        f.range = m % 3;
        std::snprintf(f.text, sizeof f.text, "line %d of the feed with some words in it", m);
        f.textLength = (int)std::strlen(f.text);
    }
}

void BM_MainHudRoundEndFullFeed(benchmark::State& state)
{
    FullGame();
    auto recorder = std::make_unique<HudRecorder>();
    hudRecorder = recorder.get();
    for (auto _ : state) {
        ClearHudRecorder(recorder.get());
        DrawMainHud();
        benchmark::DoNotOptimize(recorder->callCount);
    }
    hudRecorder = nullptr;
}
BENCHMARK(BM_MainHudRoundEndFullFeed);

void BM_SpeechLabelsFullFeed(benchmark::State& state)
{
    FullGame();
    auto recorder = std::make_unique<HudRecorder>();
    hudRecorder = recorder.get();
    for (auto _ : state) {
        ClearHudRecorder(recorder.get());
        DrawEliminatorTargetBox();
        benchmark::DoNotOptimize(recorder->callCount);
    }
    hudRecorder = nullptr;
}
BENCHMARK(BM_SpeechLabelsFullFeed);

}  // namespace
