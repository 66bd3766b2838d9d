/*
 * Defines the shared call table, which as a global starts with every pointer null.
 */
#include "rules/rules_calls.h"

RulesCalls rulesCalls;
