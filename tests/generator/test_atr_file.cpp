// The attribute file reader: text lines, number lines, the field-name rule, and the messages the
// screen preparation writes for broken files.
#include "generator/screendata/attribute_file.h"
#include "generator/screendata/compiled_screen.h"
#include "generator/screendata/screen_tables.h"
#include "test_screen_fixture.h"

namespace vantor {
namespace {

using testing::atrText;
using testing::FieldSpec;
using testing::ScratchDir;

std::vector<std::string> allLines(std::string_view text, std::size_t max = 255) {
    TextLines t;
    textLinesOf(t, text);
    std::vector<std::string> out;
    std::string line;
    while (readTextLine(t, line, max)) out.push_back(line);
    return out;
}

TEST(AtrTextLines, OnlyCrLfEndsALineAndCtrlZEndsTheText) {
    using V = std::vector<std::string>;
    EXPECT_EQ(allLines("a\r\nb\r\n"), (V{"a", "b"}));
    EXPECT_EQ(allLines("a\r\nlast"), (V{"a", "last"}));          // no final CR LF
    EXPECT_EQ(allLines("a\nb\rc\r\n"), (V{"a\nb\rc"}));          // lone LF and CR stay in the line
    EXPECT_EQ(allLines("a\r\n\r\nb\x1a" "c\r\n"), (V{"a", "", "b"}));
    EXPECT_EQ(allLines("\x1a" "a\r\n"), V{});
    EXPECT_EQ(allLines("x\r"), V{"x\r"});
    EXPECT_EQ(allLines("x\r\x1a\n"), V{"x\r"});
    EXPECT_EQ(allLines("abcdef\r\nxy\r\n", 3), (V{"abc", "xy"}));  // the rest of a long line is skipped
}

TEST(AtrTextLines, LinesRunAcrossTheReadBuffer) {
    ScratchDir d;
    // CR at the end of one buffer load, LF at the start of the next.
    std::string first(4095, 'x');
    d.write("T.TXT", first + "\r\nnext\r\n" + std::string(5000, 'y') + "\r\nend");
    TextLines t;
    ASSERT_EQ(openTextLines(t, d.dir() + "T.TXT"), 0);
    std::string line;
    ASSERT_TRUE(readTextLine(t, line, 10000));
    EXPECT_EQ(line, first);
    ASSERT_TRUE(readTextLine(t, line, 10000));
    EXPECT_EQ(line, "next");
    ASSERT_TRUE(readTextLine(t, line, 255));
    EXPECT_EQ(line, std::string(255, 'y'));
    ASSERT_TRUE(readTextLine(t, line, 255));
    EXPECT_EQ(line, "end");
    EXPECT_FALSE(readTextLine(t, line, 255));
    EXPECT_EQ(t.error, 0);
    closeTextLines(t);
}

TEST(AtrNumbers, ByteLines) {
    struct Case {
        const char* line;
        bool ok;
        int value;
    } cases[] = {{"0", true, 0},     {" 5 ", true, 5}, {"\t12\t", true, 12}, {"255", true, 255},
                 {"256", false, 0},  {"", false, 0},   {"  ", false, 0},     {"12a", false, 0},
                 {"abc", false, 0},  {"-1", false, 0}, {"1 2", false, 0},    {"99999999999999", false, 0}};
    for (const Case& c : cases) {
        std::uint8_t v = 77;
        EXPECT_EQ(parseByteLine(c.line, v), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.line;
        }
    }
}

TEST(AtrFieldNames, TheNameRule) {
    struct Case {
        const char* in;
        int screen, field;
        const char* kept;
        std::size_t base;
        bool valid;
    } cases[] = {
        {"NAME", 1, 1, "NAME", 4, true},
        {"  NAME", 1, 1, "NAME", 4, true},
        {"1ABC", 1, 1, "1ABC", 4, false},
        {"ABC(3)", 1, 1, "ABC(3)", 3, true},
        {"ABC(", 1, 1, "ABC(", 3, false},
        {"ABC()", 1, 1, "ABC()", 3, false},
        {"ABC(3", 1, 1, "ABC(3", 3, false},
        {"A[1>", 1, 1, "A[1>", 1, true},
        {"A<x,y]", 1, 1, "A<x,y]", 1, true},
        {"", 3, 7, "S3F7", 4, true},
        {"   ", 2, 5, "S2F5", 4, true},
        {"AB C", 1, 1, "AB C", 4, false},
        {"(X)", 1, 1, "(X)", 3, false},
        {"!$&*.?@_z9", 1, 1, "!$&*.?@_z9", 10, true},
        {"A-B", 1, 1, "A-B", 3, false},
    };
    for (const Case& c : cases) {
        std::string name = c.in;
        FieldNameCheck r = checkFieldName(name, c.screen, c.field);
        EXPECT_EQ(name, c.kept) << c.in;
        EXPECT_EQ(r.baseLength, c.base) << c.in;
        EXPECT_EQ(r.valid, c.valid) << c.in;
    }
}

TEST(AtrFieldSections, BothFormsOfTheBounds) {
    FieldSpec f;
    f.kind = 2;
    f.low = std::string(30, 'L');
    f.high = "  9";
    f.formula = "X+1";
    for (AtrForm form : {AtrForm::Preparation, AtrForm::Loader}) {
        std::string text = testing::fieldSection(f);
        TextLines t;
        textLinesOf(t, std::string_view(text).substr(11));  // after "<<FIELD>>"
        AttributeField got;
        int lines = 0;
        ASSERT_EQ(readAttributeField(t, form, got, lines), AtrReadStatus::Ok);
        EXPECT_EQ(lines, 21);
        EXPECT_EQ(got.lowBound, std::string(form == AtrForm::Preparation ? 15 : 25, 'L'));
        EXPECT_EQ(got.highBound, "  9");
        EXPECT_EQ(got.formula, "X+1");
    }
}

// The message file after preparing one screen from the given attribute text.
std::string prepareOne(const std::string& atr, int& status) {
    ScratchDir d;
    d.write("SCR1.ATR", atr);
    d.screenList({"SCR1"});
    status = prepareScreens(d.dir());
    return d.read("qde$$$$$.tmp");
}

TEST(AtrPreparationMessages, FatalErrorsOfAScreen) {
    FieldSpec ok;
    std::string good = atrText({ok});
    std::string lettersInCount = good;
    lettersInCount.replace(lettersInCount.find("\r\n1\r\n<<FIELD>>"), 5, "\r\nX1\r\n");
    std::string lettersInField = atrText({ok});
    lettersInField.replace(lettersInField.find("<<FIELD>>\r\n1\r\n"), 14, "<<FIELD>>\r\none\r\n");
    struct Case {
        std::string atr;
        const char* reason;
    } cases[] = {
        {atrText({ok}, -1, {1, 2, 3, 4, 5, 6, 7, 8}, "<<VN01.00>>  "), "  Not a valid SCR1.ATR file."},
        {atrText({ok}, -1, {1, 2, 3, 4, 5, 6, 7, 8}, "<<vn01.00>>"), "  Not a valid SCR1.ATR file."},
        {"", "  Not a valid SCR1.ATR file."},
        {lettersInCount, "  A file error has occured while processing"},
        {lettersInField, "  A file error has occured while processing"},
        {"<<QDV2.00>>\r\n1\r\n2\r\n", "  A file error has occured while processing"},  // cut short
    };
    for (const Case& c : cases) {
        int status = -1;
        std::string msg = prepareOne(c.atr, status);
        EXPECT_EQ(status, 2);
        EXPECT_EQ(msg, std::string("< Fatal error > in screen SCR1\r\n") + c.reason + "\r\n\x1a") << c.reason;
    }
}

TEST(AtrPreparationMessages, InvalidNamesWarnAndValidOnesDoNot) {
    FieldSpec a, b, c, d, e;
    a.name = "1ABC";
    b.name = "ABC(3)";
    c.name = "";
    d.name = "1 2";
    d.type = "X";  // not a variable type: not checked
    e.name = " ABC(";
    int status = -1;
    std::string msg = prepareOne(atrText({a, b, c, d, e}), status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(msg,
              "< Warning > in screen SCR1\r\n  Invalid variable name 1ABC\r\n\r\n"
              "< Warning > in screen SCR1\r\n  Invalid variable name ABC(\r\n\r\n\x1a");
}

TEST(AtrPreparationMessages, EndsOfTheText) {
    FieldSpec f;
    int status = -1;
    // No "<<END>>" after the last section, and a file that ends right after its field count.
    EXPECT_EQ(prepareOne(atrText({f, f}, -1, {1, 2, 3, 4, 5, 6, 7, 8}, "<<VN01.00>>", false), status), "\x1a");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(prepareOne("<<VN01.00>>\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n0", status), "\x1a");
    EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace vantor

namespace vantor {
namespace {

// Every cut of a good file: the preparation ends with a status and a closed message file, the
// loader with or without its warning; neither reads past what the file holds.
TEST(AtrBrokenFiles, EveryTruncationEndsCleanly) {
    FieldSpec a, b;
    a.name = "A(1)";
    a.kind = 2;
    b.kind = 3;
    b.listOrFile = "L";
    std::string full = atrText({a, b});
    ScratchDir d;
    d.screenList({"CUT"});
    auto sd = std::make_unique<ScreenData>();
    for (std::size_t n = 0; n <= full.size(); ++n) {
        d.write("CUT.ATR", full.substr(0, n));
        int status = prepareScreens(d.dir());
        EXPECT_TRUE(status == 0 || status == 2) << n;
        std::string msg = d.read("qde$$$$$.tmp");
        ASSERT_FALSE(msg.empty());
        EXPECT_EQ(msg.back(), '\x1a');
        freeScreenTables(sd->fields);
        loadScreen(*sd, d.dir(), d.dir(), "CUT");
        d.screenList({"CUT"});
    }
}

}  // namespace
}  // namespace vantor
