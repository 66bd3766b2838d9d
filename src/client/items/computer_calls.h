// The calls the items make into the in-game computer, which lies above the
// items. The table is defined and filled by the computer folder (from the
// program's start, and again by its reset).
#pragma once

struct ItemsComputerCalls
{
    void (*boot)(int item);   // the boot text of a newly created computer
    void (*step)(int item);   // a computer's per-tick step on the server
};

extern ItemsComputerCalls itemsComputerCalls;
