// The field table and its node pool, loading a screen (attribute file, the screen file fallback,
// the picture image) and the list file VNTRC.LST.
#include "generator/screendata/screen_tables.h"

#include <random>
#include <string>
#include <string_view>

#include "test_screen_fixture.h"

namespace vantor {
namespace {

using testing::atrText;
using testing::FieldPlan;
using testing::ScratchDir;

std::vector<int> creationOrder(const FieldTable& t) {
    std::vector<int> v;
    for (std::int16_t i = t.first; i != kNoNode; i = t.node[std::size_t(i)].next) v.push_back(t.node[std::size_t(i)].number);
    return v;
}
std::vector<int> rowColumns(const FieldTable& t, int row) {
    std::vector<int> v;
    for (std::int16_t i = t.rowHead[std::size_t(row)]; i != kNoNode; i = t.node[std::size_t(i)].rowLink)
        v.push_back(t.node[std::size_t(i)].column);
    return v;
}

TEST(FieldTable, ChainsNumbersAndThePool) {
    auto t = std::make_unique<FieldTable>();
    newFieldNode(*t, 3, 10);
    newFieldNode(*t, 3, 40);
    newFieldNode(*t, 5, 1);
    newFieldNode(*t, 7, 1);
    EXPECT_EQ(rowColumns(*t, 3), (std::vector<int>{40, 10}));  // the one read later first
    EXPECT_EQ(creationOrder(*t), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(t->node[std::size_t(firstFieldNode(*t))].column, 10);

    std::int16_t before = 99;
    std::int16_t at = findFieldNode(*t, 3, 10, &before);
    ASSERT_NE(at, kNoNode);
    EXPECT_EQ(t->node[std::size_t(before)].column, 40);
    EXPECT_EQ(findFieldNode(*t, 3, 11), kNoNode);
    EXPECT_EQ(findFieldNode(*t, 0, 10), kNoNode);

    // Removing the second of four renumbers the third and fourth; the next node gets 4.
    removeFieldNode(*t, 3, 40);
    EXPECT_EQ(creationOrder(*t), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(rowColumns(*t, 3), (std::vector<int>{10}));
    std::int16_t n = newFieldNode(*t, 9, 9);
    EXPECT_EQ(t->node[std::size_t(n)].number, 4);
    EXPECT_EQ(fieldNodeNumbered(*t, 3), findFieldNode(*t, 7, 1));
    EXPECT_EQ(fieldNodeNumbered(*t, 4), n);
    removeFieldNode(*t, 9, 9);  // the newest: its number is free again
    EXPECT_EQ(fieldNodeNumbered(*t, 4), kNoNode);
    EXPECT_EQ(t->node[std::size_t(newFieldNode(*t, 9, 9))].number, 4);

    freeScreenTables(*t);
    EXPECT_EQ(firstFieldNode(*t), kNoNode);
    EXPECT_EQ(t->free, kFieldPoolSize);
    for (int r = 1; r <= kFieldRows; ++r) EXPECT_EQ(t->rowHead[std::size_t(r)], kNoNode);

    // The pool holds 128 nodes; rows outside 1 to 24 get none.
    EXPECT_EQ(newFieldNode(*t, 25, 1), kNoNode);
    EXPECT_EQ(newFieldNode(*t, 0, 1), kNoNode);
    for (int i = 0; i < kFieldPoolSize; ++i) ASSERT_NE(newFieldNode(*t, 1 + i % 24, 1 + i / 24), kNoNode);
    EXPECT_EQ(newFieldNode(*t, 1, 70), kNoNode);
    EXPECT_EQ(t->node[std::size_t(t->last)].number, 128);
    freeScreenTables(*t);
    EXPECT_EQ(newFieldNode(*t, 1, 1) != kNoNode && t->counter == 2, true);
}

bool load(const ScratchDir& d, ScreenData& sd, const std::string& name) {
    freeScreenTables(sd.fields);
    return loadScreen(sd, d.dir(), d.dir(), name);
}

TEST(ScreenLoading, FieldsFromTheAttributeFile) {
    ScratchDir d;
    FieldPlan a, b, c;
    a.row = 2, a.col = 3, a.len = 10, a.name = "NAME", a.picture = "XXXX", a.colours = 0x9E;
    b.row = 2, b.col = 20, b.len = 6, b.name = "AMOUNT", b.type = "I", b.kind = 2, b.low = " \t 5", b.high = "  99";
    b.picture = "999999";
    c.row = 4, c.col = 1, c.len = 3, c.name = "CODE", c.kind = 2, c.low = "  a", c.high = " z";
    c.disp = "", c.req = "Y", c.help = "HLP", c.dbf = "CUST", c.pfunc = "@!", c.formula = "F", c.u1 = "1", c.u3 = "3";
    d.write("SCR1.ATR", atrText({a, b, c}, 5, {11, 12, 13, 14, 15, 16, 17, 18}));
    auto sd = std::make_unique<ScreenData>();
    ASSERT_TRUE(load(d, *sd, "SCR1"));
    EXPECT_EQ(sd->current.values[3], 13);
    EXPECT_EQ(sd->current.values[8], 18);
    EXPECT_EQ(sd->current.fieldTotal, 5);  // the declared count, whatever the sections
    const FieldTable& t = sd->fields;
    EXPECT_EQ(creationOrder(t), (std::vector<int>{1, 2, 3}));
    const FieldNode& na = t.node[std::size_t(fieldNodeNumbered(t, 1))];
    EXPECT_EQ(na.foreground, 14);
    EXPECT_EQ(na.background, 9);
    EXPECT_EQ(na.listOrFile, std::string(10, ' '));
    const FieldNode& nb = t.node[std::size_t(fieldNodeNumbered(t, 2))];
    EXPECT_EQ(nb.lowBound, "5");  // numeric types lose the leading blanks of their bounds
    EXPECT_EQ(nb.highBound, "99");
    const FieldNode& nc = t.node[std::size_t(fieldNodeNumbered(t, 3))];
    EXPECT_EQ(nc.lowBound, "  a");
    EXPECT_EQ(nc.displayOnly, '\r');  // an empty mark line
    EXPECT_EQ(nc.required, 'Y');
    EXPECT_EQ(nc.assocHelp, "HLP");
    EXPECT_EQ(nc.dbfName, "CUST");
    EXPECT_EQ(nc.pictureFunction, "@!");
    EXPECT_EQ(nc.formula, "F");
    EXPECT_EQ(nc.user1, "1");
    EXPECT_EQ(nc.user2, "");
    EXPECT_EQ(nc.user3, "3");
    // The picture image: the picture under the field, then what the image held.
    EXPECT_EQ(pictureText(sd->picture, 2, 3, 10), "XXXX      ");
    EXPECT_EQ(pictureText(sd->picture, 2, 20, 6), "999999");

    // Loading again gives the same numbers.
    ASSERT_TRUE(load(d, *sd, "SCR1"));
    EXPECT_EQ(creationOrder(sd->fields), (std::vector<int>{1, 2, 3}));

    // A second screen's shorter picture leaves the first one's characters behind it.
    FieldPlan e;
    e.row = 2, e.col = 3, e.len = 10, e.picture = "ab";
    d.write("SCR2.ATR", atrText({e}));
    ASSERT_TRUE(load(d, *sd, "SCR2"));
    EXPECT_EQ(pictureText(sd->picture, 2, 3, 10), "abXX      ");
}

TEST(ScreenLoading, ThePictureImageHasEdges) {
    ScreenPicture p;
    copyPicture(p, 1, 79, "abcd");  // runs on into row 2
    EXPECT_EQ(pictureText(p, 1, 79, 4), "abcd");
    EXPECT_EQ(pictureText(p, 2, 1, 2), "cd");
    copyPicture(p, 25, 78, "12345");  // the end of the image
    EXPECT_EQ(pictureText(p, 25, 78, 10), "123");
    copyPicture(p, 0, 0, "zz");
    EXPECT_EQ(pictureText(p, 1, 1, 1), " ");
    EXPECT_EQ(pictureText(p, 200, 1, 5), "");
}

// Pictures of every length up to past 16 (the short ones are copied in fixed widths) at places
// all over the image, its edges included, against a copy made one cell at a time: only the
// cells of the picture inside the image change.
TEST(ScreenLoading, PictureCopyWritesExactlyItsCells) {
    std::mt19937 rng(7);
    ScreenPicture p, want;
    for (int step = 0; step < 4000; ++step) {
        const int row = int(rng() % 28) - 1, column = int(rng() % 84) - 1;
        std::string text(rng() % 24, ' ');
        for (char& c : text) c = char('!' + rng() % 90);
        copyPicture(p, row, column, text);
        const long at = long(row - 1) * 80 + (column - 1);
        for (long k = 0; k < long(text.size()); ++k)
            if (at + k >= 0 && at + k < long(want.cells.size())) want.cells[std::size_t(at + k)] = text[std::size_t(k)];
        ASSERT_EQ(std::string_view(p.cells.data(), p.cells.size()), std::string_view(want.cells.data(), want.cells.size()))
            << "row " << row << " column " << column << " length " << text.size();
    }
}

TEST(ScreenLoading, ScreenFileFallbackAndNothingAtAll) {
    ScratchDir d;
    auto sd = std::make_unique<ScreenData>();
    d.write("FULL.ATR", atrText({FieldPlan{}}, 1, {1, 2, 3, 4, 5, 6, 7, 8}));
    ASSERT_TRUE(load(d, *sd, "FULL"));
    std::string scr(3968, '\0');
    scr[3952] = 0x0C;
    d.write("IMG.SCR", scr);
    ASSERT_TRUE(load(d, *sd, "IMG"));
    EXPECT_EQ(sd->current.values[3], 0x0C);
    EXPECT_EQ(sd->current.values[5], 5);  // the other values stay
    EXPECT_EQ(sd->current.fieldTotal, 0);
    EXPECT_EQ(firstFieldNode(sd->fields), kNoNode);

    // Neither file, or a screen file without a whole block: everything stays.
    ASSERT_TRUE(load(d, *sd, "FULL"));
    ASSERT_TRUE(load(d, *sd, "NONE"));
    EXPECT_EQ(sd->current.values[3], 3);
    EXPECT_EQ(sd->current.fieldTotal, 1);
    d.write("TINY.SCR", std::string(100, '\x0f'));
    ASSERT_TRUE(load(d, *sd, "TINY"));
    EXPECT_EQ(sd->current.values[3], 3);
    d.write("SHORT.SCR", std::string(3847, '\x0f'));  // a whole image, but no border byte
    ASSERT_TRUE(load(d, *sd, "SHORT"));
    EXPECT_EQ(sd->current.values[3], 0);
}

TEST(ScreenLoading, BrokenAndOversizedFiles) {
    ScratchDir d;
    auto sd = std::make_unique<ScreenData>();
    // 130 sections: the first 128 are loaded; the field total is the declared count.
    std::vector<FieldPlan> many(130);
    for (int i = 0; i < 130; ++i) many[std::size_t(i)].row = 1 + i % 24, many[std::size_t(i)].col = 1 + i / 24;
    d.write("MANY.ATR", atrText(many, 200));
    ASSERT_TRUE(load(d, *sd, "MANY"));
    EXPECT_EQ(creationOrder(sd->fields).size(), 128u);
    EXPECT_EQ(sd->current.fieldTotal, 200);

    // A read error in the second field: the first stays, and so does the half-read second.
    FieldPlan ok, broken;
    ok.name = "FIRST";
    broken.name = "SECOND";
    std::string text = atrText({ok, broken});
    std::size_t at = text.rfind("SECOND\r\nN\r\nS\r\n0");
    text.replace(at + 14, 1, "zero");  // the decimals line
    d.write("HALF.ATR", text);
    EXPECT_FALSE(load(d, *sd, "HALF"));
    ASSERT_EQ(creationOrder(sd->fields).size(), 2u);
    EXPECT_EQ(sd->fields.node[std::size_t(fieldNodeNumbered(sd->fields, 2))].name, "SECOND");
    EXPECT_EQ(sd->fields.node[std::size_t(fieldNodeNumbered(sd->fields, 2))].length, 5);

    // Rows without a row chain, a header cut short, binary junk: load errors, never more.
    FieldPlan row30;
    row30.row = 30;
    d.write("ROW.ATR", atrText({ok, row30}));
    EXPECT_FALSE(load(d, *sd, "ROW"));
    EXPECT_EQ(creationOrder(sd->fields).size(), 1u);
    d.write("CUT.ATR", "<<VN01.00>>\r\n1\r\n");
    EXPECT_FALSE(load(d, *sd, "CUT"));
    std::string junk;
    for (int i = 0; i < 5000; ++i) junk.push_back(char((i * 37) % 256));
    d.write("JUNK.ATR", junk);
    EXPECT_FALSE(load(d, *sd, "JUNK"));
    // Any tag is taken by the loader; more sections than declared are all loaded.
    d.write("TAG.ATR", atrText({ok, ok, ok}, 2, {1, 2, 3, 4, 5, 6, 7, 8}, "whatever"));
    EXPECT_TRUE(load(d, *sd, "TAG"));
    EXPECT_EQ(creationOrder(sd->fields).size(), 3u);
}

TEST(ListFiles, ConversionAndLookup) {
    ScratchDir d;
    d.write("S1.lst", "VNTRC.LST\r\nCOLOURSXYZ\r\n,red,green\r\nEMPTY\r\n\r\nSIZES\r\n/S/M/L");
    EXPECT_TRUE(convertListFile(d.dir(), d.dir(), "S1"));
    std::string lst = d.read("VNTRC.LST");
    ASSERT_EQ(lst.size(), 3u * 268);
    std::string first(268, '\0');
    first.replace(0, 9, "\x08" "COLOURSX");
    first.replace(9, 10, "\x09" "red,green");
    first.replace(266, 2, "\x01,");
    EXPECT_EQ(lst.substr(0, 268), first);

    ListRecord r;
    ASSERT_TRUE(findListRecord(d.dir(), "SIZES", r));
    EXPECT_EQ(r.items, "S/M/L");
    EXPECT_EQ(r.separator, '/');
    ASSERT_TRUE(findListRecord(d.dir(), "COLOURSXYZ", r));  // its first 8 characters
    EXPECT_EQ(r.items, "red,green");
    ASSERT_TRUE(findListRecord(d.dir(), "EMPTY", r));
    EXPECT_EQ(r.items, "");
    EXPECT_FALSE(findListRecord(d.dir(), "NONE", r));

    // A list file whose first line differs leaves VNTRC.LST as it was.
    d.write("S2.lst", "vntrc.lst\r\nX\r\n,a\r\n");
    EXPECT_FALSE(convertListFile(d.dir(), d.dir(), "S2"));
    EXPECT_FALSE(convertListFile(d.dir(), d.dir(), "S3"));
    EXPECT_EQ(d.read("VNTRC.LST"), lst);

    // Loading a screen rebuilds it from that screen's list file.
    d.write("S4.ATR", atrText({}));
    d.write("S4.lst", "VNTRC.LST\r\nONE\r\n;x;y\r\n");
    auto sd = std::make_unique<ScreenData>();
    ASSERT_TRUE(loadScreen(*sd, d.dir(), d.dir(), "S4"));
    EXPECT_EQ(d.read("VNTRC.LST").size(), 268u);

    // A damaged VNTRC.LST: lengths beyond their fields, a record cut short.
    std::string bad(268 + 100, '\xff');
    bad[0] = 3, bad[1] = 'B', bad[2] = 'A', bad[3] = 'D';
    d.write("VNTRC.LST", bad);
    ASSERT_TRUE(findListRecord(d.dir(), "BAD", r));
    EXPECT_EQ(r.items.size(), 255u);
}

}  // namespace
}  // namespace vantor
