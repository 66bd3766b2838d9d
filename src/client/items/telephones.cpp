// The telephone state machine.
#include "items/telephones.h"

#include "foundation/invariant.h"
#include "items/item.h"
#include "items/positional_sound.h"
#include "sim/game_events.h"
#include "sim/game_state.h"

namespace {

// Steps each phone through idle, dialling, ringing, connected and busy on fresh presses of the use
// button. A call lives in linkedPhone: the caller points at the phone it rings from the start,
// while the rung phone stays at -1 until it answers, and this tells the two ringing sides apart.
// Dial makes the first link, Answer the return link, and HangUp clears both ends. State changes
// are published with PostItemStateEvent, while the tones are posted by the host alone.
constexpr int DIAL_DIGITS_DONE = 999;   // a number above this has its fourth digit
constexpr int RING_PERIOD_MASK = 127;
constexpr int BUSY_PERIOD_MASK = 63;
constexpr float CALLER_RING_VOLUME = 0.5f;

bool IsPhone(int item)
{
    return item >= 0 && item < MAX_ITEMS && items[item].inUse &&
           (items[item].type == ITEM_CELL_PHONE || items[item].type == ITEM_PAY_PHONE);
}

// This phone and its partner back to idle, both published.
void HangUp(int i)
{
    Item* phone = &items[i];
    // Read before anything is cleared, since this link is the only way to the other end.
    const int other = phone->linkedPhone;
    if (other >= 0 && other < MAX_ITEMS) {
        items[other].phoneState = PHONE_IDLE;
        items[other].linkedPhone = -1;
        items[other].shownNumber = 0;
        PostItemStateEvent(other);
    }
    phone->phoneState = PHONE_IDLE;
    phone->shownNumber = 0;
    phone->linkedPhone = -1;
    PostItemStateEvent(i);
}

// Every phone ringing this one is connected to it; it keeps the last one
// found as its partner. The other callers are told the line went to someone
// else, so none is left connected to a phone that is not connected to it.
void Answer(int i)
{
    Item* phone = &items[i];
    int partner = -1;
    for (int k = 0; k < MAX_ITEMS; k++) {
        if (k == i || !items[k].inUse || items[k].linkedPhone != i)
            continue;
        if (partner != -1) {
            items[partner].phoneState = PHONE_IDLE;
            items[partner].linkedPhone = -1;
            items[partner].shownNumber = 0;
            PostItemStateEvent(partner);
        }
        partner = k;
        items[k].phoneState = PHONE_CONNECTED;
        items[k].shownNumber = phone->phoneNumber;
        PostItemStateEvent(k);
    }
    // With no caller found the phone is left exactly as it was.
    if (partner == -1)
        return;
    phone->phoneState = PHONE_CONNECTED;
    phone->linkedPhone = partner;
    phone->shownNumber = items[partner].phoneNumber;
    PostItemStateEvent(i);
}

void Dial(int i)
{
    Item* phone = &items[i];
    const int number = phone->dialedNumber;
    // Cleared so that the next tick does not dial the same number again. If no phone has the
    // number, the state stays at dialling and new digits can be entered.
    phone->dialedNumber = 0;
    phone->cooldown = PHONE_DIAL_LOCK;
    for (int k = 0; k < MAX_ITEMS; k++) {
        if (k == i || !IsPhone(k) || items[k].phoneNumber != number)
            continue;
        // The link alone decides between free and busy. A phone that is already being rung still
        // has -1, so a second caller rings it too, and Answer later settles which one is kept.
        if (items[k].linkedPhone == -1) {
            phone->phoneState = PHONE_RINGING;
            phone->linkedPhone = k;
            phone->shownNumber = 0;
            items[k].phoneState = PHONE_RINGING;
            items[k].shownNumber = phone->phoneNumber;
            PostItemStateEvent(i);
            PostItemStateEvent(k);
        } else {
            phone->phoneState = PHONE_BUSY;
            phone->shownNumber = 0;
            PostItemStateEvent(i);
        }
        return;
    }
}

} // namespace

void StepTelephone(int i)
{
    VL_ASSERT_INDEX(i, MAX_ITEMS);
    Item* phone = &items[i];
    if (phone->cooldown > 0)
        phone->cooldown -= 1;
    // Only the change from up to down counts; a held button would otherwise flip between idle and
    // dialling on every tick.
    const bool press = (phone->useInput & 1u) && !(phone->previousUseInput & 1u);
    const int link = phone->linkedPhone;
    switch (phone->phoneState) {
    case PHONE_IDLE:
        phone->phoneTimer = 0;
        if (press) {
            phone->phoneState = PHONE_DIALLING;
            phone->shownNumber = 0;
            phone->dialedNumber = 0;
            PostItemStateEvent(i);
        }
        return;
    case PHONE_DIALLING:
        phone->phoneTimer = 0;
        if (press) {
            phone->phoneState = PHONE_IDLE;
            phone->shownNumber = 0;
            phone->dialedNumber = 0;
            PostItemStateEvent(i);
            return;
        }
        // 123 waits for another digit, 1234 is dialled.
        if (phone->dialedNumber > DIAL_DIGITS_DONE)
            Dial(i);
        return;
    case PHONE_RINGING:
        // True only for the caller of a call not yet answered; the rung phone has link -1 and goes
        // on below.
        if (link >= 0 && link < MAX_ITEMS && items[link].linkedPhone == -1) {
            phone->phoneTimer += 1;
            // Rings follow the game clock, one every 128 ticks, so a call left for its full 768
            // ticks rings six times.
            if (isHost && (gameTick & RING_PERIOD_MASK) == 0) {
                PostItemSoundEvent(effectSounds.phoneRing, link, 1.0f, 1.0f);
                PostItemSoundEvent(effectSounds.phoneRing, i, CALLER_RING_VOLUME, 1.0f);
            }
            if (phone->phoneTimer > PHONE_RING_TICKS || press)
                HangUp(i);
            return;
        }
        phone->phoneTimer = 0;
        if (press) {
            if (link == -1)
                Answer(i);
            else
                HangUp(i);
        }
        return;
    case PHONE_CONNECTED:
        // The partner's item is gone, so only this side is reset; HangUp would write into a slot
        // that is no longer in use.
        if (link < 0 || link >= MAX_ITEMS || !items[link].inUse) {
            phone->phoneState = PHONE_IDLE;
            phone->linkedPhone = -1;
            phone->shownNumber = 0;
            PostItemStateEvent(i);
            if (press)
                Answer(i);
            return;
        }
        if (press)
            HangUp(i);
        return;
    case PHONE_BUSY:
        // Dialling keeps the timer at 0, so the count starts fresh: tones come at 64, 128, 192,
        // 256 and 320, and the state ends at 360.
        phone->phoneTimer += 1;
        if (isHost && (phone->phoneTimer & BUSY_PERIOD_MASK) == 0)
            PostItemSoundEvent(effectSounds.busyTone, i, 1.0f, 1.0f);
        if (phone->phoneTimer >= PHONE_BUSY_TICKS || press) {
            phone->phoneState = PHONE_IDLE;
            phone->phoneTimer = 0;
            phone->shownNumber = 0;
            phone->dialedNumber = 0;
            phone->linkedPhone = -1;
            PostItemStateEvent(i);
        }
        return;
    default:
        if (press) {
            if (link == -1)
                Answer(i);
            else
                HangUp(i);
        }
        return;
    }
}
