// The key-name table.
#include "models/key_names.h"
#include "foundation/scancodes.h"

#include <cstdio>
#include <cstring>

char keyNames[KEY_NAME_COUNT][KEY_NAME_SIZE];

namespace {

// code indexes keyNames directly and must stay below KEY_NAME_COUNT; a name longer than 15
// characters would be cut.
struct NamedKey
{
    int code;
    const char* name;
};

// SDL scancodes and the keypad numbering from 256.
const NamedKey NAMED_KEYS[] = {
    {0, "None"},      {40, "Enter"},     {44, "Space"},   {54, "Comma"},   {55, "Period"},  {79, "Right"},
    {80, "Left"},     {81, "Down"},      {82, "Up"},      {95, "Home"},    {224, "Ctrl"},   {225, "Shift"},
    {226, "Alt"},     {256, "Ins"},      {257, "End"},    {259, "PgDn"},   {261, "Center"}, {265, "PgUp"},
    {266, "Del"},     {269, "Minus"},    {270, "Plus"},
};

}  // namespace

void FillKeyNames()
{
    // The letter and digit loops write one character each and rely on these zeros to end the name.
    std::memset(keyNames, 0, sizeof keyNames);
    for (int letter = 0; letter < 26; letter++)
        keyNames[SCANCODE_A + letter][0] = (char)('A' + letter);
    for (int digit = 1; digit <= 9; digit++)
        keyNames[SCANCODE_1 + digit - 1][0] = (char)('0' + digit);
    // The scancode of 0 comes after that of 9, not before that of 1, so the loop's formula does
    // not reach it.
    keyNames[SCANCODE_0][0] = '0';
    for (const NamedKey& k : NAMED_KEYS)
        std::snprintf(keyNames[k.code], KEY_NAME_SIZE, "%s", k.name);
}

void ResetKeyNames()
{
    std::memset(keyNames, 0, sizeof keyNames);
}
