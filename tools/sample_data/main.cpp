// make_sample_data <data folder> [font folder]
//
// Writes a small data set in the game's own formats: bitmap fonts baked from
// DejaVu, the mouse cursor and placeholder HUD icons. Each topic has its own
// writer (one source file each); later topics add theirs to the table.

#include "sample_data.h"

#include <cstdio>

// The sample map's world files (world_files.cpp) and the pictures the level
// generation reads (map_pictures.cpp).
int WriteWorldFiles(const SampleDataOptions& options);
int WriteMapPictures(const SampleDataOptions& options);
// The vehicle mesh and CMod model files (models.cpp).
int WriteModelFiles(const SampleDataOptions& options);
// The twelve character model files (character_models.cpp).
int WriteCharacterModels(const SampleDataOptions& options);
// The vehicle model files, a car and a train (vehicle_models.cpp).
int WriteVehicleModelFiles(const SampleDataOptions& options);
// The sound set and the HRTF data set (sounds.cpp).
int WriteSounds(const SampleDataOptions& options);

namespace {

struct Topic {
    const char* name;
    int (*write)(const SampleDataOptions& options);
};

const Topic TOPICS[] = {
    {"fonts", WriteFonts},
    {"cursor", WriteCursor},
    {"icons", WriteIcons},
    {"world", WriteWorldFiles},
    {"pictures", WriteMapPictures},
    {"models", WriteModelFiles},
    {"characters", WriteCharacterModels},
    {"vehicle models", WriteVehicleModelFiles},
    {"sounds", WriteSounds},
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_sample_data <data folder> [font folder]\n");
        return 2;
    }
    SampleDataOptions options;
    options.dataDir = argv[1];
    options.fontDir = argc >= 3 ? argv[2] : "/usr/share/fonts/truetype/dejavu";
    if (!MakeDirectories(options.dataDir))
        return 1;
    int failed = 0;
    for (const Topic& topic : TOPICS) {
        if (!topic.write(options)) {
            std::fprintf(stderr, "make_sample_data: %s failed\n", topic.name);
            failed = 1;
        }
    }
    return failed;
}
