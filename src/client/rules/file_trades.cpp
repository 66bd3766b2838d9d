// File-trade projects, decoys, memos, offers and trade completion.
#include "rules/file_trades.h"

#include <cstdio>
#include <cstring>

#include "foundation/clear_table.h"
#include "foundation/debug_console.h"
#include "foundation/game_random.h"
#include "foundation/vec3_ops.h"
#include "items/item.h"
#include "items/item_documents.h"
#include "items/item_types.h"
#include "records/file_system.h"
#include "rules/corporation.h"
#include "rules/file_contents.h"
#include "rules/mode_helpers.h"
#include "rules/mode_services.h"
#include "rules/offices_setup.h"
#include "sim/game_tick.h"
#include "sim/player.h"
#include "world/building_placement.h"
#include "world/street_graph.h"

// Sets up file projects, plants their documents on laboratory drives, prices them per corporation
// and settles them when a file is uploaded. CreateTradeProject claims a record, picks a laboratory
// and a code word and writes the brief; UpdateCorporationOffers reprices from the stored
// baseValue; CompleteFileTrade moves the state to traded or closed and rewrites the desks. The
// word flags are shared: projects set them and decoys avoid them, so ScatterProjectDocuments
// belongs after the day's projects. ReserveBriefContents has to follow the reset of the contents
// table and precede claims from it, because briefs use fixed records.
FileTradeProject fileTradeProjects[MAX_FILE_TRADE_PROJECTS];
int32_t highValueProject;
int32_t secretFileNameUsed[SECRET_FILE_NAMES];

const char* const secretFileNames[SECRET_FILE_NAMES] = {
    "ACTOR", "GOLD",  "RIVER", "PIANO",   "PILLOW",  "ANIMAL", "HORSE", "HONEY",
    "BRANCH", "LAMP", "LION",  "TENT",    "LONDON",  "NIGHT",  "FISH",  "FLOWER",
    "TRUCK", "GLASS", "GHOST", "KNIFE",   "SPOON",   "TRAFFIC", "VASE", "SUGAR",
    "KITCHEN", "SCOOTER", "KING", "QUEEN", "LIZARD", "CARAVAN", "DREAM", "DRESS",
};

const char* const projectCodeNames[PROJECT_CODE_NAMES] = {
    "ATOMIC", "BRAZIL", "CROWN", "DENVER", "EAGLE", "FALCON", "GUILD", "HOUND",
};

namespace {

// In worldClock units, 60 minutes of 3600 make an hour of 216000, and 12 hours make noon at
// 2592000, so the three constants have to change together.
constexpr int32_t HOUR = 216000;
constexpr int32_t MINUTE = 3600;
constexpr int32_t NOON = 2592000;
constexpr int32_t BASE_VALUE_STEP = 2500;
constexpr int32_t HIGH_VALUE_FACTOR = 5;
constexpr int OFFER_DRAWS = 3;

const char* StreetName(int32_t street)
{
    return street >= 0 && street < streetCount ? streets[street].name : "";
}

void CopyText(char* out, int size, const char* text)
{
    std::snprintf(out, (size_t)size, "%s", text);
}

// Adds text behind what out already holds, so out must be NUL-terminated beforehand. Text that
// does not fit is cut, and a full buffer is left as it is.
void Append(char* out, int size, const char* text)
{
    const size_t used = std::strlen(out);
    if (used + 1 >= (size_t)size)
        return;
    std::snprintf(out + used, (size_t)size - used, "%s", text);
}

// A code word not used as a secret file today, within the redraw bound.
int DrawFreeWord()
{
    // The mask 31 matches the 32 entries of secretFileNames; another table size needs another way
    // to draw.
    int w = vl_rand() & 31;
    for (int d = 0; d < WORD_REDRAWS && secretFileNameUsed[w]; d++)
        w = vl_rand() & 31;
    // After 1024 redraws the last word is returned even if it is in use, so the loop ends when
    // every word is taken.
    return w;
}

// The least-used laboratory, drawn; laboratories without an office drive
// (which could hold no secret file) are passed over while others have one.
int PickLaboratory()
{
    // When no laboratory has an office, eligible() accepts them all, so a project can still get
    // its streets and brief.
    bool anyOffice = false;
    for (int i = 0; i < laboratoryCount; i++)
        anyOffice |= laboratories[i].officeCount > 0;
    auto eligible = [anyOffice](int i) { return !anyOffice || laboratories[i].officeCount > 0; };
    int32_t least = 65536;
    for (int i = 0; i < laboratoryCount; i++)
        if (eligible(i) && laboratories[i].projectCount < least)
            least = laboratories[i].projectCount;
    // Needs laboratoryCount above 0, which the caller tests, since the remainder would otherwise
    // divide by zero. Drawing again until a least-used laboratory comes up spreads ties at random:
    // with counts 1, 0, 0 and offices in all three, only the second and third are accepted. If the
    // redraw bound runs out, the last draw stands.
    int i = vl_rand() % laboratoryCount;
    for (int d = 0; d < WORD_REDRAWS && (!eligible(i) || laboratories[i].projectCount > least); d++)
        i = vl_rand() % laboratoryCount;
    return i;
}

void SetLine(ProjectDesk* desk, int line, const char* text)
{
    if (line >= 0 && line < PROJECT_LINES)
        CopyText(desk->lines[line], PROJECT_LINE_SIZE, text);
}

// Writes at lineCount and then advances it; with all 8 lines filled, further lines are dropped.
// Callers clear a desk by setting lineCount to 0, which leaves the old text in lines, so only
// entries below lineCount count.
void AddLine(ProjectDesk* desk, const char* text)
{
    if (desk->lineCount < 0 || desk->lineCount >= PROJECT_LINES)
        return;
    SetLine(desk, desk->lineCount, text);
    desk->lineCount++;
}

// Looks only at files whose directory is 0; the same name in another directory does not count as a
// duplicate.
bool RootHasFile(const FileSystem* fs, const char* name)
{
    for (int f = 0; f < fs->fileCount && f < FILE_SYSTEM_MAX_FILES; f++)
        if (fs->files[f].directory == 0 && std::strncmp(fs->files[f].name, name, COMPUTER_FILE_NAME_SIZE) == 0)
            return true;
    return false;
}

}  // namespace

// The result is a percentage that callers add to a base value. Scores of 900 and less return
// early; without that, 900 would give -1 and lower the offer. A score of 3500 gives 2500 / 100 =
// 25, and the cap of 1000 is reached at a score of 101000.
int32_t ManagerStandingBonus(int32_t score)
{
    const int32_t t = score - 1000;
    if (t < -99)
        return 0;
    const int32_t bonus = t / 100;
    return bonus > 1000 ? 1000 : bonus;
}

// Builds the sentence from three random draws, in the order opening, place, holding. Adding or
// reordering draws changes what later vl_rand calls return for the same seed. The brief always
// contains the file's word, both streets and the code name unless size cuts it; the third opening
// is empty, so the text may start with the place.
void WriteProjectBrief(char* out, int size, const char* word, const char* streetA, const char* streetB,
                       const char* codeName, int32_t priority)
{
    static const char* const openings[3] = {"We have received reports that ", "Reports indicate that ", ""};
    static const char* const places[3] = {"the laboratory at %s and %s ", "the lab at %s and %s ", "%s and %s laboratory "};
    static const char* const holdings[3] = {"acquired a disk", "has disks containing info", "may have disks"};
    char part[PROJECT_LINE_SIZE];
    out[0] = 0;
    Append(out, size, openings[vl_rand() % 3]);
    std::snprintf(part, sizeof part, places[vl_rand() % 3], streetA, streetB);
    Append(out, size, part);
    Append(out, size, holdings[vl_rand() % 3]);
    std::snprintf(part, sizeof part, " the filename is %s ", word);
    Append(out, size, part);
    std::snprintf(part, sizeof part, priority == 1 ? "project %s is high value" : "project %s is normal value", codeName);
    Append(out, size, part);
}

void CreateTradeProject()
{
    int p = -1;
    for (int i = 0; i < MAX_FILE_TRADE_PROJECTS && p < 0; i++)
        if (!fileTradeProjects[i].inUse)
            p = i;
    if (p < 0)
        return;
    // The record is wiped and marked in use before the early returns below, so a project that
    // finds no laboratory or no free content still occupies its number, with every offer at 0.
    FileTradeProject* project = &fileTradeProjects[p];
    std::memset(project, 0, sizeof *project);
    project->inUse = 1;
    if (laboratoryCount <= 0)
        return;
    const int lab = PickLaboratory();
    laboratories[lab].projectCount++;
    // The table pointer may be null, in which case both street names are empty and the brief is
    // still written.
    const PlacedBuilding* building = placedBuildings ? &placedBuildings[laboratories[lab].building] : nullptr;
    const char* a = building ? StreetName(building->streetA) : "";
    const char* b = building ? StreetName(building->streetB) : "";
    const int content = ClaimFileContent();
    if (content < 0)
        return;
    project->fileContent = content;
    // A laboratory without an office drive keeps no secret file: the project
    // can be briefed but not traded.
    int drive = -1;
    if (laboratories[lab].officeCount > 0)
        drive = laboratories[lab].offices[vl_rand() % laboratories[lab].officeCount];
    const int w = DrawFreeWord();
    // Marked at once, so that later projects and the decoys draw other words.
    secretFileNameUsed[w] = 1;
    char fileName[COMPUTER_FILE_NAME_SIZE + 8];
    std::snprintf(fileName, sizeof fileName, "%s.DOC", secretFileNames[w]);
    AddDriveFile(drive, content, fileName, 0);
    const int32_t priority = vl_rand() % 5 == 0 ? 1 : 0;
    // The draw gives 2 to 6 steps of 2500, thus 5000 to 15000; the project numbered
    // highValueProject gets five times that, 25000 to 75000.
    project->baseValue = (vl_rand() % 5 + 2) * BASE_VALUE_STEP;
    if (p == highValueProject)
        project->baseValue *= HIGH_VALUE_FACTOR;
    // Three draws among desks 0 to 5 may hit the same corporation again, so one to three of them
    // end up with an offer. The others keep the 0 from the memset, which the rest of the code
    // reads as not interested.
    for (int d = 0; d < OFFER_DRAWS; d++) {
        const int k = vl_rand() % 6;
        int32_t bonus = 0;
        const int m = corporations[k].manager;
        if (m >= 0 && m < MAX_PLAYERS)
            bonus = ManagerStandingBonus(players[m].score);
        // Multiplying before dividing keeps the fraction: a base of 10000 with a bonus of 25 gives
        // 12500. The largest product, 75000 * 1000, fits in 32 bits.
        project->corporations[k].offer = project->baseValue + project->baseValue * bonus / 100;
    }
    // The brief's record follows from the project number instead of a claim: project 3 uses record
    // 203 and the name INTEL03.CDE. ReserveBriefContents keeps 200 to 206 out of reach of
    // ClaimFileContent for this.
    project->briefContent = BRIEF_CONTENT_BASE + p;
    std::snprintf(project->briefFileName, sizeof project->briefFileName, "INTEL%02d.CDE", p);
    if (project->briefContent < FILE_CONTENTS) {
        FileContent* brief = &fileContents[project->briefContent];
        WriteProjectBrief(brief->text, FILE_CONTENT_TEXT_SIZE, secretFileNames[w], a, b,
                          projectCodeNames[p % PROJECT_CODE_NAMES], priority);
        ShuffleComputerAlphabet(project->briefContent);
    }
    CopyText(project->fileName, PROJECT_TEXT_SIZE, secretFileNames[w]);
    CopyText(project->labStreets[0], PROJECT_TEXT_SIZE, a);
    CopyText(project->labStreets[1], PROJECT_TEXT_SIZE, b);
    CopyText(project->name, PROJECT_TEXT_SIZE, secretFileNames[w]);
    project->priority = priority;
    for (int k = 0; k < CORPORATION_COUNT; k++)
        CopyText(project->corporations[k].status, PROJECT_TEXT_SIZE, "Open");
}

// A record that is already taken is only logged and then used for the brief anyway, so its earlier
// text is overwritten when the project is created.
void ReserveBriefContents()
{
    for (int p = 0; p < FILE_TRADE_PROJECTS; p++) {
        FileContent* c = &fileContents[BRIEF_CONTENT_BASE + p];
        if (c->inUse)
            vl_debug_log("File trades: brief record %d was taken before the day's projects", BRIEF_CONTENT_BASE + p);
        c->inUse = 1;
    }
}

void ScatterProjectDocuments()
{
    for (int l = 0; l < laboratoryCount; l++) {
        const Laboratory* lab = &laboratories[l];
        for (int attempt = 0; attempt < DECOYS_PER_LABORATORY; attempt++) {
            if (lab->officeCount <= 0)
                break;
            const int drive = lab->offices[vl_rand() % lab->officeCount];
            // Decoys do not mark their word as used, so the same decoy name can appear on several
            // drives, while a project's word is avoided as long as free words remain.
            const int w = DrawFreeWord();
            char name[COMPUTER_FILE_NAME_SIZE + 8];
            std::snprintf(name, sizeof name, "%s.DOC", secretFileNames[w]);
            // The range test has to come first, as it guards the index into fileSystems. Testing
            // for a duplicate before the claim means a skipped attempt uses up no content record;
            // skipped attempts are not repeated, so 64 is an upper limit.
            if (drive < 0 || drive >= MAX_FILE_SYSTEMS || RootHasFile(&fileSystems[drive], name))
                continue;
            const int content = ClaimFileContent();
            if (content < 0)
                continue;
            AddDriveFile(drive, content, name, 0);
        }
    }
    // Shuffling waits until all decoys are placed, so that a file's position does not reveal
    // whether it was added as a secret file or as a decoy.
    for (int l = 0; l < laboratoryCount; l++) {
        const Laboratory* lab = &laboratories[l];
        for (int o = 0; o < lab->officeCount && o < LABORATORY_OFFICES; o++) {
            const int drive = lab->offices[o];
            if (drive < 0 || drive >= MAX_FILE_SYSTEMS)
                continue;
            FileSystem* fs = &fileSystems[drive];
            if (fs->fileCount <= 1)
                continue;
            for (int s = 0; s < FILE_LIST_SWAPS; s++) {
                const int a = vl_rand() % fs->fileCount;
                const int b = vl_rand() % fs->fileCount;
                if (a == b)
                    continue;
                // Whole entries are exchanged, so each name stays with its content and directory.
                const ComputerFile t = fs->files[a];
                fs->files[a] = fs->files[b];
                fs->files[b] = t;
            }
        }
    }
}

// Takes t as a time within one day. 2826000 is hour 13, which becomes 1, and minute 785 % 60 = 5,
// giving "1:05 PM". Hour 0 and hour 12 both leave a remainder of 0 and are shown as 12; noon
// itself already counts as PM.
void FormatClockTime(char* out, int size, int32_t t)
{
    int32_t hour = (t / HOUR) % 12;
    if (hour == 0)
        hour = 12;
    const int32_t minute = (t / MINUTE) % 60;
    std::snprintf(out, (size_t)size, "%d:%02d %s", hour, minute, t > NOON - 1 ? "PM" : "AM");
}

// The heading goes in first and the text is cut to the space left in the 1024 bytes.
void CreateInternalMemo(int corporation, const char* text)
{
    if (!IsCorporationIndex(corporation))
        return;
    char when[16];
    FormatClockTime(when, sizeof when, worldClock);
    char memo[FILE_CONTENT_TEXT_SIZE];
    std::snprintf(memo, sizeof memo, "\n%s Internal Memo\n%s\n\n", corporationNames[corporation], when);
    Append(memo, sizeof memo, text);
    const Corporation* c = &corporations[corporation];
    // The memo is turned a quarter circle back from the base heading, and its position is moved
    // half a unit from the office point against the first row of that rotation.
    const Mat3 r = TurnedAboutUp(c->baseHeading - 1.570796326795f);
    const Vec3 at = VecSub(c->officePoint, VecScale(Mat3Row(r, 0), 0.5f));
    const int item = vl_CreateItem(ITEM_MEMO, &at, nullptr, &r);
    // With no item created the memo is dropped; the text and lifetime below need a valid index.
    if (item < 0)
        return;
    SetDiskText(item, memo);
    items[item].lifetime = MEMO_LIFETIME;
}

// Each corporation's first upload counts and later ones return early. A corporation with an offer
// is paid and closes the project for everyone; one without an offer becomes a holder, and those
// with offers learn who has the file and what it is worth to them. In that second case the project
// stays available, so an interested corporation can still upload and be paid.
void CompleteFileTrade(int project, int corporation)
{
    if (project < 0 || project >= MAX_FILE_TRADE_PROJECTS || !IsCorporationIndex(corporation))
        return;
    FileTradeProject* p = &fileTradeProjects[project];
    ProjectDesk* u = &p->corporations[corporation];
    if (u->delivered)
        return;
    // Set before the closed test, so an upload to a closed project is recorded as delivered but
    // pays nothing.
    u->delivered = 1;
    if (p->state == PROJECT_CLOSED)
        return;
    char line[PROJECT_LINE_SIZE];
    const int32_t offer = u->offer;
    if (offer > 0) {
        corporationPools[corporation].budget += offer;
        u->lineCount = 0;
        AddLine(u, "MISSION SUCCESS");
        std::snprintf(line, sizeof line, "VALUE: $%d", offer);
        AddLine(u, line);
        CopyText(u->status, PROJECT_TEXT_SIZE, "Success");
        for (int k = 0; k < CORPORATION_COUNT; k++) {
            if (k == corporation)
                continue;
            ProjectDesk* d = &p->corporations[k];
            d->lineCount = 0;
            AddLine(d, "MISSION CLOSED");
            CopyText(d->status, PROJECT_TEXT_SIZE, "Closed");
        }
        p->state = PROJECT_CLOSED;
        // A running countdown is shortened to its last step; one at zero or below is left alone so
        // that it is not started here.
        int32_t* countdown = &corporationPools[corporation].words[POOL_INTEL_COUNTDOWN];
        if (*countdown > 0)
            *countdown = 1;
        return;
    }
    u->lineCount = 0;
    AddLine(u, "TRADE");
    CopyText(u->status, PROJECT_TEXT_SIZE, "Trade");
    for (int k = 0; k < CORPORATION_COUNT; k++) {
        ProjectDesk* d = &p->corporations[k];
        if (k == corporation || d->offer <= 0)
            continue;
        // On the first trade each interested desk is cleared before its line is added; with the
        // project already traded, the line is appended, so several holders can be listed. The
        // state therefore changes only after the loop, or only the first desk would be cleared.
        if (p->state == PROJECT_OPEN)
            d->lineCount = 0;
        std::snprintf(line, sizeof line, "%s HAS THE FILE  VALUE: $%d", corporationNames[corporation], d->offer);
        AddLine(d, line);
        CopyText(d->status, PROJECT_TEXT_SIZE, "Trade");
        std::snprintf(line, sizeof line, "%s has obtained the file for the\n%s project", corporationNames[corporation],
                      p->name);
        CreateInternalMemo(k, line);
        std::snprintf(line, sizeof line, "%s WANTS THE FILE", corporationNames[k]);
        AddLine(u, line);
    }
    p->state = PROJECT_TRADED;
}

// Recomputes from baseValue rather than from the last offer, so repeated calls do not add up.
// Manager and member bonuses are summed as percentages: a score of 3500 gives 25, three members
// give 30, and a base of 10000 becomes 15500. Ten or more members count as 100.
void UpdateCorporationOffers(int corporation)
{
    if (!IsCorporationIndex(corporation))
        return;
    const Corporation* c = &corporations[corporation];
    int32_t managerBonus = 0;
    if (c->manager >= 0 && c->manager < MAX_PLAYERS)
        managerBonus = ManagerStandingBonus(players[c->manager].score);
    const int32_t memberBonus = c->memberCount <= 9 ? c->memberCount * 10 : 100;
    const int32_t v = managerBonus + memberBonus;
    for (int p = 0; p < FILE_TRADE_PROJECTS; p++) {
        FileTradeProject* project = &fileTradeProjects[p];
        ProjectDesk* d = &project->corporations[corporation];
        // Requiring a positive offer keeps uninterested corporations at 0, and projects that are
        // traded or closed keep their last price.
        if (project->state == PROJECT_OPEN && d->offer > 0)
            d->offer = project->baseValue + (v * project->baseValue) / 100;
    }
}

// Every copy is added with the same content number, so all the office computers refer to one text
// record.
void AddOfficeFile(int corporation, const char* name, int32_t content)
{
    if (!IsCorporationIndex(corporation))
        return;
    const Corporation* c = &corporations[corporation];
    for (int i = 0; i < c->officeFileSystemCount && i < CORPORATION_OFFICE_FILE_SYSTEMS; i++)
        AddDriveFile(c->officeFileSystems[i], content, name, 0);
}

// Zeroed records are free and in state PROJECT_OPEN, and project 0 is the high-value one unless
// highValueProject is set again before the projects are created.
void ResetFileTrades()
{
    ZDClearTable(fileTradeProjects, sizeof fileTradeProjects);
    highValueProject = 0;
    std::memset(secretFileNameUsed, 0, sizeof secretFileNameUsed);
}
