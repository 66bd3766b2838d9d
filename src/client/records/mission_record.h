// The corporation mission record with named fields. Its words sit where the
// mission events and the HUD read them (the event packing): in use word 0,
// type 3, partners 7 and 8, disk type 15, value 16, expiry 17, place 18,
// funds 19 and the text from word 23; the host-side fields fill the gaps.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int CORPORATION_COUNT = 6;
constexpr int CORPORATION_MISSION_SLOTS = 16;
// A corporation's mission record: 279 int32 words, its text (1024 bytes)
// from word 23 to the end of the record.
constexpr int MISSION_RECORD_WORDS = 279;
constexpr int MISSION_TEXT_WORD = 23;
constexpr int MISSION_TEXT_SIZE = 1024;
static_assert(MISSION_TEXT_WORD * 4 + MISSION_TEXT_SIZE == MISSION_RECORD_WORDS * 4,
              "the mission text runs to the end of the record");

// Mission types (Mission.type).
enum MissionType
{
    MISSION_ACQUISITION = 0,          // the disk lies in a guarded lab
    MISSION_ACQUISITION_CAR = 1,      // a guarded town car carries the disk
    MISSION_TRANSACTION_SELLER = 2,
    MISSION_TRANSACTION_BUYER = 3,
    MISSION_TRANSACTION_RIVAL = 4,
    MISSION_THREE_WAY = 5,
    MISSION_THREE_WAY_EXTRA = 6,
    MISSION_DOUBLE_DISK_HOLDER = 7,
    MISSION_DOUBLE_DISK_SEEKER = 8,
};

struct Mission
{
    int32_t inUse;             // 1 from the generator until the game reset
    int32_t done;              // 1 once completed, lost or expired
    int32_t serial;            // shared by the records of one generator call
    int32_t type;              // MissionType
    int32_t targetItem;        // the disk, an Item index
    int32_t secondTargetItem;  // the second disk of a double-disk deal
    int32_t contentId;         // the secret file of a briefed acquisition
    int32_t partnerCorp;
    int32_t secondPartnerCorp;
    int32_t floorPrice;        // lowest price of the banked double-disk seeker
    float gainFactor;          // the winner's price grows by this fraction
    float lossFactor;          // a loser's price changes by this fraction
    int32_t unusedA[3];
    int32_t targetItemType;    // 19..23
    int32_t value;             // bonus each member of the winner receives
    int32_t expiry;            // worldClock at which it expires
    int32_t place;             // lab building, 255 town car, landmark, -1 none
    int32_t funds;             // money handed over for the deal
    int32_t unusedB[3];
    char text[MISSION_TEXT_SIZE];
};

static_assert(sizeof(Mission) == MISSION_RECORD_WORDS * 4, "a mission is one record of words");
static_assert(offsetof(Mission, type) == 3 * 4 && offsetof(Mission, partnerCorp) == 7 * 4 &&
                  offsetof(Mission, secondPartnerCorp) == 8 * 4 && offsetof(Mission, targetItemType) == 15 * 4 &&
                  offsetof(Mission, value) == 16 * 4 && offsetof(Mission, expiry) == 17 * 4 &&
                  offsetof(Mission, place) == 18 * 4 && offsetof(Mission, funds) == 19 * 4 &&
                  offsetof(Mission, text) == MISSION_TEXT_WORD * 4,
              "the event words of a mission sit where the events read them");
