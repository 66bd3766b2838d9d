// The data streams of an item (its cash bills, its data blocks).
#pragma once

constexpr int CASH_MAX_BILLS = 10;
constexpr int CASH_BILL_BITS = 3;

// Inserts a bill of `code` (0..7) at place `place` of a cash item (beyond the
// top: at the top); 1 done, 0 when it holds 10 bills already.
int InsertCashBill(int item, int place, int code);
// Removes the bill at `place`; the last bill is not removed but makes the
// whole item expire on the next physics step.
void RemoveCashBill(int item, int place);
// The sum of the values of the bills held.
int GetCashValue(int item);
// The value of a bill code 0..7 (code 7 is worth nothing).
int CashBillValue(int code);

// Stores a data stream record in the item's stream slot (the first free one
// for slot -1; any other slot outside 0..63 is refused) and sets the slot's
// presence bit. Returns the slot it filled, -1 when nothing was stored (all
// 64 slots in use for slot -1, a refused slot or item).
int SetItemDataStream(int item, int record, int slot);
