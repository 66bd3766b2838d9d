// World mode's file trades: the day's seven projects (a secret file on a
// laboratory's office computer that some corporations pay for), their
// briefs and decoys, the memos that tell a corporation's members, the
// offers that follow the corporations' standing, and the completed trades.
#pragma once

#include <cstdint>

constexpr int MAX_FILE_TRADE_PROJECTS = 256;
constexpr int FILE_TRADE_PROJECTS = 7;           // made each day, as projects 0..6
// Desks per project: one per corporation name (only 0..5 trade).
constexpr int PROJECT_DESKS = 8;
constexpr int PROJECT_LINES = 8;
constexpr int PROJECT_LINE_SIZE = 256;
constexpr int PROJECT_TEXT_SIZE = 64;
constexpr int SECRET_FILE_NAMES = 32;
constexpr int PROJECT_CODE_NAMES = 8;
constexpr int32_t BRIEF_CONTENT_BASE = 200;
constexpr int DECOYS_PER_LABORATORY = 64;
constexpr int FILE_LIST_SWAPS = 64;
constexpr int WORD_REDRAWS = 1024;
constexpr int32_t MEMO_LIFETIME = 65536;
// FileTradeProject.state values.
constexpr int32_t PROJECT_OPEN = 0;
constexpr int32_t PROJECT_TRADED = 1;
constexpr int32_t PROJECT_CLOSED = 2;
// CorporationPool.words[] holding the intel countdown and the print count.
constexpr int POOL_INTEL_COUNTDOWN = 0;
constexpr int POOL_PRINT_COUNT = 1;

// One corporation's standing in one project.
struct ProjectDesk
{
    int32_t delivered;     // set on the corporation's first upload
    int32_t offer;         // dollars paid for the file; 0 or less not interested
    int32_t intelCount;    // intel documents about the project for this corporation
    int32_t lineCount;
    char lines[PROJECT_LINES][PROJECT_LINE_SIZE];
    char status[PROJECT_TEXT_SIZE];   // "Open", "Trade", "Success" or "Closed"
};

struct FileTradeProject
{
    int32_t inUse;
    int32_t state;
    int32_t baseValue;
    ProjectDesk corporations[PROJECT_DESKS];
    int32_t fileContent;
    int32_t briefContent;
    char briefFileName[PROJECT_TEXT_SIZE];
    char fileName[PROJECT_TEXT_SIZE];
    char labStreets[2][PROJECT_TEXT_SIZE];
    char name[PROJECT_TEXT_SIZE];
    int32_t priority;
};

extern FileTradeProject fileTradeProjects[MAX_FILE_TRADE_PROJECTS];
extern int32_t highValueProject;
extern int32_t secretFileNameUsed[SECRET_FILE_NAMES];
extern const char* const secretFileNames[SECRET_FILE_NAMES];
extern const char* const projectCodeNames[PROJECT_CODE_NAMES];

// Creates one project in the first free record.
void CreateTradeProject();
// Writes a project brief into out (size bytes).
void WriteProjectBrief(char* out, int size, const char* word, const char* streetA, const char* streetB,
                       const char* codeName, int32_t priority);
// Decoy files on every laboratory's office drives, then their lists shuffled.
void ScatterProjectDocuments();
// A memo item at the corporation's office point with a heading and the text.
void CreateInternalMemo(int corporation, const char* text);
// The heading time of worldClock value t: "h:mm AM" or "h:mm PM".
void FormatClockTime(char* out, int size, int32_t t);
// The corporation's upload of the secret file of project p.
void CompleteFileTrade(int project, int corporation);
// The corporation's offers on the open projects, from its standing.
void UpdateCorporationOffers(int corporation);
// The standing bonus of a manager with this score: 0 below -99 above 1000,
// else (score - 1000) / 100, at most 1000.
int32_t ManagerStandingBonus(int32_t score);
// Adds a file to every office computer of the corporation (full drives skipped).
void AddOfficeFile(int corporation, const char* name, int32_t content);
// Marks the brief records 200..206 in use so that no claim takes them.
void ReserveBriefContents();
// No projects, nothing used (start-up state).
void ResetFileTrades();
