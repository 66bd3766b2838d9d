// Received game events fed to the shared unpacking functions: whatever the
// words and text of an event hold, the unpacking stays inside the mission
// record, the text and the appearance list, and refuses what is out of range.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sim/event_packing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GameEvent event;
    std::memset(&event, 0, sizeof event);
    std::memcpy(&event, data, size < sizeof event ? size : sizeof event);

    // A mission record with a guard word after it.
    struct
    {
        int32_t words[MISSION_RECORD_WORDS];
        int32_t guard;
    } mission;
    std::memset(&mission, 0, sizeof mission);
    mission.guard = 0x5A5A5A5A;
    int corporation = 0;
    int slot = 0;
    if (UnpackMissionTextChunk(&event, &corporation, &slot, mission.words)) {
        if (corporation < 0 || corporation >= CORPORATION_COUNT || slot < 0 || slot >= CORPORATION_MISSION_SLOTS)
            __builtin_trap();
        if (reinterpret_cast<const char*>(mission.words + MISSION_TEXT_WORD)[MISSION_TEXT_SIZE - 1] != 0)
            __builtin_trap();
    }
    if (UnpackMissionSlot(event.args, &corporation, &slot, mission.words)) {
        if (corporation < 0 || corporation >= CORPORATION_COUNT || slot < 0 || slot >= CORPORATION_MISSION_SLOTS)
            __builtin_trap();
    }
    if (mission.guard != 0x5A5A5A5A)
        __builtin_trap();

    PlayerInfoFields info;
    if (UnpackPlayerInfo(&event, &info)) {
        if (info.player < 0 || info.player >= MAX_EVENT_PLAYERS || info.name[PLAYER_INFO_NAME_LENGTH] != 0)
            __builtin_trap();
        if (info.humanIndex != -1 && (info.humanIndex < 0 || info.humanIndex >= MAX_EVENT_HUMANS))
            __builtin_trap();
    }

    int32_t prices[STOCK_EVENT_PRICES];
    UnpackStockPrices(event.args, prices);

    const int part = UnpackPropHitPart(event.args);
    if (part < -1 || part > 7)
        __builtin_trap();

    int map, x, y, z;
    UnpackEventCell(event.args, &map, &x, &y, &z);
    int human, present, player;
    UnpackHumanPresence(event.args, &human, &present, &player);
    int itemType;
    const int item = UnpackItemPresenceItem(event.args, &present, &itemType);
    if (item < 0 || item >= MAX_EVENT_ITEMS || UnpackItemStateItem(event.args) >= MAX_EVENT_ITEMS)
        __builtin_trap();

    const int length = UnpackTextLine(&event);
    if (length < 0 || length > GAME_EVENT_TEXT_MAX || std::strlen(event.text) > (size_t)length)
        __builtin_trap();
    return 0;
}
