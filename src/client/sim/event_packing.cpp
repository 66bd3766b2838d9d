/*
 * Turns game records into the argument words and text bytes of events and back again. A packer
 * masks each sub-field and places it by shift or multiplication, and its unpacker takes the same
 * bit positions apart, so the two must be changed together. Unpackers that can refuse an event
 * test what it names before they write their outputs, then return 0. No state is kept here: the
 * functions work on the event, words or record passed in.
 */
#include "sim/event_packing.h"

#include <cstring>

#include "records/prop_parts.h"

namespace {

// Bit widths of the ten appearance choices in the player info event.
constexpr uint32_t APPEARANCE_MASKS[10] = {0x1, 0x7, 0xF, 0xF, 0x7, 0x1F, 0xF, 0xF, 0xF, 0xF};

// Going through unsigned lets a negative value keep just its low bits: -1 under 0xFFFF gives
// 0xFFFF and leaves the higher fields alone.
uint32_t Field(int32_t value, uint32_t mask)
{
    return (uint32_t)value & mask;
}

const char* MissionText(const int32_t* missionWords)
{
    return reinterpret_cast<const char*>(missionWords + MISSION_TEXT_WORD);
}

char* MissionText(int32_t* missionWords)
{
    return reinterpret_cast<char*>(missionWords + MISSION_TEXT_WORD);
}

} // namespace

// ---- Cells -----------------------------------------------------------------

void PackEventCell(int32_t words[2], int map, int x, int y, int z)
{
    // Map 2 and x 5 give 0x00050002. A coordinate of -1 is stored as 0xFFFF and comes back from
    // UnpackEventCell as 65535, not as -1.
    words[0] = (int32_t)(Field(map, 0xFFFF) | Field(x, 0xFFFF) << 16);
    words[1] = (int32_t)(Field(y, 0xFFFF) | Field(z, 0xFFFF) << 16);
}

void UnpackEventCell(const int32_t words[2], int* map, int* x, int* y, int* z)
{
    *map = (int)((uint32_t)words[0] & 0xFFFF);
    *x = (int)((uint32_t)words[0] >> 16);
    *y = (int)((uint32_t)words[1] & 0xFFFF);
    *z = (int)((uint32_t)words[1] >> 16);
}

// ---- Text lines ------------------------------------------------------------

void PackTextLine(GameEvent* event, int channel, const char* text, int who, int range)
{
    // A null text keeps length 0 and is sent as an empty line; a longer one is cut so that the NUL
    // still fits.
    int length = 0;
    if (text)
        length = (int)strnlen(text, GAME_EVENT_TEXT_MAX);
    if (length > 0)
        std::memcpy(event->text, text, (size_t)length);
    event->text[length] = 0;
    event->args[0] = length;
    event->args[1] = channel;
    event->args[2] = who;
    event->args[3] = range;
}

int UnpackTextLine(GameEvent* event)
{
    // The received length becomes an index below, so it is clamped at both ends first. args[0]
    // itself stays as received; use the returned length instead.
    int length = event->args[0];
    if (length < 0)
        length = 0;
    if (length > GAME_EVENT_TEXT_MAX)
        length = GAME_EVENT_TEXT_MAX;
    event->text[length] = 0;
    return length;
}

// ---- Player info -----------------------------------------------------------

void PackAppearance(const int32_t a[10], int32_t* word2, int32_t* word3)
{
    // The masks are indexed by choice number, while the fields lie in another order and bit 5 of
    // the first word stays unused. With a[0] = 1, a[8] = 3, a[1] = 2 and a[3] = 0 the first word
    // is 1 + 6 + 128 = 135.
    const uint32_t* m = APPEARANCE_MASKS;
    *word2 = (int32_t)(Field(a[0], m[0]) + 2u * Field(a[8], m[8]) + 64u * Field(a[1], m[1]) + 512u * Field(a[3], m[3]));
    *word3 = (int32_t)(Field(a[4], m[4]) + 8u * Field(a[2], m[2]) + 128u * Field(a[5], m[5]) +
                       4096u * Field(a[6], m[6]) + 65536u * Field(a[7], m[7]) + 1048576u * Field(a[9], m[9]));
}

void UnpackAppearance(int32_t word2, int32_t word3, int32_t a[10])
{
    const uint32_t w2 = (uint32_t)word2;
    const uint32_t w3 = (uint32_t)word3;
    a[0] = (int32_t)(w2 & 0x1);
    a[8] = (int32_t)((w2 >> 1) & 0xF);
    a[1] = (int32_t)((w2 >> 6) & 0x7);
    a[3] = (int32_t)((w2 >> 9) & 0xF);
    a[4] = (int32_t)(w3 & 0x7);
    a[2] = (int32_t)((w3 >> 3) & 0xF);
    a[5] = (int32_t)((w3 >> 7) & 0x1F);
    a[6] = (int32_t)((w3 >> 12) & 0xF);
    a[7] = (int32_t)((w3 >> 16) & 0xF);
    a[9] = (int32_t)((w3 >> 20) & 0xF);
}

void PackPlayerInfo(GameEvent* event, const PlayerInfoFields* f)
{
    // The corporation is stored plus one so that -1 becomes 0. Player 5, not a bot, in use,
    // corporation 2 gives flags 0 + 2 + 12 = 14 and args[0] = 5 + 256 x 14 = 3589.
    const uint32_t flags = Field(f->isBot, 1) + 2u * Field(f->inUse, 1) + 4u * Field(f->corporation + 1, 0x3F);
    event->args[0] = (int32_t)(Field(f->player, 0xFF) + 256u * flags);
    event->args[1] = f->humanIndex;
    PackAppearance(f->appearance, &event->args[2], &event->args[3]);
    std::memcpy(event->text, f->name, PLAYER_INFO_NAME_LENGTH);
    event->text[PLAYER_INFO_NAME_LENGTH] = 0;
}

int UnpackPlayerInfo(const GameEvent* event, PlayerInfoFields* f)
{
    const uint32_t a0 = (uint32_t)event->args[0];
    const int32_t human = event->args[1];
    // Tested before the first write, so a refused event leaves the caller's fields as they were.
    if (human != -1 && (human < 0 || human >= MAX_EVENT_HUMANS))
        return 0;
    f->player = (int32_t)(a0 & 0xFF);
    f->isBot = (int32_t)((a0 >> 8) & 1);
    f->inUse = (int32_t)((a0 >> 9) & 1);
    f->corporation = (int32_t)((a0 >> 10) & 0x3F) - 1;
    f->humanIndex = human;
    UnpackAppearance(event->args[2], event->args[3], f->appearance);
    std::memcpy(f->name, event->text, PLAYER_INFO_NAME_LENGTH);
    f->name[PLAYER_INFO_NAME_LENGTH] = 0;
    return 1;
}

// ---- Corporation mission slot ----------------------------------------------

int PackMissionSlot(int32_t args[4], int corporation, int slot, const int32_t m[MISSION_RECORD_WORDS])
{
    if ((unsigned)corporation >= (unsigned)CORPORATION_COUNT || (unsigned)slot >= (unsigned)MISSION_STATE_EVENT_SLOTS)
        return 0;
    args[0] = (int32_t)(Field(m[0], 0x1) + 16u * Field(corporation, 0xF) + 2u * Field(slot, 0x7) +
                        256u * Field(m[3], 0xF) + 65536u * Field(m[15], 0xFF));
    // m[16] takes the upper 24 bits, and its own top byte is shifted out. The signed shift in
    // UnpackMissionSlot restores values from -8388608 to 8388607.
    args[1] = (int32_t)(Field(m[7], 0xF) + 16u * Field(m[8], 0xF) + 256u * (uint32_t)m[16]);
    // m[18] is stored plus one, so -1 travels as 0 in the upper half. m[17] is divided by 60 here
    // and multiplied back on receipt, which drops the remainder: 150 is sent as 2 and returns as
    // 120.
    args[2] = (int32_t)(65536u * ((uint32_t)m[18] + 1u) + Field(m[17] / 60, 0xFFFF));
    args[3] = m[19];
    return 1;
}

int UnpackMissionSlot(const int32_t args[4], int* corporation, int* slot, int32_t m[MISSION_RECORD_WORDS])
{
    const uint32_t a0 = (uint32_t)args[0];
    const int corp = (int)((a0 >> 4) & 15);
    if (corp >= CORPORATION_COUNT)
        return 0;
    *corporation = corp;
    *slot = (int)((a0 >> 1) & 7);
    m[0] = (int32_t)(a0 & 1);
    // When the record is not in use, its other words keep what the caller had in them.
    if (m[0] == 1) {
        m[3] = (int32_t)((a0 >> 8) & 15);
        m[15] = (int32_t)((a0 >> 16) & 255);
        m[7] = args[1] & 15;
        m[8] = (args[1] >> 4) & 15;
        m[16] = args[1] >> 8;
        m[18] = (args[2] >> 16) - 1;
        m[17] = (args[2] & 65535) * 60;
        m[19] = args[3];
    }
    return 1;
}

// ---- Corporation mission text ----------------------------------------------

int MissionTextLength(const int32_t m[MISSION_RECORD_WORDS])
{
    return (int)strnlen(MissionText(m), MISSION_TEXT_SIZE);
}

int MissionTextChunkCount(int length)
{
    // The added 1 counts the NUL. Length 62 gives 63 / 64 = 0, so one chunk; length 64 gives 65 /
    // 64 = 1, so two, the second bringing the NUL. A full text of 1024 gives 16 and is held at 15,
    // the last chunk inside the text.
    int last = (length + 1) / MISSION_TEXT_CHUNK;
    if (last > MISSION_TEXT_CHUNKS - 1)
        last = MISSION_TEXT_CHUNKS - 1;
    return last + 1;
}

int PackMissionTextChunk(GameEvent* event, int corporation, int slot, int chunk, int count,
                         const int32_t m[MISSION_RECORD_WORDS])
{
    if (chunk < 0 || chunk >= MISSION_TEXT_CHUNKS)
        return 0;
    if (count > MISSION_TEXT_CHUNK)
        count = MISSION_TEXT_CHUNK;
    if (count < 0)
        count = 0;
    event->args[0] = PackCorporationSlotWord(corporation, slot);
    event->args[1] = chunk;
    event->args[2] = count;
    std::memcpy(event->text, MissionText(m) + MISSION_TEXT_CHUNK * chunk, (size_t)count);
    return 1;
}

int UnpackMissionTextChunk(const GameEvent* event, int* corporation, int* slot, int32_t m[MISSION_RECORD_WORDS])
{
    const int corp = event->args[0] & 15;
    const int chunk = event->args[1];
    const int count = event->args[2];
    if (corp >= CORPORATION_COUNT || chunk < 0 || chunk >= MISSION_TEXT_CHUNKS || count < 0 ||
        count > MISSION_TEXT_CHUNK)
        return 0;
    *corporation = corp;
    *slot = (event->args[0] >> 8) & 15;
    m[0] = 1;
    char* text = MissionText(m);
    const int offset = MISSION_TEXT_CHUNK * chunk;
    std::memcpy(text + offset, event->text, (size_t)count);
    // The NUL lands on the first byte of the next chunk, which overwrites it on arrival. Chunks
    // must therefore be applied in rising order: chunk 0 taken after chunk 1 would put a NUL on
    // byte 64 and cut the text there. The last chunk has no successor, so the test skips the
    // write.
    if (offset + MISSION_TEXT_CHUNK < MISSION_TEXT_SIZE)
        text[offset + MISSION_TEXT_CHUNK] = 0;
    text[MISSION_TEXT_SIZE - 1] = 0;
    return 1;
}

// ---- Stock prices ----------------------------------------------------------

int32_t StockPriceTenths(float price)
{
    const float tenths = price * 10.0f;
    // The conversion truncates; a value outside int32 (a runaway price) is
    // held at the int32 bounds instead of being undefined.
    if (!(tenths > -2147483648.0f))
        return tenths != tenths ? 0 : INT32_MIN;
    if (tenths >= 2147483648.0f)
        return INT32_MAX;
    return (int32_t)tenths;
}

void PackStockPrices(int32_t args[3], const int32_t p[STOCK_EVENT_PRICES])
{
    args[0] = (int32_t)(Field(p[0], 0xFFFF) | Field(p[1], 0xFFFF) << 16);
    args[1] = (int32_t)(Field(p[2], 0xFFFF) | Field(p[3], 0xFFFF) << 16);
    args[2] = (int32_t)Field(p[4], 0xFFFF);
}

void UnpackStockPrices(const int32_t args[3], int32_t p[STOCK_EVENT_PRICES])
{
    // Prices from 0 to 32767 tenths (3276.7) come back unchanged in all five positions.
    p[0] = args[0] & 0xFFFF;
    p[1] = args[0] >> 16;
    p[2] = args[1] & 0xFFFF;
    p[3] = args[1] >> 16;
    p[4] = args[2] & 0xFFFF;
}

// ---- Prop hit --------------------------------------------------------------

int UnpackPropHitPart(const int32_t args[4])
{
    return IsBreakablePartNumber(args[3]) ? args[3] : -1;
}

// ---- Presence --------------------------------------------------------------

void PackItemPresence(int32_t args[4], int item, int present, int itemType, int holderHuman, int parentItem,
                      int slot)
{
    // Item 5, present, type 3 gives 5 + 1024 + 6144 = 7173.
    args[0] = (int32_t)(Field(item, 0x3FF) | Field(present, 1) << 10 | Field(itemType, 0x3F) << 11);
    args[1] = holderHuman;
    args[2] = parentItem;
    args[3] = slot;
}

int UnpackItemPresenceItem(const int32_t args[4], int* present, int* itemType)
{
    const uint32_t a0 = (uint32_t)args[0];
    *present = (int)((a0 >> 10) & 1);
    *itemType = (int)((a0 >> 11) & 0x3F);
    return (int)(a0 & 0x3FF);
}

int UnpackHumanPresence(const int32_t args[4], int* human, int* present, int* player)
{
    if (args[0] < 0 || args[0] >= MAX_EVENT_HUMANS)
        return 0;
    if (args[2] != -1 && (args[2] < 0 || args[2] >= MAX_EVENT_PLAYERS))
        return 0;
    *human = args[0];
    *present = args[1] ? 1 : 0;
    *player = args[2];
    return 1;
}

int UnpackItemStateItem(const int32_t args[4])
{
    // The mask works because MAX_EVENT_ITEMS is a power of two. A negative or too large word is
    // wrapped into 0..1023, not refused.
    return args[0] & (MAX_EVENT_ITEMS - 1);
}
