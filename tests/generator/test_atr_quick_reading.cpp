// The quick reading of attribute files and the screen preparation built on it, held against the
// line-by-line reading over randomised files, well-formed and broken: the kept readings must be
// equal, and the compiled screen file and the message file must be what a plain model of the
// preparation (the preparation-form line readers, the chain built by insertion) writes.
#include <algorithm>
#include <optional>
#include <random>
#include <set>

#include "generator/screendata/attribute_file.h"
#include "generator/screendata/compiled_screen.h"
#include "platform/text.h"
#include "test_screen_fixture.h"

namespace vantor {
namespace {

using testing::ScratchDir;

// Wraps a generator with a fixed seed, so that a failing round comes up again on the next run. All
// the builders below draw from the same object; adding or removing one draw changes everything
// generated after it.
struct Rng {
    std::mt19937 gen;
    explicit Rng(unsigned seed) : gen(seed) {}
    // Gives 0 to n - 1, so below(24) + 1 is a row from 1 to 24. n must be at least 1, since 0
    // would be a division by zero; callers that index up to a size therefore pass size + 1.
    int below(int n) { return int(gen() % unsigned(n)); }
    bool chance(int percent) { return below(100) < percent; }
    // Returns a reference into v, so the vector must outlive its use; the callers keep their lists
    // static. An empty vector would end up in below(0).
    template <class T>
    const T& pick(const std::vector<T>& v) { return v[std::size_t(below(int(v.size())))]; }
};

// A text line: mostly empty or short, now and then long, holding blanks, a lone CR or LF, a
// Ctrl-Z (which ends the text) or bytes of the upper half.
std::string someText(Rng& r, bool broken) {
    if (r.chance(45)) return "";
    static const std::string chars = "ABCXYZabcxyz0189 _!$&*.?@()<>[]\t\xe9\x81";
    std::size_t n = std::size_t(r.chance(10) ? r.below(120) : r.below(12) + 1);
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += chars[std::size_t(r.below(int(chars.size())))];
    // The position may be the end of the string. A CR placed there is followed by the line's own
    // CR LF, and only the last two of these three bytes end the line.
    if (broken && r.chance(4)) s.insert(std::size_t(r.below(int(s.size()) + 1)), 1, r.chance(50) ? '\r' : '\n');
    // Whatever the file holds after this byte is lost to the readers, so a single such line cuts
    // the whole file short.
    if (broken && r.chance(1)) s += '\x1a';
    return s;
}

// A number line: usually one to three digits, else blanks, leading zeros, a value out of range,
// letters or nothing.
std::string someNumber(Rng& r, int value, bool broken) {
    const std::string v = std::to_string(value);
    if (!broken || r.chance(85)) return v;
    // Only about 15 in 100 numbers of a broken file get here. The first three forms still read as
    // v; 256 to 1255 is out of range for a byte, and the last two are no numbers, so these make
    // the reading fail.
    switch (r.below(6)) {
        case 0: return " " + v;
        case 1: return v + "  ";
        case 2: return "00" + v;
        case 3: return std::to_string(256 + r.below(1000));
        case 4: return "x" + v;
        default: return "";
    }
}

// Names that repeat across fields and screens, in both cases, with subscripts, blanks and
// invalid ones among them.
std::string someName(Rng& r) {
    // The first two long names have 17 and 18 characters and become equal when cut to 16; the
    // third has exactly 16 and differs from them in the last one. The strings with a NUL are built
    // with a length, because a plain literal would stop at the NUL.
    static const std::vector<std::string> names = {
        "NAME", "name", "Name", "CITY", "A(1)", "A(2)", "A[3>", "B(", "B()", "1ABC", "", "  LEAD", "X.Y",
        "LONGNAMEOFSIXTEEN", "LONGNAMEOFSIXTEEN2", "LONGNAMEOFSIXTEA", "CUSTOMERNAME", "CUSTOMERCODE", "ZIP",
        "a$b", "Q?", "TAB\tIN", "N\xe9", std::string("AB\0", 3), "AB", std::string("AB\0C", 4)};
    if (r.chance(20)) return "F" + std::to_string(r.below(40));
    return r.pick(names);
}

std::vector<std::string> someSection(Rng& r, bool broken) {
    static const std::vector<std::string> types = {"S", "S", "I", "G", "L", "B", "R", "D", "M", "X", "", "Sx"};
    // "CUST", "cust" and " CUST" must end up with one number, as blanks are trimmed and case is
    // ignored. "  " is not empty when read but is after trimming, so it sets the screen's flag and
    // gets no number.
    static const std::vector<std::string> dbfs = {"", "", "", "CUST", "cust", " CUST", "ORD", "  ", "inv"};
    // Kinds 0 and 5 lie outside the kinds with extra lines and are followed by none, like kind 1.
    // When someNumber spoils the kind line, the extra lines still follow the kind chosen here.
    const int kind = r.chance(70) ? 1 : r.below(6);
    std::vector<std::string> l = {someNumber(r, r.below(24) + 1, broken), someNumber(r, r.below(80) + 1, broken),
                                  someNumber(r, r.below(256), broken), someName(r),
                                  r.chance(20) ? "Y" : r.chance(50) ? "N" : someText(r, broken), r.pick(types),
                                  someNumber(r, r.below(10), broken), someText(r, broken), someText(r, broken),
                                  someNumber(r, r.below(256), broken), r.chance(20) ? "Y" : "N", someText(r, broken),
                                  r.pick(dbfs), someText(r, broken), someNumber(r, kind, broken)};
    if (kind == 2) l.insert(l.end(), {someText(r, broken), someText(r, broken)});
    if (kind == 3 || kind == 4) l.push_back(someText(r, broken));
    for (int k = 0; k < 4; ++k) l.push_back(someText(r, broken));
    return l;
}

// A whole file: a header, sections with other lines between some of them, an end marker or
// none; a broken one may also be cut anywhere or lose its last CR LF.
std::string someFile(Rng& r, bool broken, int sections) {
    // The || binds tighter than the ?:, so a well-formed file always gets the first tag and a
    // broken one in nine of ten cases. Of the two others, the first is also accepted and the one
    // with the trailing blank is not.
    std::vector<std::string> lines = {r.chance(90) || !broken ? "<<VN01.00>>" : r.chance(50) ? "<<QDV2.00>>" : "<<VN01.00>> "};
    for (int i = 1; i <= 8; ++i) lines.push_back(someNumber(r, r.below(16), broken));
    // In three of ten files the count is drawn from 0 to sections + 2, so it may leave sections
    // over or promise fields that never come. This happens in well-formed files too.
    const int declared = r.chance(70) ? sections : r.below(sections + 3);
    lines.push_back(someNumber(r, std::min(declared, 255), broken));
    if (r.chance(10)) lines.push_back("between the header and the fields");
    for (int s = 0; s < sections; ++s) {
        lines.push_back("<<FIELD>>");
        for (std::string& l : someSection(r, broken)) lines.push_back(std::move(l));
        if (r.chance(5)) lines.push_back(r.chance(50) ? "<<FIELD>> " : std::string(300, '-'));
    }
    if (r.chance(80)) lines.push_back("<<END>>");
    std::string text = testing::crlf(lines);
    // The cut may fall anywhere, from an empty file to the whole text. Only files spared this draw
    // can lose just their last CR LF.
    if (broken && r.chance(30)) text.resize(std::size_t(r.below(int(text.size()) + 1)));
    else if (broken && r.chance(20)) text.resize(text.size() - 2);
    return text;
}

// Compares the joined texts as well as each section's start and lengths in them, so equal contents
// split at other places would still fail. A failed ASSERT leaves only this function; the calling
// test goes on with its next round.
void expectSameReading(const ParsedAttributeFile& quick, const ParsedAttributeFile& lines) {
    EXPECT_EQ(quick.header.tag, lines.header.tag);
    EXPECT_TRUE(std::equal(std::begin(quick.header.values), std::end(quick.header.values), std::begin(lines.header.values)));
    EXPECT_EQ(std::vector<int>({quick.header.declaredCount, quick.tagError, quick.valuesRead, int(quick.headerStatus), int(quick.first)}),
              std::vector<int>({lines.header.declaredCount, lines.tagError, lines.valuesRead, int(lines.headerStatus), int(lines.first)}));
    EXPECT_EQ(quick.texts, lines.texts);
    ASSERT_EQ(quick.sections.size(), lines.sections.size());
    for (std::size_t i = 0; i < quick.sections.size(); ++i) {
        const AttributeSection &a = quick.sections[i], &b = lines.sections[i];
        SCOPED_TRACE("section " + std::to_string(i));
        EXPECT_EQ(std::vector<int>({int(a.textStart), a.row, a.column, a.length, a.displayOnly, a.type, a.decimals,
                                    a.colours, a.required, a.validation, a.linesRead, int(a.status), int(a.after)}),
                  std::vector<int>({int(b.textStart), b.row, b.column, b.length, b.displayOnly, b.type, b.decimals,
                                    b.colours, b.required, b.validation, b.linesRead, int(b.status), int(b.after)}));
        EXPECT_TRUE(std::equal(std::begin(a.textLength), std::end(a.textLength), std::begin(b.textLength)));
    }
}

// The two readings, from text in memory and from a file read through the buffer (files of many
// sections cross its loads).
TEST(AtrQuickReading, ReadsAsTheLineReaderDoes) {
    Rng r(20261222);
    ScratchDir d;
    for (int round = 0; round < 400; ++round) {
        const bool broken = round % 2 == 1;
        // Rounds 0, 25, 50 and so on alternate between well-formed and broken, so both sorts get
        // large files. A section takes at least 49 bytes, 11 for its marker and 38 for the ends of
        // 19 lines; 150 of them make 7350, more than one 4096-byte load.
        const int sections = round % 25 == 0 ? 150 + r.below(150) : r.below(12);
        const std::string text = someFile(r, broken, sections);
        SCOPED_TRACE("round " + std::to_string(round));
        ParsedAttributeFile quick, lines;
        TextLines t;
        textLinesOf(t, text);
        parseAttributeFile(t, quick);
        // The first parse has used up t, so it is set to the start of the text again.
        textLinesOf(t, text);
        parseAttributeFileByLines(t, lines);
        expectSameReading(quick, lines);

        d.write("R.ATR", text);
        ASSERT_EQ(openTextLines(t, d.dir() + "R.ATR"), 0);
        ParsedAttributeFile fromFile;
        parseAttributeFile(t, fromFile);
        closeTextLines(t);
        expectSameReading(fromFile, lines);
    }
}

// --- the preparation as a plain model: one file at a time through the preparation-form line
// readers, every record chained by walking the chain from its head ---

struct ModelField {
    // A field as the compiled file will hold it, with the key that orders the chain. chained stays
    // false for a declared field without a section; its record is then left as zero bytes.
    FieldRecord rec;
    std::string key;
    bool chained = false;
};

struct Model {
    std::string messages;
    int status = 0;
    std::vector<ScreenRecord> screens;  // 1 to n
    std::vector<ModelField> fields;     // records n + 1 on
    std::vector<std::string> dbfNames;
    // Head and links are record numbers in the compiled file: 0 is the header, 1 to n the screens,
    // n + 1 on the fields. No field can be record 0, so 0 stands for an empty chain and for its
    // end.
    long head = 0;
};

void modelScreen(Model& m, const std::string& text, const std::string& name, int j, bool& warned) {
    ScreenRecord& screen = m.screens[std::size_t(j)];
    auto fatal = [&](const std::string& reason) {
        m.messages += "< Fatal error > in screen " + name + "\r\n" + reason + "\r\n";
        m.status = 2;
    };
    const std::string fileError = "  A file error has occured while processing";
    TextLines t;
    textLinesOf(t, text);
    AttributeHeader h;
    const AtrReadStatus hs = readAttributeHeader(t, AtrForm::Preparation, h);
    // A wrong tag and any other header failure give different messages, so BadTag has to be tested
    // first.
    if (hs == AtrReadStatus::BadTag) return fatal("  Not a valid " + name + ".ATR file.");
    if (hs != AtrReadStatus::Ok) return fatal(fileError);
    screen.fieldCount = h.declaredCount;
    AtrMarker marker = skipToFieldSection(t, AtrForm::Preparation);
    int read = 0;
    const long n = long(m.screens.size()) - 1;
    while (marker == AtrMarker::Field && read < h.declaredCount) {
        AttributeField f;
        int linesRead = 0;
        if (readAttributeField(t, AtrForm::Preparation, f, linesRead) != AtrReadStatus::Ok) return fatal(fileError);
        ++read;
        // Only ever switches a flag on, so a screen's flag means that at least one of its fields
        // has the property. The flag numbers start at 1, hence k - 1.
        auto set = [&](int k, bool on) {
            if (on) screen.flags[k - 1] = 1;
        };
        using namespace sflag;
        const char ty = f.type;
        set(DispOnly, f.displayOnly == 'Y');
        set(Required, f.required == 'Y');
        set(RangeCheck, f.validation == 2);
        set(ListCheck, f.validation == 3);
        set(FileCheck, f.validation == 4);
        set(Validate, f.validation >= 2 && f.validation <= 4);
        set(Formula, !f.formula.empty());
        set(Logical, ty == 'L');
        set(SingleReal, ty == 'R');
        set(DoubleReal, ty == 'B');
        set(Integer, ty == 'I');
        set(LongInteger, ty == 'G');
        set(Date, ty == 'D');
        set(Memo, ty == 'M');
        set(String, ty == 'S');
        set(Number, ty == 'B' || ty == 'G' || ty == 'I' || ty == 'R');
        set(AssocHelp, !f.assocHelp.empty());
        set(User1, !f.user1.empty());
        set(User2, !f.user2.empty());
        set(User3, !f.user3.empty());
        set(Dbf, !f.dbfName.empty());
        set(PictFunc, !f.pictureFunction.empty());
        set(Initial, !f.initial.empty());
        ModelField mf;
        mf.chained = true;
        mf.rec.firstTime = 1;
        mf.rec.typeText = std::string(1, ty);
        mf.rec.name = f.name;
        std::size_t base = f.name.size();
        if (isVariableType(ty)) {
            // read was already raised, so the first field is number 1. The call may strip or
            // replace the name in the record, and the warning and the chain key below then use the
            // changed name.
            const FieldNameCheck c = checkFieldName(mf.rec.name, j, read);
            base = c.baseLength;
            if (!c.valid) {
                m.messages += "< Warning > in screen " + name + "\r\n  Invalid variable name " + mf.rec.name + "\r\n\r\n";
                warned = true;
            }
        }
        mf.rec.baseLength = std::uint8_t(base);
        mf.rec.initial = f.initial;
        std::string dbf = f.dbfName;
        dbf.erase(0, std::min(dbf.size(), dbf.find_first_not_of(" \t")));
        if (!dbf.empty()) {
            dbf = upperCase(dbf);
            // The list belongs to the model and not to the screen, so a name keeps its number in
            // all screens. Numbers are positions counted from 1; 0 means no name, or one that came
            // after 128 others.
            auto at = std::find(m.dbfNames.begin(), m.dbfNames.end(), dbf);
            if (at != m.dbfNames.end()) mf.rec.dbfNumber = std::uint16_t(at - m.dbfNames.begin() + 1);
            else if (m.dbfNames.size() < 128) {
                m.dbfNames.push_back(dbf);
                mf.rec.dbfNumber = std::uint16_t(m.dbfNames.size());
            }
        }
        mf.key = chainKey(mf.rec.dbfNumber, mf.rec.name, base);
        // Into the chain: after every record whose key is not greater.
        const long self = n + 1 + long(m.fields.size());
        auto at = [&](long p) -> ModelField& { return m.fields[std::size_t(p - n - 1)]; };
        long c = 0;
        // The <= passes over equal keys, so fields with the same key stay in the order in which
        // they were read. c ends as the last record not greater than the new one, or 0 if the new
        // one must become the head.
        for (long p = m.head; p != 0 && at(p).key <= mf.key; p = at(p).rec.chainLink) c = p;
        if (c == 0) {
            mf.rec.chainLink = std::uint16_t(m.head);
            m.head = self;
        } else {
            // The new record takes over the link of c before c is pointed at it; the other way
            // round, the rest of the chain would be lost.
            mf.rec.chainLink = at(c).rec.chainLink;
            at(c).rec.chainLink = std::uint16_t(self);
        }
        m.fields.push_back(mf);
        marker = skipToFieldSection(t, AtrForm::Preparation);
    }
    if (marker == AtrMarker::Error) return fatal(fileError);
    // Each declared field takes a record even if its section is absent: a count of 5 with 3
    // sections read adds two blank ones. Otherwise the records of later screens would not lie
    // where the counts put them.
    for (; read < h.declaredCount; ++read) m.fields.emplace_back();
    if (warned) m.status = std::max(m.status, 1);
}

// What the preparation should write for the screens (name, attribute text; nullopt: no file).
std::pair<std::string, std::string> modelFiles(const std::vector<std::pair<std::string, std::optional<std::string>>>& screens) {
    Model m;
    const int n = int(screens.size());
    m.screens.resize(std::size_t(n) + 1);
    bool warned = false;
    for (int j = 1; j <= n && m.status < 2; ++j) {
        // This 1 lasts only if a fatal error ends the run, because the pass over the chain that
        // sets the flag anew is then skipped. The failed screen itself is blanked, and the screens
        // behind it are never started.
        m.screens[std::size_t(j)].flags[sflag::FirstTime - 1] = 1;
        const auto& [name, text] = screens[std::size_t(j - 1)];
        if (text) modelScreen(m, *text, name, j, warned);
        if (m.status == 2) m.screens[std::size_t(j)] = ScreenRecord{};
    }
    if (m.status < 2) {
        std::uint8_t counts[37] = {};
        for (int s = 1; s <= n; ++s) counts[s] = m.screens[std::size_t(s)].fieldCount;
        std::vector<int> first(std::size_t(n) + 1, 0), array(std::size_t(n) + 1, 0);
        // The key of an empty name without a dbf number counts as seen from the start, so such a
        // field is never marked as a first occurrence.
        std::set<std::string> seen = {upperCase(chainKey(0, "", 0))};
        for (long p = m.head; p != 0;) {
            ModelField& f = m.fields[std::size_t(p - n - 1)];
            // Finds the screen from the field counts. With 2 screens of 3 and 4 fields, records 3
            // to 5 belong to screen 1 and 6 to 9 to screen 2.
            const int s = screenOfRecord(p, n, counts);
            // Repeats are found without regard to case, and the walk follows the chain, so the
            // mark goes to the first such record in chain order, not in file order.
            f.rec.firstTime = seen.insert(upperCase(f.key)).second ? 1 : 0;
            if (f.rec.firstTime) first[std::size_t(s)] = 1;
            if (f.rec.baseLength < f.rec.name.size()) array[std::size_t(s)] = 1;
            p = f.rec.chainLink;
        }
        for (int s = 1; s <= n; ++s) {
            m.screens[std::size_t(s)].flags[sflag::FirstTime - 1] = std::uint8_t(first[std::size_t(s)]);
            m.screens[std::size_t(s)].flags[sflag::Array - 1] = std::uint8_t(array[std::size_t(s)]);
        }
    }
    // Starts as zero bytes throughout, which is what the blank records must hold, since the last
    // loop encodes only chained fields.
    std::string file(kRecordSize * (1 + std::size_t(n) + m.fields.size()), '\0');
    auto recAt = [&](std::size_t i) { return reinterpret_cast<std::uint8_t*>(file.data() + i * kRecordSize); };
    CompiledHeader h;
    h.status = std::uint8_t(m.status);
    h.chainHead = std::uint16_t(m.head);
    h.dbfTotal = std::uint16_t(m.dbfNames.size());
    encodeHeader(h, recAt(0));
    for (int s = 1; s <= n; ++s) encodeScreenRecord(m.screens[std::size_t(s)], recAt(std::size_t(s)));
    for (std::size_t i = 0; i < m.fields.size(); ++i)
        if (m.fields[i].chained) encodeFieldRecord(m.fields[i].rec, recAt(std::size_t(n) + 1 + i));
    return {file, m.messages + "\x1a"};
}

TEST(AtrQuickReading, ThePreparationWritesWhatTheModelWrites) {
    Rng r(7);
    ScratchDir d;
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<std::pair<std::string, std::optional<std::string>>> screens;
        std::vector<std::string> names;
        const int n = r.below(6);
        for (int j = 1; j <= n; ++j) {
            const std::string name = "S" + std::to_string(j);
            names.push_back(name);
            std::optional<std::string> text;
            // About one screen in twelve has no file. Two rounds in three use few broken files,
            // because a fatal error ends the preparation and most runs would otherwise stop before
            // the chain is walked.
            if (r.chance(92)) text = someFile(r, r.chance(round % 3 == 0 ? 50 : 8), r.chance(10) ? 150 : r.below(15));
            screens.emplace_back(name, text);
            // The names S1 to S5 come back in each round, so a file from an earlier round must go,
            // or a screen meant to have none would find it. Removing a file that does not exist is
            // no error.
            std::filesystem::remove(d.path / (name + ".ATR"));
            if (text) d.write(name + ".ATR", *text);
        }
        d.screenList(names);
        const auto [file, messages] = modelFiles(screens);
        const int status = prepareScreens(d.dir());
        EXPECT_EQ(status, int(std::uint8_t(file[0])));
        EXPECT_EQ(d.read("qde$$$$$.tmp"), messages);
        const std::string got = d.read("qdp$$$$$.tmp");
        ASSERT_EQ(got.size(), file.size());
        // Goes record by record so that a difference is reported with its record number and not as
        // two whole files.
        for (std::size_t at = 0; at < file.size(); at += kRecordSize)
            EXPECT_EQ(got.substr(at, kRecordSize), file.substr(at, kRecordSize)) << "record " << at / kRecordSize;
    }
}

}  // namespace
}  // namespace vantor
