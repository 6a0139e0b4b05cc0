// The attribute file reader: text lines, number lines, the field-name rule, and the messages the
// screen preparation writes for broken files.
#include "generator/screendata/attribute_file.h"
#include "generator/screendata/compiled_screen.h"
#include "generator/screendata/screen_tables.h"
#include "test_screen_fixture.h"

namespace vantor {
namespace {

using testing::atrText;
using testing::FieldPlan;
using testing::ScratchDir;

// Collects lines until readTextLine returns false. An empty line still returns true with "" and so
// takes a place in the result; only the end of the text stops the loop.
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
    // The literal is split because a hex escape takes in every hex digit after it: "\x1ac" would
    // be one escape. The empty second line counts as a line, and so does "b", although Ctrl-Z and
    // not CR LF ends it.
    EXPECT_EQ(allLines("a\r\n\r\nb\x1a" "c\r\n"), (V{"a", "", "b"}));
    // Ctrl-Z in the first place gives no line at all, not one empty line.
    EXPECT_EQ(allLines("\x1a" "a\r\n"), V{});
    EXPECT_EQ(allLines("x\r"), V{"x\r"});
    // A CR ends a line only together with the LF right after it. Here Ctrl-Z stands between them,
    // so the CR stays in the line and the LF lies past the end of the text.
    EXPECT_EQ(allLines("x\r\x1a\n"), V{"x\r"});
    EXPECT_EQ(allLines("abcdef\r\nxy\r\n", 3), (V{"abc", "xy"}));  // the rest of a long line is skipped
}

TEST(AtrTextLines, LinesRunAcrossTheReadBuffer) {
    ScratchDir d;
    // CR at the end of one buffer load, LF at the start of the next.
    std::string first(4095, 'x');
    // With 4096 bytes to a load, 4095 x's and the CR fill the first one exactly. The 5000 y's are
    // longer than a whole load, so skipping the rest of a cut line has to carry on over a refill
    // as well.
    d.write("T.TXT", first + "\r\nnext\r\n" + std::string(5000, 'y') + "\r\nend");
    TextLines t;
    ASSERT_EQ(openTextLines(t, d.dir() + "T.TXT"), 0);
    std::string line;
    // The limit lies well above 4095, so nothing is cut here and the comparison would show a CR
    // left in the line or a byte lost at the refill.
    ASSERT_TRUE(readTextLine(t, line, 10000));
    EXPECT_EQ(line, first);
    ASSERT_TRUE(readTextLine(t, line, 10000));
    EXPECT_EQ(line, "next");
    ASSERT_TRUE(readTextLine(t, line, 255));
    EXPECT_EQ(line, std::string(255, 'y'));
    ASSERT_TRUE(readTextLine(t, line, 255));
    EXPECT_EQ(line, "end");
    EXPECT_FALSE(readTextLine(t, line, 255));
    // Reaching the end makes readTextLine return false but is not an error, so the error field
    // must still be 0.
    EXPECT_EQ(t.error, 0);
    closeTextLines(t);
}

TEST(AtrNumbers, ByteLines) {
    // Accepted are 0 to 255 with blanks or tabs around the digits, but not between them. The last
    // value does not fit a 32-bit int either, so it must be refused and not wrap round to a small
    // number.
    struct Case {
        const char* line;
        bool ok;
        int value;
    } cases[] = {{"0", true, 0},     {" 5 ", true, 5}, {"\t12\t", true, 12}, {"255", true, 255},
                 {"256", false, 0},  {"", false, 0},   {"  ", false, 0},     {"12a", false, 0},
                 {"abc", false, 0},  {"-1", false, 0}, {"1 2", false, 0},    {"99999999999999", false, 0}};
    for (const Case& c : cases) {
        // No case expects 77, so a call that returns true without storing a value is caught. After
        // a refusal v is not looked at.
        std::uint8_t v = 77;
        EXPECT_EQ(parseByteLine(c.line, v), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.line;
        }
    }
}

TEST(AtrFieldNames, TheNameRule) {
    // base is the length of the name in front of its subscript, counted after leading blanks are
    // gone: "ABC(3)" gives 3. The opening and closing bracket need not match, as "A[1>" shows. A
    // bracket in the first place starts no subscript, so "(X)" keeps its full length 3 and is
    // invalid. An empty or blank name is replaced by one made from the screen and field numbers,
    // so screen 3, field 7 gives "S3F7".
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
        // checkFieldName changes its argument in place, stripping blanks or filling in a name, so
        // each case needs a string of its own that can be compared with kept afterwards.
        std::string name = c.in;
        FieldNameCheck r = checkFieldName(name, c.screen, c.field);
        EXPECT_EQ(name, c.kept) << c.in;
        EXPECT_EQ(r.baseLength, c.base) << c.in;
        EXPECT_EQ(r.valid, c.valid) << c.in;
    }
}

TEST(AtrFieldSections, BothFormsOfTheBounds) {
    FieldPlan f;
    f.kind = 2;
    // Thirty characters are more than either form keeps, so both limits show: 15 in the
    // preparation form and 25 in the loader form.
    f.low = std::string(30, 'L');
    f.high = "  9";
    f.formula = "X+1";
    for (AtrForm form : {AtrForm::Preparation, AtrForm::Loader}) {
        std::string text = testing::fieldSection(f);
        TextLines t;
        // The marker has 9 characters and its CR LF 2, so 11 skips to the row line.
        // readAttributeField expects to start there, with the marker already consumed.
        textLinesOf(t, std::string_view(text).substr(11));  // after "<<FIELD>>"
        AttributeField got;
        int lines = 0;
        ASSERT_EQ(readAttributeField(t, form, got, lines), AtrReadStatus::Ok);
        // Fifteen lines run from the row to the kind, two bounds follow for kind 2, and the
        // formula and three user lines close the section: 15 + 2 + 4 = 21.
        EXPECT_EQ(lines, 21);
        EXPECT_EQ(got.lowBound, std::string(form == AtrForm::Preparation ? 15 : 25, 'L'));
        EXPECT_EQ(got.highBound, "  9");
        EXPECT_EQ(got.formula, "X+1");
    }
}

// A file larger than the read buffer, shifted byte by byte so that the buffer ends at every place
// of a section (inside a number, a text, a CR LF): every section reads as written, number lines
// with blanks and leading zeros included.
TEST(AtrFieldSections, ReadTheSameWhereverTheBufferEnds) {
    constexpr int kFields = 160;
    // Field numbers divisible by 5 get a blank on each side, other multiples of 7 two leading
    // zeros. Row 8 of field 7 becomes "008"; field 35 gets blanks because the test for 5 comes
    // first.
    auto number = [](int i, int v) {
        std::string n = std::to_string(v);
        return i % 5 == 0 ? " " + n + " " : i % 7 == 0 ? "00" + n : n;
    };
    ScratchDir d;
    for (int shift = 0; shift <= 150; ++shift) {
        std::vector<FieldPlan> plans;
        std::string text = testing::crlf({"<<VN01.00>>", "1", "2", "3", "4", "5", "6", "7", "8", std::to_string(kFields)});
        for (int i = 0; i < kFields; ++i) {
            FieldPlan f;
            f.row = i % 24 + 1;
            f.col = i * 7 % 80 + 1;
            f.len = i % 200;
            f.name = "N" + std::to_string(i) + std::string(std::size_t(i % 20), 'n');
            // Only field 0 depends on shift, and everything behind it moves along. The picture
            // takes up to 80 characters and the initial value the rest: shift 100 gives 80 p's and
            // 20 i's. Neither text may be cut, since both are compared in full below.
            f.picture = std::string(std::size_t(i == 0 ? std::min(shift, 80) : i * 13 % 81), 'p');
            f.initial = i == 0 ? std::string(std::size_t(shift - std::min(shift, 80)), 'i') : i % 3 ? "" : "init";
            f.kind = i % 4 + 1;
            f.low = " " + std::to_string(i);
            f.high = std::string(std::size_t(i % 30), 'h');
            f.listOrFile = "LST" + std::to_string(i);
            f.u3 = i % 2 ? "" : "three";
            plans.push_back(f);
            std::vector<std::string> l = {"<<FIELD>>", number(i, f.row), number(i, f.col), number(i, f.len),
                                          f.name, f.disp, f.type, number(i, f.dec), f.picture, f.initial,
                                          number(i, f.colours), f.req, f.help, f.dbf, f.pfunc, number(i, f.kind)};
            // The kind decides how many lines follow it, so a kind read wrongly would put every
            // later text of the section in the wrong place.
            if (f.kind == 2) l.insert(l.end(), {f.low, f.high});
            if (f.kind == 3 || f.kind == 4) l.push_back(f.listOrFile);
            l.insert(l.end(), {f.formula, f.u1, f.u2, f.u3});
            text += testing::crlf(l);
        }
        // A text that fitted into one load would never be refilled, and the test would pass
        // without trying what it is for.
        ASSERT_GT(text.size(), sizeof(TextLines::buf));
        d.write("A.ATR", text + "<<END>>\r\n");
        TextLines t;
        ASSERT_EQ(openTextLines(t, d.dir() + "A.ATR"), 0);
        ParsedAttributeFile p;
        parseAttributeFile(t, p);
        closeTextLines(t);
        ASSERT_EQ(p.headerStatus, AtrReadStatus::Ok) << shift;
        // The run's reader asks for what the file holds in other steps: the same reading.
        AttributeCache cache;
        int openError = -1;
        // The cache is new for each shift while the file name stays the same, so the answer cannot
        // be a reading of an earlier shift's text.
        const ParsedAttributeFile* again = readAttributeFile(cache, d.dir() + "A.ATR", openError);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->texts, p.texts) << shift;
        ASSERT_EQ(again->sections.size(), p.sections.size()) << shift;
        for (std::size_t i = 0; i < p.sections.size(); ++i) {
            const AttributeSection &a = again->sections[i], &b = p.sections[i];
            EXPECT_EQ(std::vector<int>({a.row, a.column, a.length, a.validation, a.linesRead, int(a.status), int(a.after)}),
                      std::vector<int>({b.row, b.column, b.length, b.validation, b.linesRead, int(b.status), int(b.after)}))
                << shift << " " << i;
        }
        EXPECT_EQ(p.header.values[8], 8);
        // Has to be an assertion: the loop below indexes sections up to kFields.
        ASSERT_EQ(p.sections.size(), std::size_t(kFields)) << shift;
        for (int i = 0; i < kFields; ++i) {
            const AttributeSection& got = p.sections[std::size_t(i)];
            const FieldPlan& f = plans[std::size_t(i)];
            const SectionTexts texts = sectionTexts(p, got);
            SCOPED_TRACE("shift " + std::to_string(shift) + ", field " + std::to_string(i));
            ASSERT_EQ(got.status, AtrReadStatus::Ok);
            EXPECT_EQ(got.linesRead, f.kind == 2 ? 21 : f.kind == 1 ? 19 : 20);
            EXPECT_EQ(got.after, i + 1 < kFields ? AtrMarker::Field : AtrMarker::End);
            EXPECT_EQ(std::vector<int>({got.row, got.column, got.length, got.validation, got.colours}),
                      std::vector<int>({f.row, f.col, f.len, f.kind, f.colours}));
            // Names are kept to 16 characters. Field 19 is written as "N19" and nineteen n's, 22
            // in all, and loses the last 6.
            EXPECT_EQ(texts[AtrText::Name], f.name.substr(0, 16));
            EXPECT_EQ(texts[AtrText::Picture], f.picture);
            EXPECT_EQ(texts[AtrText::Initial], f.initial);
            // Every plan carries bounds and a list name, but only the matching kind writes them to
            // the file; for the other kinds the text must come back empty.
            EXPECT_EQ(texts[AtrText::LowBound], f.kind == 2 ? f.low : "");
            EXPECT_EQ(texts[AtrText::HighBound], f.kind == 2 ? f.high.substr(0, 25) : "");
            EXPECT_EQ(texts[AtrText::ListOrFile], f.kind >= 3 ? f.listOrFile : "");
            EXPECT_EQ(texts[AtrText::User3], f.u3);
        }
    }
}

// The kept reading of a section against the line-by-line reader of the loader form, for
// sections of every shape: texts past their lengths, empty marks, numbers in other forms or out
// of range, a CR inside a line, a section cut short by the end of the text.
TEST(AtrFieldSections, TheKeptReadingMatchesTheLineReader) {
    const std::string l100(100, 'x');
    // The cut-short case must stay last, because the loop finds it by its position. In the case
    // before it the text stops after the low bound, so the next <<FIELD>> line stands where the
    // high bound is due.
    const std::vector<std::vector<std::string>> cases = {
        {"3", "7", "10", "NAME", "N", "S", "0", "XXXX", "", "7", "Y", "", "", "", "1", "", "", "", ""},
        {"24", "80", "255", l100, "", "", "2", l100, l100, "255", "", l100, l100, l100, "2", l100, l100, l100, l100, l100, l100},
        {"1", "1", "5", "F", "Yes", "Date", "0", "pic", "ini", "31", "Req", "h", "d", "pf", "3", "LIST", "f", "1", "2", "3"},
        {"1", "1", "5", "F", "N", "S", "0", "", "", "7", "N", "", "", "", "4", l100, "", "", "", ""},
        {" 2", "007", "0005", "F", "N", "S", "0", "", "", "7", "N", "", "", "", "1", "", "", "", ""},
        {"1", "1", "256", "F", "N", "S", "0", "", "", "7", "N", "", "", "", "1", "", "", "", ""},
        {"1", "1", "5", "F", "N", "S", "x", "", "", "7", "N", "", "", "", "1", "", "", "", ""},
        {"1", "1", "", "F", "N", "S", "0", "", "", "7", "N", "", "", "", "1", "", "", "", ""},
        {"1", "1", "5", "A\rB", "N", "S", "0", "p\rq", "", "7", "N", "", "", "", "1", "", "", "", ""},
        {"1", "1", "5", "F", "N", "S", "0", "", "", "7", "N", "", "", "", "2", "lo"},
        {"1", "1", "5", "F", "N", "S", "0"},
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE("case " + std::to_string(c));
        std::string lines = testing::crlf(cases[c]);
        // Cut short: the last line has no CR LF.
        if (c + 1 == cases.size()) lines.resize(lines.size() - 2);
        const std::string head = testing::crlf({"<<VN01.00>>", "1", "2", "3", "4", "5", "6", "7", "8", "2", "<<FIELD>>"});
        const std::string text = head + lines + (c + 1 == cases.size() ? "" : "<<FIELD>>\r\n");
        TextLines t;
        textLinesOf(t, text);
        ParsedAttributeFile p;
        parseAttributeFile(t, p);
        ASSERT_GE(p.sections.size(), 1u);
        const AttributeSection& got = p.sections[0];
        const SectionTexts texts = sectionTexts(p, got);

        TextLines lt;
        // head ends with the <<FIELD>> line, so the line reader starts on the section's first
        // line, as it has to.
        textLinesOf(lt, std::string_view(text).substr(head.size()));
        AttributeField want;
        int linesRead = 0;
        const AtrReadStatus status = readAttributeField(lt, AtrForm::Loader, want, linesRead);
        EXPECT_EQ(got.status, status);
        EXPECT_EQ(got.linesRead, linesRead);
        EXPECT_EQ(std::vector<int>({got.row, got.column, got.length, got.decimals, got.colours, got.validation}),
                  std::vector<int>({want.row, want.column, want.length, want.decimals, want.colours, want.validation}));
        EXPECT_EQ(std::string({got.displayOnly, got.type, got.required}),
                  std::string({want.displayOnly, want.type, want.required}));
        using enum AtrText;
        const std::vector<std::pair<AtrText, const std::string*>> pairs = {
            {Name, &want.name}, {Picture, &want.picture}, {Initial, &want.initial}, {AssocHelp, &want.assocHelp},
            {DbfName, &want.dbfName}, {PictureFunction, &want.pictureFunction}, {LowBound, &want.lowBound},
            {HighBound, &want.highBound}, {ListOrFile, &want.listOrFile}, {Formula, &want.formula},
            {User1, &want.user1}, {User2, &want.user2}, {User3, &want.user3}};
        for (const auto& [which, value] : pairs) EXPECT_EQ(texts[which], *value) << int(which);
        // Only after a complete section does lt stand behind its last line. The search then starts
        // from there and must meet the same marker that the kept reading stored in after.
        if (status == AtrReadStatus::Ok) {
            EXPECT_EQ(got.after, skipToFieldSection(lt, AtrForm::Loader));
        }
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
    FieldPlan ok;
    std::string good = atrText({ok});
    std::string lettersInCount = good;
    // The marker in the search text makes sure that the count line is found and not the header
    // value 1. The 5 replaced characters are CR LF, the digit and CR LF. If the text were not
    // found, replace would throw, so a changed default in FieldPlan cannot go unnoticed.
    lettersInCount.replace(lettersInCount.find("\r\n1\r\n<<FIELD>>"), 5, "\r\nX1\r\n");
    std::string lettersInField = atrText({ok});
    lettersInField.replace(lettersInField.find("<<FIELD>>\r\n1\r\n"), 14, "<<FIELD>>\r\none\r\n");
    // The tag must match exactly, including case and trailing blanks. "<<QDV2.00>>" is a known tag
    // too: its file fails only later, for want of header lines, and so gets the other message.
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
    FieldPlan a, b, c, d, e;
    a.name = "1ABC";
    b.name = "ABC(3)";
    c.name = "";
    d.name = "1 2";
    d.type = "X";  // not a variable type: not checked
    e.name = " ABC(";
    int status = -1;
    std::string msg = prepareOne(atrText({a, b, c, d, e}), status);
    EXPECT_EQ(status, 1);
    // Warnings come in field order, each followed by an empty line, and show the name after its
    // leading blank was removed. The nameless third field brings none, since it gets a generated
    // name.
    EXPECT_EQ(msg,
              "< Warning > in screen SCR1\r\n  Invalid variable name 1ABC\r\n\r\n"
              "< Warning > in screen SCR1\r\n  Invalid variable name ABC(\r\n\r\n\x1a");
}

TEST(AtrPreparationMessages, EndsOfTheText) {
    FieldPlan f;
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
    FieldPlan a, b;
    a.name = "A(1)";
    // Kind 2 adds two bound lines and kind 3 a list line, so the cuts also fall inside the
    // optional parts of a section.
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
        // Status 1 cannot occur: both full names are valid, and a cut inside a name also leaves
        // its section incomplete, which is fatal.
        EXPECT_TRUE(status == 0 || status == 2) << n;
        std::string msg = d.read("qde$$$$$.tmp");
        ASSERT_FALSE(msg.empty());
        EXPECT_EQ(msg.back(), '\x1a');
        // One ScreenData serves all rounds, so the tables of the previous load are released before
        // loadScreen fills them again.
        freeScreenTables(sd->fields);
        loadScreen(*sd, d.dir(), d.dir(), "CUT");
        d.screenList({"CUT"});
    }
}

}  // namespace
}  // namespace vantor
