// The six corporations and their stock: each office's places (base and safe
// boxes, office and respawn points, garage doors, parking slots), which the
// level generation fills, the people, missions and money that the rules keep,
// and the stock records and pools.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "records/mission_record.h"

constexpr int CORPORATION_GARAGE_DOORS = 2;
constexpr int MAX_PARKING_SLOTS = 64;
constexpr int CORPORATION_OFFICE_FILE_SYSTEMS = 68;
constexpr int CORPORATION_FIRED_ACCOUNTS = 128;
constexpr int CORPORATION_APPLICANTS = 64;
constexpr int CORPORATION_NAME_COUNT = 8;
// Shares a corporation has in circulation before any player holds one.
constexpr int32_t STOCK_BASE_SHARES = 100;
constexpr int32_t STOCK_START_PRICE_TENTHS = 1000;

constexpr int LANDMARK_COUNT = 8;
constexpr int LANDMARK_NAME_SIZE = 64;

// A named place of the city (the rules set them at the level start; the
// minimap and the debug view show them).
struct Landmark
{
    Vec3 position;   // x, height, z
    char name[LANDMARK_NAME_SIZE];
};

extern Landmark landmarks[LANDMARK_COUNT];
extern int32_t landmarkCount;

// One cell of an office's garage door and the side it closes.
struct GarageDoorCell
{
    int32_t x, y, z;
    int32_t side;  // 0 +x, 1 +z, 2 -x, 3 -z
};

// A place where a corporation car is created.
struct ParkingSlot
{
    int32_t inUse;
    Vec3 position;
    Mat3 orientation;
};

// A corporation mission record: MISSION_RECORD_WORDS words, word 0 in use,
// the text from word MISSION_TEXT_WORD; the rules use the named fields.
struct MissionRecord
{
    union {
        int32_t words[MISSION_RECORD_WORDS];
        Mission fields;
    };
};

struct Corporation
{
    Vec3 baseBoxMin, baseBoxMax;  // the office's footprint, one floor high
    Vec3 safeBoxMin, safeBoxMax;  // the inner room where deliveries are counted
    float baseHeading;            // heading of the office building, radians
    Vec3 officePoint;             // the further base point of the team modes
    Vec3 respawnPoint;            // where members re-spawn
    GarageDoorCell garageDoors[CORPORATION_GARAGE_DOORS];
    int32_t parkingSlotCount;
    ParkingSlot parkingSlots[MAX_PARKING_SLOTS];

    int32_t missionBalance;       // Round mission account
    int32_t roundValue;           // settlement value of the last round
    int32_t memberCount;          // recounted every tick
    int32_t payValue;             // payday basis
    int32_t doorOpen;             // 1 once the office doors were opened
    int32_t manager;              // player index, -1 none
    int32_t officeFileSystemCount;
    int32_t officeFileSystems[CORPORATION_OFFICE_FILE_SYSTEMS];
    // Room for one record past the 16 the rules use, so a stray 17th write
    // lands in the record's own storage; nothing reads it.
    MissionRecord missions[CORPORATION_MISSION_SLOTS + 1];
    int32_t firedAccountCount;
    int32_t firedAccounts[CORPORATION_FIRED_ACCOUNTS];
    int32_t applicantCount;
    int32_t applicants[CORPORATION_APPLICANTS];
};

// A corporation's stock.
struct StockRecord
{
    int32_t totalShares;       // 100 plus the players' holdings
    float price;               // dollars a share
    float openingPrice;        // price at the start of the round
    int32_t priceTimesTen;     // survives the reset; the form sent to clients
    int32_t openingPriceWhole;
    int32_t pendingFunds;      // deal money owed to the corporation
};

// A corporation's account.
struct CorporationPool
{
    int32_t budget;
    int32_t creditLimit;
    int32_t words[2];
};

extern Corporation corporations[CORPORATION_COUNT];
extern StockRecord stockRecords[CORPORATION_COUNT];
extern CorporationPool corporationPools[CORPORATION_COUNT];
// The two sides of a Versus week.
constexpr int VERSUS_TEAMS = 2;
extern int32_t versusScores[VERSUS_TEAMS];
extern const char* const corporationNames[CORPORATION_NAME_COUNT];

// True for 0..5, the indices the corporation tables take.
inline bool IsCorporationIndex(int corporation)
{
    return corporation >= 0 && corporation < CORPORATION_COUNT;
}
