// The calls the items make into the in-game computer, which lies above the
// items: a computer item created or stepped needs its screen and program at
// once. The program's start-up fills the table (app/call_tables.cpp).
#pragma once

struct ItemsComputerCalls
{
    void (*boot)(int item);   // the boot text of a newly created computer
    void (*step)(int item);   // a computer's per-tick step on the server
};

extern ItemsComputerCalls itemsComputerCalls;
