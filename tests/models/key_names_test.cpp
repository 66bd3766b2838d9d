// The key-name table: every named code, and the gaps that stay empty.
#include <gtest/gtest.h>

#include "models/key_names.h"

namespace {

// Fills the key-name table, compares sample codes from each group with their names, then counts
// the non-empty names so that an extra or missing one also shows.
TEST(KeyNames, NamedCodesAndEmptyGaps)
{
    FillKeyNames();
    const struct
    {
        int code;
        const char* name;
    } rows[] = {
        {0, "None"},   {4, "A"},       {29, "Z"},      {30, "1"},     {38, "9"},     {39, "0"},    {40, "Enter"},
        {44, "Space"}, {54, "Comma"},  {55, "Period"}, {79, "Right"}, {80, "Left"},  {81, "Down"}, {82, "Up"},
        {95, "Home"},  {224, "Ctrl"},  {225, "Shift"}, {226, "Alt"},  {256, "Ins"},  {257, "End"}, {259, "PgDn"},
        {261, "Center"}, {265, "PgUp"}, {266, "Del"},  {269, "Minus"}, {270, "Plus"}, {17, "N"},
    };
    int named = 0;
    for (const auto& r : rows)
        EXPECT_STREQ(keyNames[r.code], r.name) << r.code;
    for (int code = 0; code < KEY_NAME_COUNT; code++)
        named += keyNames[code][0] != 0;
    // One "None", 26 letters, 10 digits, four of Enter, Space, Comma and Period, four arrows,
    // Home, three modifiers and eight keypad names: 57.
    EXPECT_EQ(named, 1 + 26 + 10 + 4 + 4 + 1 + 3 + 8);
    // These codes lie beside or between named ones, where a range filled one step too far would
    // show.
    for (int code : {1, 2, 3, 41, 42, 43, 83, 227, 258, 260, 271, 322})
        EXPECT_EQ(keyNames[code][0], 0) << code;
}

}  // namespace
