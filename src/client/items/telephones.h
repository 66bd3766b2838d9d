// Telephones: cell phones and pay phones that call each other by number.
#pragma once

enum PhoneState
{
    PHONE_IDLE = 0,
    PHONE_DIALLING = 1,
    PHONE_RINGING = 2,         // calling, or being called
    PHONE_CONNECTED = 3,
    PHONE_BUSY = 4,
};

// The dial lock after a number has been dialled.
constexpr int PHONE_DIAL_LOCK = 180;
// A call nobody answers ends when the caller's timer passes this.
constexpr int PHONE_RING_TICKS = 767;
constexpr int PHONE_BUSY_TICKS = 360;

// One tick of the phone's state machine from its holder's primary button
// (bit 0 of Item.useInput; a press is set now and clear the tick before).
void StepTelephone(int item);
