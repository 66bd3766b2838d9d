// 100 running computers stepped once per iteration (one server tick): 30
// play SNAKE, 30 show MISSION.EXE, 20 run the DECRYPTER's aid and 20 shells
// list directories. Reports the time per tick and, as a counter, the data
// stream records published per tick.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "app/reset_everything.h"
#include "computer/computer.h"
#include "foundation/game_random.h"
#include "items/item.h"
#include "items/item_types.h"
#include "net/data_stream.h"
#include "rules/file_contents.h"
#include "sim/game_state.h"

namespace {

// Sets up a bank of computers once, then steps them all in each timed iteration. Typed lines start
// the programs through the same key input that a player's keys would use, and the item indices
// kept at set-up lead the tick loop back to each computer. The loop advances the tick, steps each
// computer, restarts whatever has gone idle, and then counts the stream records stamped with that
// tick while the timer is paused.
constexpr int COMPUTERS = 100;

int computers[COMPUTERS];

// Feeds the text one key at a time, with a newline sent as KEY_ENTER. The cast to unsigned char
// keeps a byte above 127 from arriving as a negative key code.
void Type(int item, const char* text)
{
    for (const char* p = text; *p; p++)
        ComputerKeyInput(item, *p == '\n' ? KEY_ENTER : (unsigned char)*p);
}

// The benchmark library may call the benchmark function several times to settle its iteration
// count, so each call rebuilds the whole state from a reset.
void SetUpComputers()
{
    ResetEverything();
    vl_SetupItemTypes();
    isHost = 1;
    vl_srand(7);
    FileContent* doc = &fileContents[10];
    doc->inUse = 1;
    doc->coded = 1;
    std::snprintf(doc->text, sizeof doc->text, "%s",
                  "THE SHIPMENT LEAVES THE NORTH DOCK AT MIDNIGHT. BRING THE DISK AND TELL NOBODY ABOUT THE "
                  "LABORATORY ON THE EAST SIDE OF THE RIVER, WHERE THE FILE IS KEPT IN THE SECOND OFFICE.");
    // A shift by 7 that wraps at 26, so each value from 0 to 25 occurs once: entry 0 holds 7 and
    // entry 20 holds 1.
    for (int p = 0; p < 26; p++)
        doc->alphabet[p] = (p + 7) % 26;
    const Mat3 identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    for (int k = 0; k < COMPUTERS; k++) {
        const Vec3 p{(float)k * 2.0f, 10.0f, 0.0f};
        const int c = vl_CreateItem(ITEM_COMPUTER, &p, nullptr, &identity);
        computers[k] = c;
        items[c].fileSystem = CreateFileSystem(FILE_SYSTEM_CAPACITY_OFFICE);
        items[c].officeLink = k % 6;
        for (int f = 0; f < 8; f++) {
            char name[16];
            std::snprintf(name, sizeof name, "FILE%02d.TXT", f);
            AddComputerFile(items[c].fileSystem, 0, name, 100 + f);
        }
        AddComputerFile(items[c].fileSystem, 0, "INTEL01.CDE", 10);
        if (k < 30)
            Type(c, "SNAKE\n");
        else if (k < 60)
            Type(c, "MISSION\n");
        else if (k < 80)
            Type(c, "DECRYPT INTEL01.CDE\n");
        else
            Type(c, "DIR\n");
    }
}

void BM_HundredComputersTick(benchmark::State& state)
{
    SetUpComputers();
    int64_t published = 0;
    for (auto _ : state) {
        // The tick moves before the steps, because the count below compares each record's sequence
        // with it.
        gameTick += 1;
        for (int k = 0; k < COMPUTERS; k++) {
            const int c = computers[k];
            StepComputer(c);
            // Keep every program busy: a lost snake starts again, the aid
            // is asked again, an idle shell lists again.
            if (items[c].program == COMPUTER_SNAKE && computerStates[c].program.snake.gameOver)
                StartSnakeGame(c);
            else if (items[c].program == COMPUTER_DECRYPTER && items[c].hintTimer == 0)
                ComputerKeyInput(c, KEY_ENTER);
            else if (items[c].program == COMPUTER_SHELL && computerStates[c].commandTimer == 0)
                Type(c, "DIR\n");
        }
        state.PauseTiming();
        // Only records stamped with this tick count, so one left from an earlier tick is not
        // counted twice.
        for (int r = 0; r < MAX_DATA_STREAMS; r++)
            published += dataStreams[r].inUse && dataStreams[r].sequence == gameTick ? 1 : 0;
        state.ResumeTiming();
    }
    state.counters["records_per_tick"] =
        benchmark::Counter((double)published / (double)(state.iterations() > 0 ? state.iterations() : 1));
    state.SetItemsProcessed(state.iterations() * COMPUTERS);
}

} // namespace

BENCHMARK(BM_HundredComputersTick)->Unit(benchmark::kMillisecond);
