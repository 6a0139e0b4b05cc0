// The form's movement between fields, the places of its fields, its stored image and the
// interface file text it produces.
#include <gtest/gtest.h>

#include "selector/check_and_write.h"
#include "selector/form.h"
#include "selector/form_image.h"
#include "selector/selector_run.h"

namespace vantor {
namespace {

// Fields 1 to 5 form a column and 6 to 41 a grid of six per row. Up and Down move by six inside
// the grid, so 12 goes to 6, but Up from any slot of the top row leads to 5 and Down from the
// bottom row to 1. PgUp and PgDn stay in the grid column and wrap, 6 to 36 and back, and do
// nothing in fields 1 to 5. Keys that do not move return the field they came from.
TEST(FormMovement, KeysMoveAsTheTableSays) {
    struct Case {
        int from;
        KeyCode key;
        int to;
    } cases[] = {
        {1, key::ShiftTab, 41}, {1, key::Left, 41},   {7, key::Left, 6},    {41, key::Tab, 1},
        {41, key::Enter, 1},    {41, key::Right, 1},  {3, key::Enter, 4},   {1, key::Up, 36},
        {3, key::Up, 2},        {6, key::Up, 5},      {11, key::Up, 5},     {12, key::Up, 6},
        {5, key::Down, 6},      {1, key::Down, 2},    {6, key::Down, 12},   {35, key::Down, 41},
        {36, key::Down, 1},     {41, key::Down, 1},   {6, key::PgUp, 36},   {11, key::PgUp, 41},
        {20, key::PgUp, 14},    {36, key::PgDn, 6},   {41, key::PgDn, 11},  {8, key::PgDn, 14},
        {2, key::PgUp, 2},      {5, key::PgDn, 5},    {9, key::F1, 9},      {9, key::Esc, 9},
        {9, keyForChar('a'), 9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fieldAfterKey(c.from, c.key), c.to) << "from " << c.from << " key " << keyName(c.key);
}

TEST(FormLayout, FieldsSitWhereTheFormShowsThem) {
    struct Case {
        int field, row, col, width, limit;
    } cases[] = {
        {1, 5, 28, 50, 80}, {2, 6, 28, 12, 12}, {3, 9, 28, 50, 80},  {4, 10, 28, 12, 12},
        {5, 13, 28, 50, 80}, {6, 15, 5, 8, 10}, {11, 15, 65, 8, 10}, {12, 16, 5, 8, 10},
        {36, 20, 5, 8, 10},  {41, 20, 65, 8, 10},
    };
    // Width is what the form shows and limit what the field can hold, so a directory of 80
    // characters is seen through 50 columns. Slot field f is in row 15 + (f - 6) / 6 and column 5
    // + 12 * ((f - 6) % 6): 41 gives row 20, column 65.
    for (const Case& c : cases) {
        FieldPlace p = fieldPlace(c.field);
        EXPECT_EQ(p.row, c.row) << c.field;
        EXPECT_EQ(p.col, c.col) << c.field;
        EXPECT_EQ(p.width, c.width) << c.field;
        EXPECT_EQ(p.limit, c.limit) << c.field;
    }
    EXPECT_EQ(fieldGroup(2), FieldGroup::Application);
    EXPECT_EQ(fieldGroup(4), FieldGroup::Template);
    EXPECT_EQ(fieldGroup(5), FieldGroup::Screens);
}

TEST(FormImage, HeaderAndKeyCells) {
    const ScreenImage& img = formImage();
    EXPECT_EQ(img[0], 0xFD);
    // The header words are stored low byte first. The shift binds tighter than the OR, so no
    // brackets are needed.
    EXPECT_EQ(img[1] | img[2] << 8, 0xB000);
    EXPECT_EQ(img[3] | img[4] << 8, 0);
    EXPECT_EQ(img[5] | img[6] << 8, 3840);
    // Columns and rows count from 1, two bytes per cell: column 28 of row 5 is (4 * 80 + 27) * 2 =
    // 694 bytes behind the header. The attribute is the byte after the character.
    auto ch = [&](int col, int row) { return img[kScreenImageHeader + ((row - 1) * 80 + col - 1) * 2]; };
    auto at = [&](int col, int row) { return img[kScreenImageHeader + ((row - 1) * 80 + col - 1) * 2 + 1]; };
    struct Cell {
        int col, row;
        std::uint8_t c, a;
    } cells[] = {
        {1, 1, 0xC9, 0x0B},  {80, 1, 0xBB, 0x0B},  {1, 3, 0xCC, 0x0B},  {80, 3, 0xB9, 0x0B}, {1, 7, 0xC7, 0x0B},
        {80, 11, 0xB6, 0x0B}, {40, 11, 0xC4, 0x0B}, {1, 20, 0xBA, 0x0B}, {80, 21, 0xBA, 0x0B},
        {15, 21, 0xD6, 0x0B}, {79, 21, 0xB7, 0x0B}, {1, 22, 0xC8, 0x0B}, {14, 22, 0xCD, 0x0B},
        {15, 22, 0xBA, 0x0B}, {79, 22, 0xBA, 0x0B}, {80, 22, 0xBC, 0x0B}, {1, 23, ' ', 0x0F},
        {15, 24, 0xD3, 0x0B}, {79, 24, 0xBD, 0x0B}, {80, 24, ' ', 0x0F}, {25, 2, 'V', 0x0C},
        {56, 2, 'r', 0x0C},   {24, 2, ' ', 0x0F},   {57, 2, ' ', 0x0F},   {3, 4, '1', 0x0E},
        {10, 5, 'A', 0x0E},   {28, 5, ' ', 0x70},   {77, 5, ' ', 0x70},   {78, 5, ' ', 0x0F},
        {39, 6, ' ', 0x70},   {40, 6, ' ', 0x0F},   {5, 15, ' ', 0x70},   {12, 15, ' ', 0x70},
        {13, 15, ' ', 0x0F},  {65, 20, ' ', 0x70},  {73, 20, ' ', 0x0F},  {17, 22, 'F', 0x70},
        {20, 22, 'H', 0x0F},  {17, 23, 'F', 0x70},
    };
    // Many cells are pairs on either side of an edge. Column 39 of row 6 still has the field
    // colour 70h and column 40 does not, so a field one column too wide or too narrow fails.
    for (const Cell& c : cells) {
        EXPECT_EQ(ch(c.col, c.row), c.c) << c.col << "," << c.row;
        EXPECT_EQ(at(c.col, c.row), c.a) << c.col << "," << c.row;
    }
}

TEST(InterfaceFile, AlwaysFortyTwoLinesWithEmptySlotsKept) {
    SelectorForm form;
    form.fields[1] = "C:\\APPS";
    form.fields[2] = "DEMO.PRG";
    form.fields[3] = "C:\\TPL";
    form.fields[4] = "T.TPL";
    form.fields[5] = "C:\\SCR";
    form.fields[6] = "CUST";
    form.fields[41] = "LAST";
    std::string text = interfaceFileText(form);
    std::string expected = "VNTRC.GIF\r\nC:\\APPS\r\nDEMO.PRG\r\nC:\\TPL\r\nT.TPL\r\nC:\\SCR\r\nCUST\r\n";
    // Seven lines are there already. Fields 7 to 40 add 34 empty ones and field 41 the last, which
    // makes 42; dropping an empty slot would move LAST to another field on reading.
    for (int i = 0; i < 34; ++i) expected += "\r\n";
    expected += "LAST\r\n";
    EXPECT_EQ(text, expected);
}

TEST(DirectoryPrefix, SeparatorAppendedOnlyWhenMissing) {
    EXPECT_EQ(directoryPrefix("C:\\WORK"), "C:\\WORK\\");
    EXPECT_EQ(directoryPrefix("C:\\WORK\\"), "C:\\WORK\\");
    // The separator added follows the path: a slash where the path uses slashes, otherwise a
    // backslash. An empty directory becomes a single backslash.
    EXPECT_EQ(directoryPrefix("/home/ann"), "/home/ann/");
    EXPECT_EQ(directoryPrefix(""), "\\");
}

}  // namespace
}  // namespace vantor
