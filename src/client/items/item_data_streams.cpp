// Cash bills packed into one word, and the item's data-stream slots.

#include "items/item_data_streams.h"

#include "foundation/debug_console.h"
#include "items/item.h"

namespace {

// Indexed by a bill's three-bit code; code 7 is worth nothing.
constexpr int32_t BILL_VALUES[8] = {1, 5, 10, 20, 50, 100, 1000, 0};
constexpr uint32_t BILL_MASK = 7;

uint32_t BillAt(uint32_t bills, int place)
{
    // Place 0 sits in the lowest bits, and each further place lies CASH_BILL_BITS higher.
    return (bills >> (CASH_BILL_BITS * place)) & BILL_MASK;
}

uint32_t WithBill(uint32_t bills, int place, uint32_t code)
{
    const int shift = CASH_BILL_BITS * place;
    return (bills & ~(BILL_MASK << shift)) | ((code & BILL_MASK) << shift);
}

bool ValidItem(int item)
{
    return (unsigned)item < (unsigned)MAX_ITEMS;
}

} // namespace

int CashBillValue(int code)
{
    return BILL_VALUES[code & (int)BILL_MASK];
}

int InsertCashBill(int item, int place, int code)
{
    if (!ValidItem(item))
        return 0;
    Item* it = &items[item];
    // cashTop is the index of the top bill, -1 when there is none, so this refuses once the last
    // place is taken.
    if (it->cashTop > CASH_MAX_BILLS - 2)
        return 0;
    const int top = (it->cashTop < -1 ? -1 : it->cashTop) + 1;
    it->cashTop = top;
    if (place >= 0 && place < top) {
        // Runs from the top down so that each bill is copied before it is overwritten. Inserting
        // at place 1 of three bills moves place 2 to 3, then 1 to 2. A place outside the stack
        // puts the bill on top.
        for (int k = top; k > place; k--)
            it->cashBills = WithBill(it->cashBills, k, BillAt(it->cashBills, k - 1));
        it->cashBills = WithBill(it->cashBills, place, (uint32_t)code);
    } else {
        it->cashBills = WithBill(it->cashBills, top, (uint32_t)code);
    }
    it->cashInserts += 1;
    return 1;
}

void RemoveCashBill(int item, int place)
{
    if (!ValidItem(item))
        return;
    Item* it = &items[item];
    if (it->cashTop == 0) {
        // The last bill is not taken out; the item's lifetime is set to 0 instead, whatever place
        // was asked for.
        it->lifetime = 0;
        return;
    }
    if (it->cashTop < 0)
        return;
    if (it->cashTop > CASH_MAX_BILLS - 1)
        it->cashTop = CASH_MAX_BILLS - 1;
    const int top = it->cashTop - 1;
    it->cashTop = top;
    // Removing the top bill needs no shifting. With three bills and place 2, top is now 1 and the
    // old bits merely lie above it, where GetCashValue does not read.
    if (place < 0 || place > top)
        return;
    for (int k = place; k <= top; k++)
        it->cashBills = WithBill(it->cashBills, k, BillAt(it->cashBills, k + 1));
}

int GetCashValue(int item)
{
    if (!ValidItem(item))
        return 0;
    const Item* it = &items[item];
    // An empty stack has top -1, so the loop does not run and the value is 0.
    const int top = it->cashTop < CASH_MAX_BILLS - 1 ? it->cashTop : CASH_MAX_BILLS - 1;
    int sum = 0;
    for (int k = 0; k <= top; k++)
        sum += BILL_VALUES[BillAt(it->cashBills, k)];
    return sum;
}

int SetItemDataStream(int item, int record, int slot)
{
    if (!ValidItem(item))
        return -1;
    Item* it = &items[item];
    // With -1 the lowest free slot is taken; an explicit slot is overwritten even when it is in
    // use.
    if (slot == -1) {
        for (int k = 0; k < ITEM_STREAM_SLOTS; k++) {
            if (!(it->streamBits[k >> 5] & (1u << (k & 31)))) {
                slot = k;
                break;
            }
        }
        if (slot == -1)
            return -1;
    }
    // An explicit slot past the 64 would write past the slot array.
    if ((unsigned)slot >= (unsigned)ITEM_STREAM_SLOTS) {
        vl_debug_log("Data stream slot %d of item %d refused", slot, item);
        return -1;
    }
    it->dataStreams[slot] = record;
    // The word is the slot divided by 32 and the bit is the remainder: slot 37 is bit 5 of word 1.
    it->streamBits[slot >> 5] |= 1u << (slot & 31);
    return slot;
}
