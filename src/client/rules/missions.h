// Corporate missions: the shared state of the mission generators, the kind
// cycle and expiry every generator uses, the generators themselves, the
// Round assignment pass and the results (completion and expiry ratings).
// Everything runs on the host; clients only hold copies of the records.
#pragma once

#include <cstdint>

#include "rules/corporation.h"
#include "rules/mission_spawns.h"

constexpr int MAX_ELIGIBLE_CORPS = 64;
constexpr int MISSION_TARGET_COUNT = 3;
constexpr int32_t MISSION_EXPIRY_CAP = 3870000;        // 17:55
constexpr int32_t MISSION_FIRST_DISK = 19;             // Black Disk
constexpr int32_t MISSION_GOLD_DISK = 23;
constexpr int32_t MISSION_PLACE_TOWN_CAR = 255;
// Expiry windows of the generators, in world clock units.
constexpr int32_t ACQUISITION_WINDOW = 306000;
constexpr int32_t TRANSACTION_WINDOW = 414000;
constexpr int32_t BRIEFED_TRANSACTION_WINDOW = 522000;
constexpr int32_t BRIEFED_ACQUISITION_WINDOW = 630000;
constexpr int32_t WORLD_CLOCK_HOUR = 216000;
constexpr int32_t WORLD_CLOCK_MINUTE = 3600;
// Share price bounds of the mission results.
constexpr float MISSION_PRICE_FLOOR = 10.0f;
constexpr float STOCK_SPLIT_PRICE = 500.0f;
constexpr int32_t STOCK_SPLIT_FACTOR = 5;
// Worth of one cash item (type 17) to a team's mission balance.
constexpr int32_t CASH_ITEM_VALUE = 250;

extern int32_t missionKindCounter;     // 0..4: the next disk is this + 19
extern int32_t eligibleCorpCount;
extern int32_t eligibleCorps[MAX_ELIGIBLE_CORPS];
extern int32_t missionTargets[MISSION_TARGET_COUNT];  // disks of the last generator call
extern int32_t missionContentId;       // content id of the last secret file
extern int32_t missionCount;           // generator calls of assignment passes since start-up

// What the generators need of the rest of the rules: the disk placers of
// the mission spawns (they create the disk and set missionTargetItem and
// missionTargetBuilding) and the city's landmark positions (1 and the
// position, or 0 when the landmark is unknown: the transaction's disk then
// stays at the seller's base). A test can replace them.
struct MissionCalls
{
    void (*spawnMissionCar)(int diskType, int expiry);
    void (*spawnBuildingMission)(int building, int diskType);
    int (*landmarkPosition)(int landmark, Vec3* position);
};
extern MissionCalls missionCalls;
// A landmark's position from the level's landmark table.
int LandmarkPosition(int landmark, Vec3* position);

// The record slot of corporation 0..5, record 0..15; null otherwise.
Mission* CorporationMission(int corporation, int record);
// The disk kind of the next mission (19..23 in turn); advances the cycle.
int NextMissionKind();
// worldClock + window, at most MISSION_EXPIRY_CAP.
int32_t MissionExpiry(int32_t window);
// First record of the corporation not in use; -1 when all 16 are taken
// (or the corporation is not 0..5).
int FindFreeMission(int corporation);
// Takes the first free record and clears it whole; -1 when none is free.
int ClaimMission(int corporation);
// Appends "\nThis mission expires at h:mm\n\n" (12-hour clock, no AM/PM) to
// text, never past size bytes.
void FormatExpiryLine(int32_t expiry, char* text, int size);
// Active missions of a corporation for the assignment passes: open records
// before their expiry count 1, transactions and deals 2.
int ActiveMissionCount(int corporation);

// Generators: (mode, participant count, participant corporations). A
// generator needs at least 1 (acquisitions), 2 (transactions) or 3 (deals)
// participants, else does nothing; one that cannot place its disk writes no
// record. A participant with all 16 records taken gets no record.
void CreateAcquisition(int mode, int count, const int32_t* participants);
void CreateTransaction(int mode, int count, const int32_t* participants);
void CreateDoubleDiskDeal(int mode, int count, const int32_t* participants);
// A transaction with briefings: the seller's disk behind its base, each
// buyer's amount in $100 bills in open briefcases behind its base (what was
// handed out is its funds; a full item table stops the handout), rivals get
// a text only. Records carry texts and both price factors; the seller's
// value and amount are 0.
void CreateBriefedTransaction(int mode, int count, const int32_t* participants);
// A briefed buyer's amount: 500 under its value, lowered by chance in steps
// of 2000, 1000 and 500 (twice) while it stays above 4999, 2999 and 999.
int32_t DrawBriefedBuyerAmount(int32_t value);
// The least deal money of a banked seeker: the market effect of amount on
// the corporation's shares, rounded to a multiple of 50; 0 without shares.
int32_t BankedDealFloor(int32_t amount, int corporation);
// Like CreateAcquisition, with a briefing text in each record, a memo of it
// at each participant's base and, for a lab, a secret file on the lab's
// first computer; the least used lab is chosen. Returns 0.
int CreateBriefedAcquisition(int mode, int count, const int32_t* participants);
// One disk in the first holder's inner room; the seeker (participant 2) is
// promised deal money, at least what the mission moves its market value.
void CreateBankedDoubleDiskDeal(int mode, int count, const int32_t* participants);
// Three disks, one in each of the first three participants' inner rooms;
// participant k wants disk (k + 1) mod 3. Each disk has its own serial.
void CreateThreeWayDeal(int mode, int count, const int32_t* participants);

// Round assignment: new missions for the Round teams 0..2 that need them.
int AssignRoundMissions();
// World assignment: briefed lab acquisitions for corporations 0..5 that need
// them (until 17:15); offices without members are opened.
int AssignWorldMissions();
// The Round rules' name for the same pass.
void StartRoundMissions();

// A member delivered the target of corporation's record: closes every open
// record of its serial, pays the winners, moves the prices (floor, split).
void CompleteMission(int corporation, int record);
// Raises prices under the floor and splits those above 500 five for one.
void ApplyMissionPriceBounds();
// Rates one record (expiry or completion), pays the rating, closes it.
int CloseMission(int corporation, int record, int success, int cash);
// The World rules' expiry closing (CloseMission with cash = bonus).
void FinishCorporationMission(int corporation, int slot, int success, int bonus);

// Start-up state of the mission globals (counter, serial, targets); the
// mission calls are filled by the program's start-up.
void ResetMissions();
// Every entry of missionCalls at its real function.
void InstallMissionCalls();
