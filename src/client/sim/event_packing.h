// Field packing of the game events: how the words of each event type are
// built from the game's records and taken apart again. The posting
// operations (sim/game_events.h) pack with these functions and the event
// receivers unpack with them, so the sender and the receiver of a layout
// cannot disagree.
//
// Packing is done in unsigned 32-bit arithmetic and each sub-field is masked
// to its width, so a value too wide for its field never spills into its
// neighbour (for values within their widths this is the plain sum of the
// layout). Unpacking functions that take indices from a received event
// check them against their tables and refuse the event (result 0) when one
// is out of range, so a forged or corrupt event never writes out of bounds.
#pragma once

#include <bit>
#include <cstdint>

#include "records/mission_record.h"
#include "sim/game_events.h"

// Corporations whose prices the stock event carries (see PackStockPrices).
constexpr int STOCK_EVENT_PRICES = 5;
// Mission records the mission-state event can name: its record field is 3
// bits wide, so records 8..15 cannot travel in it.
constexpr int MISSION_STATE_EVENT_SLOTS = 8;
constexpr int MISSION_TEXT_CHUNK = 64;
constexpr int MISSION_TEXT_CHUNKS = MISSION_TEXT_SIZE / MISSION_TEXT_CHUNK;

constexpr int PLAYER_INFO_NAME_LENGTH = 31;
constexpr int MAX_EVENT_PLAYERS = 256;
constexpr int MAX_EVENT_ITEMS = 1024;
constexpr int MAX_EVENT_HUMANS = 256;

// ---- Float words (args[4], args[5] of types 9 and 19) ---------------------

inline int32_t EventFloatWord(float value)
{
    return std::bit_cast<int32_t>(value);
}

inline float EventWordFloat(int32_t word)
{
    return std::bit_cast<float>(word);
}

// ---- Cells (types 15, 16, 18): map | x << 16, y | z << 16 ------------------

void PackEventCell(int32_t words[2], int map, int x, int y, int z);
// Each coordinate comes back as its 16 bits, 0..65535.
void UnpackEventCell(const int32_t words[2], int* map, int* x, int* y, int* z);

// ---- Text lines (type 2) ---------------------------------------------------

// Writes the line (cut to 63 bytes, NUL after it) and args[0..3].
void PackTextLine(GameEvent* event, int channel, const char* text, int who, int range);
// The length of a received text line, clamped to 0..63, with the NUL put
// back at that length so the text is always terminated.
int UnpackTextLine(GameEvent* event);

// ---- Player info (type 7) --------------------------------------------------

// The ten appearance choices in two words: args[2] = a0 + 2 a8 + 64 a1 +
// 512 a3; args[3] = a4 + 8 a2 + 128 a5 + 4096 a6 + 65536 a7 + 1048576 a9.
void PackAppearance(const int32_t appearance[10], int32_t* word2, int32_t* word3);
void UnpackAppearance(int32_t word2, int32_t word3, int32_t appearance[10]);

struct PlayerInfoFields
{
    int32_t player;
    int32_t isBot;
    int32_t inUse;
    int32_t corporation;
    int32_t humanIndex;
    int32_t appearance[10];
    char name[PLAYER_INFO_NAME_LENGTH + 1];
};

// args[0] = player + 256 (isBot + 2 inUse + 4 (corporation + 1)).
void PackPlayerInfo(GameEvent* event, const PlayerInfoFields* fields);
// Refuses (0) a human index other than -1 or 0..255.
int UnpackPlayerInfo(const GameEvent* event, PlayerInfoFields* fields);

// ---- Corporation mission slot (type 12) ------------------------------------

// Refuses (0, nothing written) a corporation outside 0..5 or a record
// outside 0..7: the event's 3-bit record field would name another record
// (or, unmasked, another corporation) on every client.
int PackMissionSlot(int32_t args[4], int corporation, int slot, const int32_t missionWords[MISSION_RECORD_WORDS]);
// Refuses (0) a corporation above 5. On success the corporation and slot
// are returned and the record's words are set: word 0 (in use) always, the
// other eight carried words only when it is 1.
int UnpackMissionSlot(const int32_t args[4], int* corporation, int* slot, int32_t missionWords[MISSION_RECORD_WORDS]);

// ---- Corporation mission text (type 22) ------------------------------------

// Length of a mission text: bytes before its NUL, at most 1024.
int MissionTextLength(const int32_t missionWords[MISSION_RECORD_WORDS]);
// Chunks of a text of that length: 0 .. (L + 1) / 64, never beyond the 16
// chunks of the 1024-byte text.
int MissionTextChunkCount(int length);
// Packs chunk n (0..15) with count bytes (cut to 0..64). 0 when n is out of
// range (nothing written).
int PackMissionTextChunk(GameEvent* event, int corporation, int slot, int chunk, int count,
                         const int32_t missionWords[MISSION_RECORD_WORDS]);
// Takes the corporation and slot from a received chunk, marks the mission
// record in use (word 0 = 1) and copies the chunk's bytes into its text at
// 64 x chunk, followed by a NUL inside the text (the text's last byte stays
// NUL). Refuses (0, record untouched) a corporation above 5, a chunk above 15
// and a byte count outside 0..64.
int UnpackMissionTextChunk(const GameEvent* event, int* corporation, int* slot,
                           int32_t missionWords[MISSION_RECORD_WORDS]);

// ---- Stock prices (type 13) ------------------------------------------------

// Price in tenths: price x 10 truncated to an integer.
int32_t StockPriceTenths(float price);
// args[0] = P0 + 65536 P1, args[1] = P2 + 65536 P3, args[2] = P4: the
// prices of corporations 0..4 in 16-bit halves (the wire form of the event
// carries these three words only).
void PackStockPrices(int32_t args[3], const int32_t tenths[STOCK_EVENT_PRICES]);
void UnpackStockPrices(const int32_t args[3], int32_t tenths[STOCK_EVENT_PRICES]);

// ---- Prop hit (type 16) -----------------------------------------------------

// The part of a received prop hit whose broken bit (0x10000 << part) the
// receiver may set: 0..7, or -1 for none. A part of 8 or more would set the
// prop word's rotation and kind bits instead, so it counts as none.
int UnpackPropHitPart(const int32_t args[4]);

// ---- Item presence (type 5) and human presence (type 17) -------------------

// args[0] = item (bits 0..9) | present (bit 10) | item type (bits 11..16).
void PackItemPresence(int32_t args[4], int item, int present, int itemType, int holderHuman, int parentItem,
                      int slot);
int UnpackItemPresenceItem(const int32_t args[4], int* present, int* itemType);

// Refuses (0) a human outside 0..255 or a player other than -1 or 0..255.
int UnpackHumanPresence(const int32_t args[4], int* human, int* present, int* player);

// ---- Item state (type 6) ---------------------------------------------------

// The item index of a received item-state event (args[0] & 1023).
int UnpackItemStateItem(const int32_t args[4]);

// ---- Mission text chunk header (type 22) -----------------------------------

inline int32_t PackCorporationSlotWord(int corporation, int slot)
{
    return (int32_t)(((uint32_t)corporation & 0xFFu) + 256u * ((uint32_t)slot & 0xFFu));
}
