/*
 * Defines the shared call table, whose pointers start out null.
 */
#include "items/computer_calls.h"

ItemsComputerCalls itemsComputerCalls;
