/*
 * Draws the local player's HUD over the game view, with DrawHudPrompts as the entry that runs the
 * other helpers in order. Hands and notices come first, since they also show after the round has
 * ended; everything later needs a living entry in humans and a running round. The rest depends on
 * what the human holds, where he sits and which menu is open. Positions are fixed points on a
 * virtual screen whose aiming centre is (512, 288). Notices live in a ring shared through
 * hudNotices and hudNoticeIndex.
 */
#include "hud/hud_prompts.h"

#include <cmath>
#include <cstring>

#include "hud/hud_draw.h"
#include "hud/hud_panels.h"
#include "hud/hud_shapes.h"
#include "hud/hud_state.h"
#include "humans/human.h"
#include "items/item.h"
#include "rules/corporation.h"
#include "rules/player_commands.h"
#include "controls/local_input.h"
#include "sim/game_state.h"
#include "sim/player.h"
#include "vehicles/vehicle.h"

// A ring of notices. Indexes are wrapped by masking with HUD_NOTICE_COUNT - 1, which works only
// while the count is a power of two.
HudNotice hudNotices[HUD_NOTICE_COUNT];
int32_t hudNoticeIndex;

namespace {

constexpr int TYPE_CELL_PHONE = 25;
constexpr int TYPE_DOOR = 28;
constexpr int TYPE_PAY_PHONE = 33;
constexpr int TYPE_COMPUTER = 39;
constexpr int CONTROL_SECOND_HAND = 0x10;
constexpr float PI_F = 3.14159265359f;
constexpr float KNOB_STEP = 0.098174773f;   // pi / 32

bool IsPhoneType(int type)
{
    return type == TYPE_CELL_PHONE || type == TYPE_PAY_PHONE;
}

// The number a phone shows: the digits dialled so far, or a ringing
// phone's caller.
int32_t PhoneCallNumber(const Item& phone)
{
    return phone.phoneState == 1 ? phone.dialedNumber : phone.shownNumber;
}

// The count is tested first because masking a negative code would give a believable type: -1 &
// 0xFF is 255. The -1 returned for an empty summary equals none of the type constants.
int SummaryFirstType(int player)
{
    if (HudSummaryCount(player, 0) <= 0)
        return -1;
    return HudSummaryCode(player, 0, 0) & 0xFF;
}

void DrawNotices()
{
    float y = 256;
    // The walk begins one past the index and ends on reaching it, so the slot at the index itself
    // is not drawn. With 8 slots and index 6 the order would be 7, 0, 1, 2, 3, 4, 5.
    const int stop = hudNoticeIndex & (HUD_NOTICE_COUNT - 1);
    for (int k = (stop + 1) & (HUD_NOTICE_COUNT - 1); k != stop; k = (k + 1) & (HUD_NOTICE_COUNT - 1)) {
        HudNotice& n = hudNotices[k];
        if (n.ticksLeft <= 0)
            continue;
        // Forces an end on the text, so that drawing cannot run past the array.
        n.text[HUD_NOTICE_TEXT_SIZE - 1] = 0;
        HudText(n.text, 512, y, 24, HUD_CENTER_X | HUD_SHADOW, 1, 1, 1, 1);
        y += 24;
    }
}

// Turns an angle and radius around the aiming centre into screen coordinates. Angle 0 points right
// and positive angles go up, because y is subtracted.
void GaugePoint(float angle, float radius, float* x, float* y)
{
    *x = 512 + radius * std::cos(angle);
    *y = 288 - radius * std::sin(angle);
}

// Draws level marks on both sides, 48 to 80 units from the centre, and a yellow pointer over the
// same span at 15 times the pitch. At pitch 0 the pointer lies on the right-hand mark.
void DrawAimGauge(const Player& p)
{
    const float pitch = p.inputs[7];
    HudBindWhite();
    HudBeginBatch(HUD_LINES);
    HudBatchColor(1, 1, 1, 0.5f);
    HudVertex2(560, 288);
    HudVertex2(592, 288);
    HudVertex2(432, 288);
    HudVertex2(464, 288);
    float x0, y0, x1, y1;
    HudBatchColor(1, 1, 0, 0.75f);
    GaugePoint(15 * pitch, 48, &x0, &y0);
    GaugePoint(15 * pitch, 80, &x1, &y1);
    HudVertex2(x0, y0);
    HudVertex2(x1, y1);
    HudBatchColor(1, 1, 0, 0.5f);
    HudVertex2(x1, y1);
    // The tail runs inward at 15/16 and then 14/16 of the pointer's angle, so it bends back toward
    // level and grows with the pitch.
    GaugePoint(14.0625f * pitch, 72, &x0, &y0);
    HudVertex2(x0, y0);
    // Lines are taken from vertices in pairs, so a joint between two segments is pushed twice.
    HudVertex2(x0, y0);
    GaugePoint(13.125f * pitch, 64, &x0, &y0);
    HudVertex2(x0, y0);
    HudFlushBatch();
}

void DrawPhonePrompts(int human)
{
    const int phone = HudSlotItem(human, 0);
    if (phone < 0 || !IsPhoneType(items[phone].type))
        return;
    const Item& it = items[phone];
    // Row of the last text drawn. Only the dialling state moves it, so the number lands at 472, or
    // at 520 under the longer list of world mode, and at 312 for a phone in state 2.
    float cursor = 288;
    const float white[4] = {1, 1, 1, 1};
    auto line = [&](const char* text, float x, float y, float size) {
        HudText(text, x, y, size, HUD_CENTER_X, white[0], white[1], white[2], white[3]);
    };
    switch (it.phoneState) {
    case 0:
        line("Left-click to dial", 512, 384, 16);
        break;
    case 1:
        line("Use Numpad or number keys", 512, 384, 16);
        line("1111 - Rireriz", 512, 400, 16);
        line("2222 - Vezudad", 512, 416, 16);
        line("3333 - VIZ", 512, 432, 16);
        cursor = 448;
        if (gameMode == HUD_MODE_WORLD) {
            HudTextf(512, 448, 16, HUD_CENTER_X, 1, 1, 1, 1, "4444 - %s", corporationNames[3]);
            HudTextf(512, 464, 16, HUD_CENTER_X, 1, 1, 1, 1, "5555 - %s", corporationNames[4]);
            HudTextf(512, 480, 16, HUD_CENTER_X, 1, 1, 1, 1, "6666 - %s", corporationNames[5]);
            cursor = 496;
        }
        break;
    case 4:
        line("Busy", 512, 400, 16);
        break;
    case 2:
        line(PhoneCallNumber(it) > 0 ? "Left-click to answer" : "Left-click to hang up", 512, 400, 16);
        break;
    case 3:
        line("In Use", 640, cursor, 24);
        break;
    default:
        break;
    }
    cursor += 24;
    if ((it.phoneState == 1 || it.phoneState == 2) && PhoneCallNumber(it) > 0)
        HudTextf(640, cursor, 24, HUD_CENTER_X, 1, 1, 1, 1, "Number:%d", PhoneCallNumber(it));
}

// A bar standing on y 540 and 127 units tall: stamina fills it from the bottom, one unit per
// point, and energy is a mark across it.
void DrawBodyMeter(const Human& h)
{
    HudRect(24, 540, 16, 127, HUD_BOTTOM, 1, 1, 1, 0.125f);
    HudRect(24, 540, 16, (float)h.stamina, HUD_BOTTOM, 1, 1, 1, 0.5f);
    // Capped so that the mark stays on the bar; energy 100 puts it at y 440, and 127 or more at
    // the top, 413.
    const int food = h.energy < 127 ? h.energy : 127;
    HudRect(24, (float)(540 - food), 16, 8, HUD_CENTER_Y, 1, 1, 1, 0.875f);
}

void DrawMoneyLines(int player)
{
    const Player& p = players[player];
    if (p.menu == 0)
        return;
    char text[HUD_MONEY_TEXT_SIZE + 16];
    if (!playerMenuOpen)
        HudText("Press Tab for Menu", 4, 24, 24, 0, 1, 1, 1, 1);
    else if (gameMode != HUD_MODE_WORLD) {
        FormatMoney(text, sizeof text, "$", p.money);
        HudText(text, 4, 4, 24, 0, 1, 1, 1, 1);
        if (p.corporation >= 0 && p.corporation <= 5) {
            FormatMoney(text, sizeof text, "$", p.corporationFunds);
            HudText(text, 192, 4, 24, 0, 1, 1, 1, 1);
        }
    }
    // Independent of the branches above: in world mode these menu pages show the funds and budget,
    // and the player's own money is not drawn here.
    if (gameMode == HUD_MODE_WORLD && p.menu >= 14 && p.menu <= 26) {
        if (p.corporation != -1) {
            FormatMoney(text, sizeof text, "$", p.corporationFunds);
            HudText(text, 196, 4, 24, 0, 1, 1, 1, 1);
        }
        FormatMoney(text, sizeof text, "Budget: $", p.budget);
        HudText(text, 512, 4, 24, 0, 1, 1, 1, 1);
    }
}

void DrawCarGauges(const Player& p, int vehicle)
{
    const Vec3 v = vehicles[vehicle].velocity;
    const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Both needles rest at -3/4 pi. The speed needle makes about 0.75 of a turn per unit of speed;
    // the other one reaches pi/4 at 5000 revs.
    DrawHudDial(728, 448, 36, speed * 0.74564552f * 2 * PI_F - 3 * PI_F / 4);
    DrawHudDial(952, 448, 32, (float)vehicles[vehicle].engineRevs * 0.0002f * PI_F - 3 * PI_F / 4);
    const int gate = HUD_CENTER_X | HUD_CENTER_Y;
    HudRect(818, 448, 8, 68, gate, 0, 0, 0, 0.75f);
    HudRect(850, 448, 8, 68, gate, 0, 0, 0, 0.75f);
    HudRect(882, 448, 8, 68, gate, 0, 0, 0, 0.75f);
    HudRect(850, 448, 72, 8, gate, 0, 0, 0, 0.75f);
    const struct
    {
        const char* text;
        float x, y;
    } labels[6] = {{"1", 818, 420}, {"2", 818, 476}, {"3", 850, 420}, {"4", 850, 476}, {"A", 882, 420}, {"R", 882, 476}};
    for (const auto& l : labels)
        HudText(l.text, l.x, l.y, 16, HUD_CENTER_X | HUD_CENTER_Y, 1, 1, 1, 1);
    // One unit of input moves the knob 32 units, the spacing of the gate's columns. Inputs 1 and
    // -1 put it at (850, 416), by the label 3.
    const float cx = 818 + 32 * p.inputs[0], cy = 448 + 32 * p.inputs[2];
    HudBindWhite();
    HudBeginBatch(HUD_TRIANGLES);
    HudBatchColor(1, 1, 1, 0.75f);
    // 64 slices of pi/32 close the full circle.
    for (int i = 0; i < 64; i++) {
        const float a0 = (float)i * KNOB_STEP, a1 = (float)(i + 1) * KNOB_STEP;
        HudVertex2(cx, cy);
        HudVertex2(cx + 12 * std::cos(a0), cy - 12 * std::sin(a0));
        HudVertex2(cx + 12 * std::cos(a1), cy - 12 * std::sin(a1));
    }
    HudFlushBatch();
}

// Four strokes from 4 to 12 units off the centre, which leave the aiming point itself clear.
void DrawCrosshair()
{
    HudBindWhite();
    HudBeginBatch(HUD_LINES);
    HudBatchColor(1, 1, 1, 0.5f);
    const float gap = 4, arm = 12;
    HudVertex2(512 - arm, 288);
    HudVertex2(512 - gap, 288);
    HudVertex2(512 + gap, 288);
    HudVertex2(512 + arm, 288);
    HudVertex2(512, 288 - arm);
    HudVertex2(512, 288 - gap);
    HudVertex2(512, 288 + gap);
    HudVertex2(512, 288 + arm);
    HudFlushBatch();
}

}  // namespace

void DrawHudPrompts(int player)
{
    if (player < 0 || player >= MAX_PLAYERS)
        return;
    const Player& p = players[player];
    const int human = HudPlayerHuman(player);
    if (human != -1)
        DrawHandsPanel(player, human);
    DrawNotices();
    // Also guards the lookup below, since -1 is no index into humans.
    if (roundState == HUD_ROUND_OVER || human == -1)
        return;
    const Human& h = humans[human];

    // The M toggle shows the map even over an open menu; the other flag gives way to the menu.
    if (hudView.mapToggleM || (hudView.bigMapShown && !playerMenuOpen))
        DrawMinimap(human);

    if (h.bandageProgress > 0) {
        // The faint box is 256 wide and the progress is used directly as a width, so 128 fills
        // half of it.
        HudRect(384, 288, 256, 32, 0, 1, 1, 1, 0.125f);
        HudRect(384, 288, (float)h.bandageProgress, 32, 0, 1, 1, 1, 0.875f);
    }

    if (hudView.aimMode && (h.slots[0].count > 0 || h.slots[1].count > 0))
        DrawAimGauge(p);

    DrawPhonePrompts(human);

    const int hand0 = HudSlotItem(human, 0);
    // A computer in the first hand takes the silhouette's place on the screen.
    if (hand0 < 0 || items[hand0].type != TYPE_COMPUTER)
        DrawHealthSilhouette(human, 512, 444);

    DrawBodyMeter(h);

    const bool onFoot = h.vehicleIndex == -1;
    if (onFoot) {
        static const char* const modes[3] = {"Run", "Walk", "Aim"};
        const int mode = p.moveMode;
        if (mode >= 0 && mode <= 2)
            HudText(modes[mode], 64, 572, 24, HUD_CENTER_X | HUD_BOTTOM, 1, 1, 1, 1);
    }
    if (speechRange == 0)
        HudText("Whisper", 4, 524, 18, 0, 1, 1, 1, 1);
    else if (speechRange == 2)
        HudText("Yell", 4, 524, 18, 0, 1, 1, 1, 1);

    DrawMoneyLines(player);

    const int vehicle = h.vehicleIndex;
    // Only the human in seat 0 gets controls drawn: a lever in control mode 3, dials and a gear
    // gate in mode 2.
    if (vehicle >= 0 && vehicle < MAX_VEHICLES && h.seat == 0) {
        if (p.controlMode == 3) {
            HudRect(818, 448, 24, 80, HUD_CENTER_X | HUD_CENTER_Y, 0, 0, 0, 0.5f);
            HudRect(818, 448 - 32 * p.inputs[3], 24, 16, HUD_CENTER_X | HUD_CENTER_Y, 1, 1, 1, 0.5f);
        } else if (p.controlMode == 2) {
            DrawCarGauges(p, vehicle);
        }
    }

    const int firstType = SummaryFirstType(player);
    if (firstType == TYPE_DOOR) {
        // The line shows the difference of the two inputs: 0 points straight up, and positive
        // angles lean to the right.
        const float angle = p.inputs[0] - p.inputs[4];
        HudBindWhite();
        HudBeginBatch(HUD_LINES);
        HudBatchColor(1, 1, 1, 0.5f);
        HudVertex2(512, 288);
        HudVertex2(512 + 48 * std::sin(angle), 288 - 48 * std::cos(angle));
        HudFlushBatch();
    }

    // A gun gets the crosshair unless the second-hand control is held; in that case the code goes
    // on to the plain dot.
    if (!(p.controlFlags & CONTROL_SECOND_HAND) && HudTypeIsGun(firstType)) {
        DrawCrosshair();
        return;
    }
    if (firstType == TYPE_COMPUTER)
        return;
    if (onFoot)
        HudRect(512, 288, 4, 4, HUD_CENTER_X | HUD_CENTER_Y, 1, 1, 1, 0.5f);
}

// Zeroing the records also sets each ticksLeft to 0, which DrawNotices skips.
void ResetPromptLines()
{
    std::memset(hudNotices, 0, sizeof hudNotices);
    hudNoticeIndex = 0;
}
