// World file benchmarks: loading a city file with every table full
// (1024 item-set names, 1024 nodes, 512 edges, 8192 placements, 4096 texture
// sets of 1 or 2 parts, 4096 chunks, 64 points: 21,027,616 bytes at version
// 12), from memory and from disk with the placements' extent pass.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "world/building_file.h"
#include "world/city_file.h"

namespace {

// Also tells whether PrepareFolder has run: it is empty until then.
std::string benchFolder;
// Exact image of the written city file. Its size is the byte count behind every throughput figure
// here.
std::vector<char> cityBytes;

// Fills the global city tables that WriteCityFile saves. Reading a city uses the same tables, so a
// caller that needs this content must fill them again after a load.
void FillLargeCity()
{
    InitCityMemory();
    ClearCityTables();
    cityItemSetNameCount = MAX_CITY_ITEM_SET_NAMES;
    for (int i = 0; i < cityItemSetNameCount; ++i)
        std::snprintf(cityItemSetNames[i], CITY_ITEM_SET_NAME_SIZE, "set%d", i);
    cityNodeCount = MAX_CITY_NODES;
    for (int i = 0; i < cityNodeCount; ++i)
        cityNodes[i] = CityNode{256 + 8 * (i % 32), 10, 256 + 8 * (i / 32)};
    cityEdgeCount = MAX_CITY_EDGES;
    for (int i = 0; i < cityEdgeCount; ++i) {
        // Edge i runs from node i to node i + 1. The highest index used is 512, well inside the
        // 1024 nodes.
        cityEdges[i] = CityEdge{i, i + 1, 0, 3, 3, {}};
        std::snprintf(cityEdges[i].name, CITY_EDGE_NAME_SIZE, "Street");
    }
    buildingPlacementCount = MAX_BUILDING_PLACEMENTS;
    for (int i = 0; i < buildingPlacementCount; ++i) {
        BuildingPlacement& p = buildingPlacements[i];
        p = BuildingPlacement{};
        std::snprintf(p.name, sizeof(p.name), "%s", i % 2 ? "hut" : "shed");
        // Rows of 512 give each of the 8192 placements its own position: placement 513 is at x =
        // 1, z = 1.
        p.x = i % 512;
        p.y = 10;
        p.z = i / 512;
        p.turns = i & 3;
    }
    cityTextureSetCount = MAX_CITY_TEXTURE_SETS;
    for (int i = 0; i < cityTextureSetCount; ++i) {
        CityTextureSet& t = cityTextureSets[i];
        std::snprintf(t.name, sizeof(t.name), "set%d", i);
        // Alternates between one and two parts, which makes 6144 parts over the 4096 sets.
        t.partCount = 1 + i % 2;
        for (int p = 0; p < t.partCount; ++p)
            for (int k = 0; k < 8; ++k)
                std::snprintf(t.parts[p].textureNames[k], CITY_TEXTURE_SET_NAME_SIZE, "tex%d", k);
    }
    cityChunkCount = MAX_CITY_CHUNKS;
    for (int i = 0; i < cityChunkCount; ++i) {
        CityChunk& c = cityChunks[i];
        // Only every seventh cell is written below, so the rest must be cleared first.
        std::memset(&c, 0, sizeof(c));
        c.chunkX = i % 64;
        c.chunkZ = i / 64;
        for (int k = 0; k < CITY_CHUNK_CELLS; k += 7) {
            // The upper half holds 1 and the lower half a texture set index, so cell 7 becomes
            // 65536 + 7 = 65543. The remainders here and in the next line keep both indices inside
            // their tables.
            c.textureSetCells[k] = (1 << 16) | (k % 4096);
            c.itemSetCells[k] = k % 1024;
        }
    }
    cityPointCount = MAX_CITY_POINTS;
}

// Writes the city (and one building file, "hut") into a temporary folder
// once per process.
void PrepareFolder()
{
    // The library may call a benchmark function several times while it settles on an iteration
    // count, so the preparation must be done only once.
    if (!benchFolder.empty())
        return;
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a string literal.
    char templ[] = "/tmp/velmora-bench-XXXXXX";
    benchFolder = mkdtemp(templ);
    // Registered after benchFolder was constructed, so it runs before that string is destroyed.
    // The error_code overload keeps a failed removal from throwing during exit.
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(benchFolder, ec);
    });
    std::filesystem::create_directories(benchFolder + "/building");
    FillLargeCity();
    WriteCityFile((benchFolder + "/city2.wkc").c_str());
    ClearBuildingAsset(&loadedBuilding);
    loadedBuilding.sizeX = 20;
    loadedBuilding.sizeY = 16;
    loadedBuilding.floors = 1;
    WriteBuildingFile(&loadedBuilding, (benchFolder + "/building/hut.wkb").c_str(), 14);
    // Read back from disk, so that the memory and file benchmarks work on the same bytes.
    FILE* f = std::fopen((benchFolder + "/city2.wkc").c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    cityBytes.resize((size_t)std::ftell(f));
    std::fseek(f, 0, SEEK_SET);
    // A short read would leave part of the buffer zeroed and make the later figures meaningless,
    // so the process stops.
    if (std::fread(cityBytes.data(), 1, cityBytes.size(), f) != cityBytes.size())
        std::abort();
    std::fclose(f);
}

void BM_ReadLargeCityFromMemory(benchmark::State& state)
{
    PrepareFolder();
    for (auto _ : state) {
        // A new stream in each iteration starts again at the first byte.
        BinaryStream s;
        BeginMemoryReader(&s, cityBytes.data(), (int64_t)cityBytes.size());
        if (ReadCityFile(&s) != CITY_FILE_READ)
            state.SkipWithError("refused");
        benchmark::DoNotOptimize(cityChunkCount);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)cityBytes.size());
}
BENCHMARK(BM_ReadLargeCityFromMemory)->Unit(benchmark::kMillisecond);

// LoadCityFile as the level generation calls it: from the map folder, with
// the extent pass (4096 placements find building/hut.wkb, 4096 find no file).
void BM_LoadLargeCityFile(benchmark::State& state)
{
    PrepareFolder();
    char previous[4096];
    // LoadCityFile takes no path and depends on the working directory. That directory belongs to
    // the whole process, so the old one is kept and restored after the loop.
    if (!getcwd(previous, sizeof(previous)) || chdir(benchFolder.c_str()) != 0) {
        state.SkipWithError("no folder");
        return;
    }
    for (auto _ : state) {
        if (!LoadCityFile())
            state.SkipWithError("refused");
        // Placement 1 is a "hut", one of those whose building file exists.
        benchmark::DoNotOptimize(buildingPlacements[1].extentX);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)cityBytes.size());
    if (chdir(previous) != 0)
        state.SkipWithError("cannot return");
}
BENCHMARK(BM_LoadLargeCityFile)->Unit(benchmark::kMillisecond);

// The floor for the load: the same file's bytes read with one fread into a
// buffer that is already there.
void BM_FreadLargeCityFile(benchmark::State& state)
{
    PrepareFolder();
    // The vector zeroes its memory, so its pages are already touched before timing starts. Opening
    // and closing the file remain part of each iteration.
    std::vector<char> bytes(cityBytes.size());
    const std::string path = benchFolder + "/city2.wkc";
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f || std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size())
            state.SkipWithError("cannot read");
        if (f)
            std::fclose(f);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)cityBytes.size());
}
BENCHMARK(BM_FreadLargeCityFile)->Unit(benchmark::kMillisecond);

// Writing the same city as version 12.
void BM_SaveLargeCityFile(benchmark::State& state)
{
    PrepareFolder();
    // PrepareFolder returns early once the folder exists, and a load benchmark may have replaced
    // the tables since, so they are filled again.
    FillLargeCity();
    // A separate name leaves city2.wkc, which the load benchmarks read, untouched.
    const std::string path = benchFolder + "/saved.wkc";
    for (auto _ : state)
        if (!WriteCityFile(path.c_str()))
            state.SkipWithError("not written");
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)cityBytes.size());
}
BENCHMARK(BM_SaveLargeCityFile)->Unit(benchmark::kMillisecond);

}  // namespace
