// Eliminator mode.
#include "rules/eliminator_mode.h"

#include <cstring>

#include "foundation/debug_console.h"
#include "foundation/game_random.h"
#include "foundation/random.h"
#include "foundation/vec3_ops.h"
#include "humans/human.h"
#include "items/item.h"
#include "items/item_types.h"
#include "rules/corporation.h"
#include "rules/game_reset.h"
#include "rules/game_rules.h"
#include "rules/game_spawn.h"
#include "rules/mode_helpers.h"
#include "rules/mode_services.h"
#include "rules/offices_setup.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/player.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_type_defs.h"
#include "world/street_graph.h"

// Runs a round through waiting, running and over, one step per host tick. At the start the ready
// humans are drawn into teams, spawned at street corners and told their roles, and the three bases
// are stocked. While the round runs, roundTimer counts down as roundElapsed counts up; together
// they time the pings of the saviors' places and the weapon drops. The team table and its count
// are shared by these steps, so the draw has to come before the spawns, role messages and pings.
EliminatorTeam eliminatorTeams[ELIMINATOR_MAX_TEAMS];
int32_t eliminatorTeamCount;
int32_t eliminatorPlayerCount;
Vec3 lastSaviorPosition;

namespace {

constexpr int STASH_BASES = 3;
constexpr float STASH_GAP = 0.375f;
constexpr int STASH_CLEAR_SPOTS = 16;
constexpr float STASH_CLEAR_RADIUS = 0.5f;
// LayGunSet and DropWeapons take the type after the gun as its magazine, so a gun fits here only
// if its type plus one is its magazine.
constexpr int32_t DROP_GUNS[5] = {ITEM_9MM, 7, 1, 3, 9};   // 9mm, MP5, AK-47, M-16, Uzi
// Corners of the original city that lie where a spawn does not fit; on a
// city with fewer intersections they name nothing and exclude nothing.
constexpr int EXCLUDED_CORNERS[4] = {18, 32, 50, 51};

uint8_t cornerUsed[MAX_INTERSECTIONS];
bool cornerFallbackLogged;

bool CornerExcluded(int c)
{
    for (int e : EXCLUDED_CORNERS)
        if (c == e)
            return true;
    return false;
}

bool IsTeamEliminator(int player)
{
    // Entries past eliminatorTeamCount are not teams; the player index 0 in a zeroed one must not
    // be taken for a role.
    for (int t = 0; t < eliminatorTeamCount; t++)
        if (eliminatorTeams[t].eliminator == player)
            return true;
    return false;
}

int ProtectedSavior(int player)
{
    for (int t = 0; t < eliminatorTeamCount; t++)
        if (eliminatorTeams[t].protector == player)
            return eliminatorTeams[t].savior;
    return -1;
}

void PostRole(int player)
{
    const Vec3 zero{0.0f, 0.0f, 0.0f};
    if (IsTeamEliminator(player)) {
        PostPlayerMessageEvent(player, ELIMINATOR_MESSAGE_ROLE, ROLE_ELIMINATOR, 0, &zero);
        return;
    }
    const int savior = ProtectedSavior(player);
    if (savior != -1) {
        // Packs both indices into one value: player 5 guarding savior 3 gives 5123. The savior's
        // index must stay below 1024 to be read back.
        PostPlayerMessageEvent(player, ELIMINATOR_MESSAGE_ROLE, ROLE_PROTECTOR, 1024 * player + savior, &zero);
        return;
    }
    PostPlayerMessageEvent(player, ELIMINATOR_MESSAGE_ROLE, ROLE_CIVILIAN, 0, &zero);
}

void SpawnAtCorner(int player)
{
    Player* p = &players[player];
    p->corporation = 0;
    const int c = DrawEliminatorCorner();
    Vec3 at{0.0f, 0.0f, 0.0f};
    // DrawEliminatorCorner returns 0 even when there are no intersections, so the index is checked
    // again here; such a player starts at the origin.
    if (c >= 0 && c < intersectionCount) {
        const Intersection* x = &intersections[c];
        // Each extent less one, times four, shifts the spawn from the intersection's position: an
        // extent of 3 moves it by 8. The spawn is one unit up.
        at = Vec3{x->position.x + (float)(x->extents[2] - 1) * 4.0f, x->position.y + 1.0f,
                  x->position.z + (float)(x->extents[3] - 1) * 4.0f};
    }
    p->appearance[PLAYER_LOOK_UNIFORM_ON] = 1;
    p->appearance[PLAYER_LOOK_CLOTHING] = 0;
    const Mat3 r = ModeIdentity();
    p->humanIndex = CreateHuman(&at, &r, player);
    if (PlayerHasHuman(player)) {
        Human* h = &humans[p->humanIndex];
        if (IsTeamEliminator(player)) {
            h->health = 100;
            h->eliminatorFlag = 1;
        }
        h->yaw = 0.0f;
        CopyUniformToHuman(player);
    }
    p->menu = 0;
    PostPlayerInfoEvent(player);
    PostRole(player);
}

// Lays a row of items from `start` along `step`: the gun with three of its
// magazines, each placed one step further.
Vec3 LayGunSet(Vec3 at, const Vec3& step, const Mat3& r, int32_t gun)
{
    const int32_t types[4] = {gun, gun + 1, gun + 1, gun + 1};
    for (int32_t t : types) {
        vl_CreateItem(t, &at, nullptr, &r);
        at = VecAdd(at, step);
    }
    return at;
}

Vec3 LayItem(Vec3 at, const Vec3& step, const Mat3& r, int32_t type)
{
    vl_CreateItem(type, &at, nullptr, &r);
    return VecAdd(at, step);
}

Mat3 StashRotation(int corporation)
{
    Mat3 r = TurnedAboutUp(corporations[corporation].baseHeading);
    TurnAboutUp(&r, MODE_PI);
    return r;
}

void StockBase(int corporation)
{
    Corporation* c = &corporations[corporation];
    // Of the 16 values, 0 to 5 give a hatchback, 6 to 10 a beamer and 11 to 15 the test type.
    const int kind = vl_rand() & 15;
    const int32_t type = kind <= 5 ? VEHICLE_HATCHBACK : (kind <= 10 ? VEHICLE_BEAMER : VEHICLE_TEST);
    const int colour = vl_rand() % 6;
    int vehicle = -1;
    // Takes the first free slot and stops; with none free, vehicle stays -1 and the driver made
    // below is not linked to a car.
    for (int s = 0; s < c->parkingSlotCount && s < MAX_PARKING_SLOTS; s++) {
        if (c->parkingSlots[s].inUse)
            continue;
        c->parkingSlots[s].inUse = 1;
        // The vehicle keeps its colour in its spawn kind.
        vehicle =
            vl_CreateVehicle(type, &c->parkingSlots[s].position, nullptr, &c->parkingSlots[s].orientation, colour);
        break;
    }
    const int driver = SpawnTrafficCar(type, 0, 0, 0, 0, 0.0f);
    if (driver >= 0 && driver < MAX_AI_DRIVERS) {
        aiDrivers[driver].state = 0;
        if (vehicle >= 0) {
            aiDrivers[driver].vehicleIndex = vehicle;
            vehicles[vehicle].aiDriver = driver;
        }
    }
    const Mat3 r = StashRotation(corporation);
    const Vec3 step = VecScale(Mat3Row(r, 0), STASH_GAP);
    Vec3 at = c->officePoint;
    for (int g = 0; g < 3; g++)
        at = LayGunSet(at, step, r, ITEM_9MM);
    const int bandages = (vl_rand() & 1) ? 2 : 1;
    for (int b = 0; b < bandages; b++)
        at = LayItem(at, step, r, ITEM_BANDAGE);
    const int phone = vl_CreateItem(ITEM_CELL_PHONE, &at, nullptr, &r);
    if (phone >= 0) {
        items[phone].phoneLine = 0;
        // Gives 1111, 2222 and 3333 for bases 0 to 2. Line and number are set before the event is
        // posted for the phone.
        items[phone].phoneNumber = 1111 * (corporation + 1);
        PostItemStateEvent(phone);
    }
    at = VecAdd(at, step);
    LayItem(at, step, r, ITEM_SOCCER_BALL);
}

void StartRound()
{
    SpawnRandomTraffic(ELIMINATOR_TRAFFIC);
    eliminatorTeamCount = 0;
    eliminatorTeams[0].savior = eliminatorTeams[0].eliminator = eliminatorTeams[0].protector = 0;
    std::memset(cornerUsed, 0, sizeof cornerUsed);
    int32_t candidates[MAX_PLAYERS];
    int count = 0;
    // Bots and players who are not ready take no part. The draw uses this list up, which is why
    // the spawns below go over the players again.
    for (int i = 0; i < MAX_PLAYERS; i++)
        if (players[i].inUse && players[i].ready && !players[i].isBot)
            candidates[count++] = i;
    eliminatorPlayerCount = count;
    // Must come before SpawnAtCorner, which reads the teams for the eliminator's health and flag
    // and for the role message.
    DrawEliminatorTeams(candidates, count);
    for (int i = 0; i < MAX_PLAYERS; i++)
        if (players[i].inUse && players[i].ready && !players[i].isBot)
            SpawnAtCorner(i);
    for (int c = 0; c < STASH_BASES; c++)
        StockBase(c);
    for (int c = 0; c < STASH_BASES; c++) {
        PostDoorEvent(c, 1);
        corporations[c].doorOpen = 1;
    }
    // Runs after the spawns, as it needs the saviors' humans. The first ping moves this place into
    // previousPosition.
    for (int t = 0; t < eliminatorTeamCount; t++) {
        EliminatorTeam* team = &eliminatorTeams[t];
        team->currentPosition = Vec3{0.0f, 0.0f, 0.0f};
        if (PlayerHasHuman(team->savior))
            team->currentPosition = PlayerPelvis(team->savior);
    }
    roundState = ROUND_STATE_RUNNING;
    roundTimer = ELIMINATOR_RUNNING_TICKS;
    roundElapsed = 0;
}

void UpdateWaiting()
{
    const ReadyCount r = CountReadyHumans();
    roundTimer--;
    if (r.players > 2 && r.allReady && roundTimer > ELIMINATOR_READY_CUT)
        roundTimer = ELIMINATOR_READY_CUT;
    if (r.players <= 2) {
        // Holds the wait at its full length until a third player is there: a timer that has
        // dropped below TEAM_MODE_WAIT_TICKS is put back, while a higher one goes on falling to
        // it.
        if (roundTimer <= TEAM_MODE_WAIT_TICKS - 1)
            roundTimer = TEAM_MODE_WAIT_TICKS;
        return;
    }
    if (roundTimer <= 0)
        StartRound();
}

Vec3 RandomOffset(float length)
{
    Vec3 v{0.0f, 0.0f, 0.0f};
    ZDRandomVec3(&v, 0.0f, length);
    return v;
}

void DropWeapons(int participants)
{
    const Mat3 identity = ModeIdentity();
    const Vec3 g = VecAdd(landmarks[vl_rand() % LANDMARK_COUNT].position, RandomOffset(0.25f));
    vl_CreateItem(ITEM_GRENADE, &g, nullptr, &identity);
    const Vec3 place = landmarks[vl_rand() % LANDMARK_COUNT].position;
    const int32_t gun = DROP_GUNS[vl_rand() % 5];
    const int32_t types[4] = {gun, gun + 1, gun + 1, gun + 1};
    for (int32_t t : types) {
        const Vec3 d = RandomOffset(1.0f);
        const Vec3 at{place.x + d.x, place.y, place.z + d.z};
        vl_CreateItem(t, &at, nullptr, &identity);
    }
    bool chosen[STASH_BASES] = {false, false, false};
    const int b = vl_rand() % 3;
    chosen[b] = true;
    // Up to 7 participants restock one base, 8 to 14 two, and 15 or more all three. The second is
    // the next one round, so base 2 is followed by base 0.
    if (participants > 14)
        chosen[0] = chosen[1] = chosen[2] = true;
    else if (participants >= 8)
        chosen[(b + 1) % 3] = true;
    for (int c = 0; c < STASH_BASES; c++) {
        if (!chosen[c])
            continue;
        const Mat3 r = StashRotation(c);
        const Vec3 row = Mat3Row(r, 0);
        const Vec3 point = corporations[c].officePoint;
        // Clears the row before new items are laid. The 16 points, 0.375 apart, reach 6 units from
        // the office point, and the radius of 0.5 leaves no gap between them. The new row has at
        // most 15 items and ends at 5.625, inside that stretch.
        for (int s = 0; s < STASH_CLEAR_SPOTS; s++) {
            Vec3 spot = VecAdd(point, VecScale(row, STASH_GAP * (float)(s + 1)));
            spot.y -= 0.5f;
            for (int i = 0; i < MAX_ITEMS; i++) {
                Item* it = &items[i];
                if (!it->inUse || it->holderHuman != -1)
                    continue;
                if (VecLength(VecSub(it->position, spot)) < STASH_CLEAR_RADIUS)
                    it->lifetime = 0;
            }
        }
        const Vec3 step = VecScale(row, STASH_GAP);
        Vec3 at = VecAdd(point, step);
        for (int k = 0; k < 3; k++)
            at = LayGunSet(at, step, r, DROP_GUNS[vl_rand() % 5]);
        at = LayItem(at, step, r, ITEM_GRENADE);
        const int bandages = (vl_rand() & 1) ? 2 : 1;
        for (int k = 0; k < bandages; k++)
            at = LayItem(at, step, r, ITEM_BANDAGE);
    }
}

void SendPings()
{
    for (int t = 0; t < eliminatorTeamCount; t++) {
        EliminatorTeam* team = &eliminatorTeams[t];
        // The eliminator is told the place of the ping before, the protector the new one, so this
        // copy must be made before currentPosition is replaced. At tick 10800 the eliminator gets
        // the place taken at 8100.
        team->previousPosition = team->currentPosition;
        if (roundElapsed > ELIMINATOR_HUNTER_PINGS - 1)
            PostPlayerMessageEvent(team->eliminator, ELIMINATOR_MESSAGE_PING, 0, 0, &team->previousPosition);
        team->currentPosition =
            PlayerHasHuman(team->savior) ? PlayerPelvis(team->savior) : lastSaviorPosition;
        PostPlayerMessageEvent(team->protector, ELIMINATOR_MESSAGE_PING, 0, 0, &team->currentPosition);
    }
}

void EndRound(int32_t a, int32_t b, int32_t c)
{
    corporations[0].roundValue = a;
    corporations[1].roundValue = b;
    corporations[2].roundValue = c;
    roundState = ROUND_STATE_OVER;
    roundTimer = ELIMINATOR_OVER_TICKS;
    const Vec3 zero{0.0f, 0.0f, 0.0f};
    for (int i = 0; i < MAX_PLAYERS; i++) {
        if (!players[i].inUse || players[i].isBot)
            continue;
        for (int t = 0; t < eliminatorTeamCount; t++) {
            const EliminatorTeam* team = &eliminatorTeams[t];
            // Three indices in one value, ten bits each: savior 3, eliminator 5 and protector 7
            // give 3 + 5120 + 7340032 = 7345155. Humans who were not ready get the message too.
            PostPlayerMessageEvent(i, ELIMINATOR_MESSAGE_REVEAL, t,
                                   team->savior + 1024 * team->eliminator + 1048576 * team->protector, &zero);
        }
    }
}

void UpdateRunning()
{
    roundTimer--;
    roundElapsed++;
    const int32_t T = roundTimer;
    const int32_t E = roundElapsed;
    int participants = 0;
    for (const Player& p : players)
        if (p.inUse && !p.isBot && p.ready)
            participants++;
    const int32_t period = EliminatorPingPeriod(E);
    for (int t = 0; t < eliminatorTeamCount; t++)
        if (PlayerHasHuman(eliminatorTeams[t].savior))
            lastSaviorPosition = PlayerPelvis(eliminatorTeams[t].savior);
    // StartRound sets T to 54000 and E to 0, and both step together, so T + E stays 54000. Each
    // period divides 54000, so T % period is 0 just when E % period is: with 2700, the first ping
    // past the 7200 mark falls on 8100, the next on 10800.
    if (E > ELIMINATOR_FIRST_PING - 1 && T % period == 0)
        SendPings();
    if (E > ELIMINATOR_HUNTER_PINGS - 1 && E % ELIMINATOR_DROP_PERIOD == 0)
        DropWeapons(participants);
    bool eliminatorLeft = false;
    bool saviorLeft = false;
    for (int t = 0; t < eliminatorTeamCount; t++) {
        if (PlayerHasHuman(eliminatorTeams[t].eliminator))
            eliminatorLeft = true;
        if (PlayerHasHuman(eliminatorTeams[t].savior))
            saviorLeft = true;
    }
    // Tested before the eliminators, so if the last savior and the last eliminator are gone on the
    // same tick, it counts as the loss of the saviors. One savior with a human, in whichever team,
    // is enough to pass this test.
    if (!saviorLeft) {
        EndRound(0, 100, 0);
        return;
    }
    if (!eliminatorLeft || T <= 0)
        EndRound(100, 0, 100);
}

}  // namespace

int32_t EliminatorPingPeriod(int32_t elapsed)
{
    if (elapsed >= 39600)
        return 300;
    if (elapsed >= 28800)
        return 900;
    if (elapsed >= 18000)
        return 1800;
    return 2700;
}

int DrawEliminatorTeams(int32_t* candidates, int count)
{
    // The limit is 3 to 5, and the first team is formed whatever the count. With 10 candidates and
    // a limit of 4, three teams leave 7, 4 and then 1, and that last candidate gets no role.
    const int limit = 3 + vl_rand() % 3;
    int remaining = count;
    eliminatorTeamCount = 0;
    while (eliminatorTeamCount == 0 || (remaining >= limit && eliminatorTeamCount < ELIMINATOR_MAX_TEAMS)) {
        EliminatorTeam* team = &eliminatorTeams[eliminatorTeamCount];
        int32_t* roles[3] = {&team->eliminator, &team->savior, &team->protector};
        for (int32_t* role : roles) {
            // Only the first team can run short, since each further one starts with at least 3
            // candidates.
            if (remaining <= 0)
                break;
            const int k = vl_rand() % remaining;
            *role = candidates[k];
            // Closes the gap, so the first `remaining` entries are those not yet drawn and nobody
            // gets two roles.
            for (int j = k; j + 1 < remaining; j++)
                candidates[j] = candidates[j + 1];
            remaining--;
        }
        eliminatorTeamCount++;
    }
    return eliminatorTeamCount;
}

int DrawEliminatorCorner()
{
    // cornerUsed has MAX_INTERSECTIONS entries, so the draw must stay below that.
    const int n = intersectionCount < MAX_INTERSECTIONS ? intersectionCount : MAX_INTERSECTIONS;
    if (n <= 0)
        return 0;
    int c = vl_rand() % n;
    for (int d = 0; d < ELIMINATOR_CORNER_DRAWS && (CornerExcluded(c) || cornerUsed[c]); d++)
        c = vl_rand() % n;
    if (CornerExcluded(c) || cornerUsed[c]) {
        if (!cornerFallbackLogged) {
            vl_debug_log("Eliminator: no free street corner drawn, taking the first free one");
            cornerFallbackLogged = true;
        }
        int pick = -1;
        // On a city with 2 corners, a third player's draws all hit used ones; this scan finds
        // nothing and the next one hands out corner 0 again.
        for (int k = 0; k < n && pick < 0; k++)
            if (!CornerExcluded(k) && !cornerUsed[k])
                pick = k;
        for (int k = 0; k < n && pick < 0; k++)
            if (!CornerExcluded(k))
                pick = k;
        c = pick < 0 ? 0 : pick;
    }
    cornerUsed[c] = 1;
    return c;
}

void UpdateEliminatorMode()
{
    // One state per call: a round started by UpdateWaiting gets its first running step on the next
    // tick.
    if (roundState == ROUND_STATE_WAITING) {
        UpdateWaiting();
    } else if (roundState == ROUND_STATE_RUNNING) {
        UpdateRunning();
    } else if (roundState == ROUND_STATE_OVER) {
        CountDownToReset();
    }
}

void ResetEliminatorMode()
{
    std::memset(eliminatorTeams, 0, sizeof eliminatorTeams);
    eliminatorTeamCount = 0;
    eliminatorPlayerCount = 0;
    lastSaviorPosition = Vec3{0.0f, 0.0f, 0.0f};
    eliminatorSavior = -1;
    eliminatorPartner = -1;
    eliminatorMarker = Vec3{0.0f, 0.0f, 0.0f};
    std::memset(cornerUsed, 0, sizeof cornerUsed);
    cornerFallbackLogged = false;
}
