// Block world benchmarks: block type setup per world (with and without
// archive block sections) and first-use composite type building.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "world/block_map.h"
#include "world/block_shapes.h"
#include "world/block_staging.h"
#include "world/block_type_setup.h"
#include "world/build_block.h"
#include "world/world_archive.h"
#include "world/world_reset.h"

namespace {

void PutInt(std::string* out, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        out->push_back((char)((uint32_t)v >> (8 * i) & 0xFF));
}

void PutFloat(std::string* out, float f)
{
    uint32_t w;
    std::memcpy(&w, &f, 4);
    PutInt(out, (int32_t)w);
}

// One block section: a 1 x 2 x 1 box with floor and wall plates, a cubic
// 4 x 4 patch and one corner box.
std::string SectionBody()
{
    std::string b;
    PutInt(&b, 1);
    const int32_t header[10] = {1, 2, 1, 1, 1, 1, 0, 0, 0, 1};
    for (int32_t v : header)
        PutInt(&b, v);
    PutInt(&b, 3);
    PutInt(&b, 4);
    PutInt(&b, 3);
    PutInt(&b, 4);
    PutInt(&b, 1);
    PutInt(&b, 1);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            PutFloat(&b, j / 3.0f);
            PutFloat(&b, 0.25f + 0.1f * (float)((i + j) & 1));
            PutFloat(&b, i / 3.0f);
            PutFloat(&b, j / 3.0f);
            PutFloat(&b, i / 3.0f);
        }
    PutInt(&b, 1);
    for (int c = 0; c < 8; ++c) {
        PutFloat(&b, CUBE_CORNERS[c].x * 0.5f);
        PutFloat(&b, CUBE_CORNERS[c].y);
        PutFloat(&b, CUBE_CORNERS[c].z * 0.5f);
    }
    for (int w = 0; w < 6; ++w)
        PutInt(&b, w == 0 ? 7 : 0);
    PutInt(&b, 0x3F);
    return b;
}

// Opens an archive of `sections` block sections in a temporary file as
// handle 0 (read mode); returns the file name to remove afterwards.
std::string OpenSyntheticArchive(int sections)
{
    char path[] = "/tmp/velmora_world_bench_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return std::string();
    close(fd);
    std::string file(12, '\0');
    WorldArchive& a = worldArchives[0];
    const std::string body = SectionBody();
    for (int k = 0; k < sections; ++k) {
        WorldArchiveEntry& e = a.entries[k];
        e.tag = ARCHIVE_TAG_BLOCK;
        e.offset = (int32_t)file.size();
        e.size = (int32_t)body.size();
        std::snprintf(e.name, sizeof(e.name), "section%03d", k);
        file += body;
    }
    a.header.magic = WORLD_ARCHIVE_MAGIC;
    a.header.entryCount = sections;
    FILE* f = std::fopen(path, "wb");
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
    a.file = std::fopen(path, "rb");
    a.writeMode = 0;
    return path;
}

void BM_SetupBlockTypes(benchmark::State& state)
{
    ResetBlockWorld();
    const int sections = (int)state.range(0);
    const std::string path = sections > 0 ? OpenSyntheticArchive(sections) : std::string();
    for (auto _ : state) {
        SetupBlockTypes();
        benchmark::DoNotOptimize(blockTypeCount);
    }
    state.counters["types"] = blockTypeCount;
    ResetBlockWorld();
    if (!path.empty())
        std::remove(path.c_str());
}
BENCHMARK(BM_SetupBlockTypes)->Arg(0)->Arg(100)->Unit(benchmark::kMillisecond);

// Builds composite types for distinct keys (plain walls, corners and panels
// of a build block with an opening, a trim box and two quads).
void BM_CompositeFirstUse(benchmark::State& state)
{
    ResetBlockWorld();
    BuildBlockPanel& p = buildBlocks[0].panels[0];
    p.kind = 0;
    p.openingOffset = 0.3f;
    p.openingWidth = 0.4f;
    p.openingBottom = 0.2f;
    p.openingHeight = 0.6f;
    p.quadCount = 2;
    p.quads[0] = PanelQuad{0, 0.3f, 0.2f, 0.2f, 0.6f};
    p.quads[1] = PanelQuad{0, 0.5f, 0.2f, 0.2f, 0.6f};
    p.boxCount = 1;
    p.boxes[0] = PanelBox{1, 0.25f, 0.5f, 0.15f, 0.05f};
    SetupBlockTypes();
    // 1024 distinct keys: parts 0..3 on each side, with and without floor
    // and ceiling; the cache is cleared (outside the timing) after each round
    // so that every call builds a type.
    int32_t n = 0;
    for (auto _ : state) {
        if (n == 1024) {
            state.PauseTiming();
            SetupBlockTypes();
            n = 0;
            state.ResumeTiming();
        }
        const int32_t key = (n & 3) | ((n >> 2) & 3) << 4 | ((n >> 4) & 3) << 8 | ((n >> 6) & 3) << 12 |
                            ((n >> 8) & 3) << 16;
        benchmark::DoNotOptimize(GetCompositeBlockType(key));
        ++n;
    }
    ResetBlockWorld();
}
BENCHMARK(BM_CompositeFirstUse);

} // namespace
