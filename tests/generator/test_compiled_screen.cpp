// The compiled screen file: the bytes the screen preparation writes (record positions, the chain,
// the first-time marks, the database-file numbers, the summary flags) and the run's reader of a
// file that may come from elsewhere.
#include "generator/screendata/compiled_screen.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <random>
#include <set>
#include <tuple>

#include "generator/screendata/screen_tables.h"
#include "test_screen_fixture.h"

namespace vantor {
namespace {

using testing::atrText;
using testing::FieldPlan;
using testing::ScratchDir;
using Record = std::vector<std::uint8_t>;

// A record written out by hand: offsets and their bytes.
Record rec(std::initializer_list<std::pair<int, std::vector<std::uint8_t>>> parts) {
    Record r(kRecordSize, 0);
    for (const auto& [at, bytes] : parts)
        for (std::size_t i = 0; i < bytes.size(); ++i) r[std::size_t(at) + i] = bytes[i];
    return r;
}
std::vector<std::uint8_t> text(std::string_view s) {
    std::vector<std::uint8_t> v(s.size() + 1);
    v[0] = std::uint8_t(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) v[i + 1] = std::uint8_t(s[i]);
    return v;
}
// Summary flags numbered as the ?-flags, set to 1.
std::vector<std::uint8_t> flags(std::initializer_list<int> set) {
    std::vector<std::uint8_t> v(26, 0);
    for (int k : set) v[std::size_t(k - 1)] = 1;
    return v;
}

std::vector<Record> records(const std::string& file) {
    std::vector<Record> out;
    for (std::size_t at = 0; at + kRecordSize <= file.size(); at += kRecordSize)
        out.emplace_back(file.begin() + long(at), file.begin() + long(at + kRecordSize));
    EXPECT_EQ(file.size() % kRecordSize, 0u);
    return out;
}

// Prepares the screens (name, attribute text; an empty text leaves the file out).
struct Prepared {
    int status;
    std::vector<Record> recs;
    std::string messages;
};
Prepared prepare(const std::vector<std::pair<std::string, std::string>>& screens) {
    ScratchDir d;
    std::vector<std::string> names;
    for (const auto& [name, atr] : screens) {
        names.push_back(name);
        if (!atr.empty()) d.write(name + ".ATR", atr);
    }
    d.screenList(names);
    Prepared p;
    p.status = prepareScreens(d.dir());
    p.recs = records(d.read("qdp$$$$$.tmp"));
    p.messages = d.read("qde$$$$$.tmp");
    return p;
}

FieldPlan field(std::string name, std::string type = "S", std::string dbf = "") {
    FieldPlan f;
    f.name = std::move(name);
    f.type = std::move(type);
    f.dbf = std::move(dbf);
    return f;
}

TEST(CompiledScreenFile, BytesOfASmallRun) {
    FieldPlan name = field("NAME", "S", "cust");
    FieldPlan qty = field("QTY(1)", "I");
    qty.req = "Y";
    qty.initial = "0";
    FieldPlan again = field("name", "S", " CUST");
    Prepared p = prepare({{"A", atrText({name, qty})}, {"B", atrText({again})}});
    ASSERT_EQ(p.status, 0);
    ASSERT_EQ(p.recs.size(), 6u);
    // Chain by key: "    0QTY" (record 4), "    1NAME" (3), "    1name" (5); the last is the same
    // variable as record 3 written in another case, so it has no first-time mark.
    EXPECT_EQ(p.recs[0], rec({{0, {0}}, {1, {4, 0}}, {3, {1, 0}}, {5, {0, 0}}}));
    EXPECT_EQ(p.recs[1], rec({{0, flags({2, 10, 14, 19, 20, 21, 23, 26})}, {26, {2}}}));
    EXPECT_EQ(p.recs[2], rec({{0, flags({14, 23})}, {26, {1}}}));
    EXPECT_EQ(p.recs[3], rec({{0, {1}}, {1, text("S")}, {17, text("NAME")}, {115, {5, 0}}, {119, {4}}, {120, {1, 0}}}));
    EXPECT_EQ(p.recs[4], rec({{0, {1}}, {1, text("I")}, {17, text("QTY(1)")}, {34, text("0")}, {115, {3, 0}}, {119, {3}}}));
    EXPECT_EQ(p.recs[5], rec({{0, {0}}, {1, text("S")}, {17, text("name")}, {115, {0, 0}}, {119, {4}}, {120, {1, 0}}}));
    EXPECT_EQ(p.messages, "\x1a");
}

TEST(CompiledScreenFile, EveryPropertySetsItsSummaryFlag) {
    struct Case {
        const char* what;
        FieldPlan f;
        std::vector<int> expected;
    };
    auto with = [](auto change) {
        FieldPlan f = field("V", "X");  // a type that sets no type flag
        change(f);
        return f;
    };
    std::vector<Case> cases = {
        {"display only", with([](FieldPlan& f) { f.disp = "Y"; }), {1}},
        {"required", with([](FieldPlan& f) { f.req = "Yes"; }), {2}},
        {"lower-case mark", with([](FieldPlan& f) { f.req = "y"; }), {}},
        {"range", with([](FieldPlan& f) { f.kind = 2; }), {3, 22}},
        {"list", with([](FieldPlan& f) { f.kind = 3; }), {4, 22}},
        {"file", with([](FieldPlan& f) { f.kind = 4; }), {5, 22}},
        {"formula", with([](FieldPlan& f) { f.formula = "A"; }), {6}},
        {"L", with([](FieldPlan& f) { f.type = "L"; }), {7}},
        {"R", with([](FieldPlan& f) { f.type = "R"; }), {8, 20}},
        {"B", with([](FieldPlan& f) { f.type = "B"; }), {9, 20}},
        {"I", with([](FieldPlan& f) { f.type = "I"; }), {10, 20}},
        {"G", with([](FieldPlan& f) { f.type = "G"; }), {11, 20}},
        {"D", with([](FieldPlan& f) { f.type = "D"; }), {12}},
        {"M", with([](FieldPlan& f) { f.type = "M"; }), {13}},
        {"S", with([](FieldPlan& f) { f.type = "S"; }), {14}},
        {"help", with([](FieldPlan& f) { f.help = "H"; }), {15}},
        {"user texts", with([](FieldPlan& f) { f.u1 = "1"; f.u2 = "2"; f.u3 = "3"; }), {16, 17, 18}},
        {"blank database file", with([](FieldPlan& f) { f.dbf = "  "; }), {23}},
        {"picture function", with([](FieldPlan& f) { f.pfunc = "@!"; }), {24}},
        {"initial", with([](FieldPlan& f) { f.initial = "x"; }), {26}},
    };
    for (const Case& c : cases) {
        Prepared p = prepare({{"S", atrText({c.f})}});
        ASSERT_EQ(p.recs.size(), 3u) << c.what;
        std::vector<int> want = c.expected;
        want.push_back(19);  // the one field is its variable's first occurrence
        std::vector<int> got;
        for (int k = 1; k <= 26; ++k)
            if (p.recs[1][std::size_t(k - 1)]) got.push_back(k);
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << c.what;
    }
}

TEST(CompiledScreenFile, RecordPositionsFollowTheDeclaredCounts) {
    // Screen 1 declares 3 fields but has sections for 2; screen 2 declares 2 and has 3.
    Prepared p = prepare({{"ONE", atrText({field("A1"), field("A2")}, 3)},
                          {"TWO", atrText({field("B1"), field("B2"), field("B3")}, 2)}});
    ASSERT_EQ(p.status, 0);
    ASSERT_EQ(p.recs.size(), 1u + 2 + 3 + 2);
    EXPECT_EQ(p.recs[1][26], 3);
    EXPECT_EQ(p.recs[2][26], 2);
    EXPECT_EQ(p.recs[5], Record(kRecordSize, 0));  // the missing third field: empty, not chained
    // The second field of screen 2 is record 2 + 3 + 2 = 7.
    EXPECT_EQ(std::string(p.recs[7].begin() + 18, p.recs[7].begin() + 20), "B2");
    EXPECT_EQ(std::string(p.recs[6].begin() + 18, p.recs[6].begin() + 20), "B1");
    // The chain: A1 3, A2 4, B1 6, B2 7; the empty record stays out of it.
    EXPECT_EQ(p.recs[0][1], 3);
    EXPECT_EQ(p.recs[3][115], 4);
    EXPECT_EQ(p.recs[4][115], 6);
    EXPECT_EQ(p.recs[6][115], 7);
    EXPECT_EQ(p.recs[7][115], 0);

    std::uint8_t counts[] = {0, 3, 2};
    EXPECT_EQ(screenOfRecord(3, 2, counts), 1);
    EXPECT_EQ(screenOfRecord(5, 2, counts), 1);
    EXPECT_EQ(screenOfRecord(6, 2, counts), 2);
    EXPECT_EQ(screenOfRecord(8, 2, counts), 0);
    EXPECT_EQ(screenOfRecord(2, 2, counts), 0);
}

TEST(CompiledScreenFile, EmptyRuns) {
    Prepared none = prepare({});
    EXPECT_EQ(none.status, 0);
    ASSERT_EQ(none.recs.size(), 1u);
    EXPECT_EQ(none.recs[0], Record(kRecordSize, 0));

    // No fields, and an attribute file that does not exist: header and two screen records.
    Prepared two = prepare({{"E", atrText({})}, {"GONE", ""}});
    EXPECT_EQ(two.status, 0);
    ASSERT_EQ(two.recs.size(), 3u);
    EXPECT_EQ(two.recs[0], Record(kRecordSize, 0));
    EXPECT_EQ(two.recs[1], Record(kRecordSize, 0));
    EXPECT_EQ(two.recs[2], Record(kRecordSize, 0));
    EXPECT_EQ(two.messages, "\x1a");
}

TEST(CompiledScreenFile, FirstOccurrencesAcrossScreensAndArrays) {
    Prepared p = prepare({{"ONE", atrText({field("NAME", "S", "DB"), field("A(1)"), field("A(2)"), field("A(3)")})},
                          {"TWO", atrText({field("NAME", "S", "db")})}});
    ASSERT_EQ(p.recs.size(), 3u + 5);
    EXPECT_EQ(p.recs[3][0], 1);  // NAME on screen 1
    EXPECT_EQ(p.recs[4][0], 1);  // A(1)
    EXPECT_EQ(p.recs[5][0], 0);
    EXPECT_EQ(p.recs[6][0], 0);
    EXPECT_EQ(p.recs[7][0], 0);  // NAME on screen 2, same database file
    EXPECT_EQ(p.recs[1][sflag::FirstTime - 1], 1);
    EXPECT_EQ(p.recs[1][sflag::Array - 1], 1);
    EXPECT_EQ(p.recs[2][sflag::FirstTime - 1], 0);
    EXPECT_EQ(p.recs[2][sflag::Array - 1], 0);
}

// The chain is a stable sort of the field records by key, and the first-time mark goes to the
// first record in chain order of each key taken without case, over screens that repeat names.
TEST(CompiledScreenFile, ChainIsAStableSortByKeyAcrossScreens) {
    const std::vector<std::vector<std::string>> screens = {
        {"b", "A", "a", "B", "b"}, {"a", "b", "A", "C"}, {"B", "c", "a", "b"}};
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::pair<std::string, long>> expected;  // key, record number
    long recNo = long(screens.size()) + 1;
    for (std::size_t s = 0; s < screens.size(); ++s) {
        std::vector<FieldPlan> fields;
        for (const std::string& name : screens[s]) {
            fields.push_back(field(name));
            expected.emplace_back(chainKey(0, name, name.size()), recNo++);
        }
        files.emplace_back("S" + std::to_string(s + 1), atrText(fields));
    }
    Prepared p = prepare(files);
    ASSERT_EQ(p.status, 0);
    std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    auto get16 = [](const Record& r, int at) { return long(r[std::size_t(at)] | (r[std::size_t(at) + 1] << 8)); };
    std::vector<long> chain;
    for (long at = get16(p.recs[0], 1); at != 0 && chain.size() <= expected.size(); at = get16(p.recs[std::size_t(at)], 115))
        chain.push_back(at);
    std::vector<long> want;
    std::set<std::string> seen;
    for (const auto& [key, rec] : expected) {
        want.push_back(rec);
        std::string upper;
        for (char c : key) upper += char(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(p.recs[std::size_t(rec)][0], seen.insert(upper).second ? 1 : 0) << key << " record " << rec;
    }
    EXPECT_EQ(chain, want);
}

// A run of more records than the writing and reading buffers hold, over an older, longer file:
// every record in its place, the file cut to its own length, and the reader's copy whole.
TEST(CompiledScreenFile, LargeRunOverALongerFile) {
    ScratchDir d;
    constexpr int kScreens = 3, kDeclared = 250, kSections = 240;  // the last 10 of each are padding
    std::vector<std::string> names;
    for (int s = 1; s <= kScreens; ++s) {
        std::vector<FieldPlan> fields;
        for (int f = 1; f <= kSections; ++f) {
            FieldPlan plan = field("F" + std::to_string(1000 - f));  // the chain runs backwards
            plan.initial = std::to_string(s);
            fields.push_back(plan);
        }
        names.push_back("S" + std::to_string(s));
        d.write(names.back() + ".ATR", atrText(fields, kDeclared));
    }
    d.screenList(names);
    d.write("qdp$$$$$.tmp", std::string(kRecordSize * 2000, '\xab'));
    ASSERT_EQ(prepareScreens(d.dir()), 0);
    const std::vector<Record> recs = records(d.read("qdp$$$$$.tmp"));
    const long first = 1 + kScreens;
    ASSERT_EQ(recs.size(), std::size_t(first + kScreens * kDeclared));
    auto at = [&](int s, int f) -> const Record& { return recs[std::size_t(first + (s - 1) * kDeclared + f - 1)]; };
    auto get16 = [](const Record& r, int off) { return long(r[std::size_t(off)] | (r[std::size_t(off) + 1] << 8)); };
    for (int s = 1; s <= kScreens; ++s) {
        for (int f = 1; f <= kSections; ++f) {
            const Record& r = at(s, f);
            ASSERT_EQ(std::string(r.begin() + 18, r.begin() + 18 + r[17]), "F" + std::to_string(1000 - f)) << s << " " << f;
            ASSERT_EQ(r[35], '0' + s);
            EXPECT_EQ(r[0], s == 1 ? 1 : 0);
            // Equal names follow each other screen by screen; each name leads on to the one before it.
            long next = s < kScreens ? first + s * kDeclared + f - 1 : f > 1 ? first + f - 2 : 0;
            EXPECT_EQ(get16(r, 115), next) << s << " " << f;
        }
        for (int f = kSections + 1; f <= kDeclared; ++f) EXPECT_EQ(at(s, f), Record(kRecordSize, 0));
    }
    EXPECT_EQ(get16(recs[0], 1), first + kSections - 1);

    ScreenData sd;
    sd.table.count = kScreens;
    ASSERT_EQ(openCompiledScreens(sd, d.dir()), CompiledOpen::Ok);
    for (int s = 1; s <= kScreens; ++s) {
        ASSERT_TRUE(readFieldRecord(sd, fieldRecordNumber(sd, s, kSections)));
        EXPECT_EQ(sd.record.name, "F" + std::to_string(1000 - kSections));
        EXPECT_EQ(sd.record.initial, std::to_string(s));
    }
    ASSERT_TRUE(readFieldRecord(sd, fieldRecordNumber(sd, kScreens, kDeclared)));
    EXPECT_EQ(sd.record.name, "");
    EXPECT_FALSE(readFieldRecord(sd, fieldRecordNumber(sd, kScreens, kDeclared) + 1));
    closeCompiledScreens(sd);
}

TEST(CompiledScreenFile, DatabaseFileNumbers) {
    std::vector<FieldPlan> fields;
    for (int i = 1; i <= 129; ++i) fields.push_back(field("F" + std::to_string(i), "S", "D" + std::to_string(i)));
    fields.push_back(field("G", "S", "d1"));
    Prepared p = prepare({{"MANY", atrText(fields)}});
    ASSERT_EQ(p.recs.size(), 2u + 130);
    EXPECT_EQ(p.recs[0][3] | (p.recs[0][4] << 8), 128);
    EXPECT_EQ(p.recs[2][120], 1);
    EXPECT_EQ(p.recs[1 + 128][120], 128);
    EXPECT_EQ(p.recs[1 + 129][120], 0);  // the 129th name is not numbered
    EXPECT_EQ(p.recs[1 + 130][120], 1);
}

TEST(CompiledScreenFile, AFatalScreenStopsThePreparation) {
    Prepared p = prepare({{"ONE", atrText({field("A"), field("A")})},
                          {"BAD", atrText({field("B")}, -1, {1, 2, 3, 4, 5, 6, 7, 8}, "<<XX>>")},
                          {"THREE", atrText({field("C")})}});
    EXPECT_EQ(p.status, 2);
    ASSERT_EQ(p.recs.size(), 4u + 2);
    EXPECT_EQ(p.recs[0][0], 2);
    EXPECT_EQ(p.recs[1][sflag::FirstTime - 1], 1);  // as prepared: the second pass did not run
    EXPECT_EQ(p.recs[1][26], 2);
    EXPECT_EQ(p.recs[2], Record(kRecordSize, 0));
    EXPECT_EQ(p.recs[3], Record(kRecordSize, 0));
    EXPECT_EQ(p.recs[4][0], 1);
    EXPECT_EQ(p.recs[5][0], 1);
    EXPECT_EQ(p.messages, "< Fatal error > in screen BAD\r\n  Not a valid BAD.ATR file.\r\n\x1a");
}

TEST(CompiledScreenFile, FailuresOfTheFilesThemselves) {
    {
        // The compiled file cannot be written: a fatal record, not success.
        ScratchDir d;
        d.write("S.ATR", atrText({field("A")}));
        d.screenList({"S"});
        std::filesystem::create_directory(d.path / "qdp$$$$$.tmp");
        EXPECT_EQ(prepareScreens(d.dir()), 2);
        EXPECT_EQ(d.read("qde$$$$$.tmp"), "< Fatal error >\r\n  Disk full or disk write error on qdp$$$$$.tmp\r\n\x1a");
    }
    for (const char* list : {"", "x\r\n", "40\r\n/\r\n"}) {
        // No usable screen list: a fatal record and a header with status 2.
        ScratchDir d;
        if (*list) d.write("qde$$$$$.tmp", list);
        EXPECT_EQ(prepareScreens(d.dir()), 2) << list;
        EXPECT_EQ(d.read("qde$$$$$.tmp"), "< Fatal error >\r\n  Error reading file qde$$$$$.tmp\r\n\x1a");
        EXPECT_EQ(d.read("qdp$$$$$.tmp"), std::string("\x02") + std::string(kRecordSize - 1, '\0'));
    }
}

// --- the reader ---

TEST(CompiledScreenReader, ReadsHeaderScreensAndFieldRecordsByPosition) {
    ScratchDir d;
    d.write("ONE.ATR", atrText({field("A1"), field("A2")}, 3));
    d.write("TWO.ATR", atrText({field("B1", "R"), field("B2")}));
    d.screenList({"ONE", "TWO"});
    ASSERT_EQ(prepareScreens(d.dir()), 0);
    ScreenData sd;
    sd.table.count = 2;
    ASSERT_EQ(openCompiledScreens(sd, d.dir()), CompiledOpen::Ok);
    EXPECT_EQ(sd.table.entry[1].fieldCount, 3);
    EXPECT_EQ(sd.table.entry[2].fieldCount, 2);
    EXPECT_EQ(sd.table.entry[2].flags[sflag::SingleReal - 1], 1);
    EXPECT_EQ(fieldRecordNumber(sd, 2, 2), 2 + 3 + 2);
    ASSERT_TRUE(readFieldRecord(sd, fieldRecordNumber(sd, 2, 1)));
    EXPECT_EQ(sd.record.name, "B1");
    EXPECT_EQ(sd.record.typeText, "R");
    EXPECT_EQ(sd.record.firstTime, 1);
    ASSERT_TRUE(readFieldRecord(sd, fieldRecordNumber(sd, 1, 3)));  // the empty record
    EXPECT_EQ(sd.record.name, "");
    EXPECT_FALSE(readFieldRecord(sd, fieldRecordNumber(sd, 2, 3)));  // past the end
    EXPECT_EQ(sd.record.name, "");                                   // kept what it held

    // A program run in the middle of the generation rewrites the file: reloading sees it.
    std::string file = d.read("qdp$$$$$.tmp");
    file.replace(6 * kRecordSize + 17, 3, "\x02Z9");
    d.write("qdp$$$$$.tmp", file);
    reloadCompiledScreens(sd);
    ASSERT_TRUE(readFieldRecord(sd, 6));
    EXPECT_EQ(sd.record.name, "Z9");
    // Also when the record rewritten is the current one.
    file.replace(6 * kRecordSize + 17, 3, "\x02Y8");
    d.write("qdp$$$$$.tmp", file);
    reloadCompiledScreens(sd);
    ASSERT_TRUE(readFieldRecord(sd, 6));
    EXPECT_EQ(sd.record.name, "Y8");
    // A record put back (as a question over the screen's names does) is known for what it is.
    const FieldRecord saved = sd.record;
    ASSERT_TRUE(readFieldRecord(sd, 7));
    sd.record = saved;
    ASSERT_TRUE(readFieldRecord(sd, 7));
    EXPECT_EQ(sd.record.name, "B2");
    sd.record = saved;
    ASSERT_TRUE(readFieldRecord(sd, 6));
    EXPECT_EQ(sd.record.name, "Y8");
    closeCompiledScreens(sd);

    // A damaged file opened later still places the records by the counts it gave.
    std::string damaged(kRecordSize * 2 + 30, '\0');
    damaged[kRecordSize + 26] = 9;
    d.write("qdp$$$$$.tmp", damaged);
    ASSERT_EQ(openCompiledScreens(sd, d.dir()), CompiledOpen::Damaged);
    EXPECT_EQ(fieldRecordNumber(sd, 2, 1), 2 + 9 + 1);
}

TEST(CompiledScreenReader, DamagedAndForeignFiles) {
    ScratchDir d;
    ScreenData sd;
    sd.table.count = 2;
    EXPECT_EQ(openCompiledScreens(sd, d.dir()), CompiledOpen::Missing);
    d.write("qdp$$$$$.tmp", std::string(50, '\x01'));
    EXPECT_EQ(openCompiledScreens(sd, d.dir()), CompiledOpen::Damaged);
    EXPECT_EQ(sd.compiled.handle, kNoHandle);
    d.write("qdp$$$$$.tmp", std::string(kRecordSize * 2 + 10, '\0'));  // one screen record short
    EXPECT_EQ(openCompiledScreens(sd, d.dir()), CompiledOpen::Damaged);
    // Status 2 stops the run before the screen records matter.
    d.write("qdp$$$$$.tmp", std::string("\x02") + std::string(kRecordSize - 1, '\0'));
    EXPECT_EQ(openCompiledScreens(sd, d.dir()), CompiledOpen::Ok);
    EXPECT_EQ(sd.compiled.header.status, 2);

    // A language module's file with every length byte too large: texts stop at their fields.
    std::string junk(kRecordSize * 4, '\xff');
    junk[0] = 1;
    d.write("qdp$$$$$.tmp", junk);
    ASSERT_EQ(openCompiledScreens(sd, d.dir()), CompiledOpen::Ok);
    EXPECT_EQ(sd.compiled.header.status, 1);
    EXPECT_EQ(sd.compiled.header.language, 0xFFFF);
    EXPECT_EQ(sd.table.entry[1].fieldCount, 255);
    ASSERT_TRUE(readFieldRecord(sd, 3));
    EXPECT_EQ(sd.record.typeText, std::string(15, '\xff'));
    EXPECT_EQ(sd.record.name, std::string(16, '\xff'));
    EXPECT_EQ(sd.record.initial, std::string(80, '\xff'));
    EXPECT_EQ(sd.record.baseLength, 255);
    EXPECT_FALSE(readFieldRecord(sd, fieldRecordNumber(sd, 2, 255)));
    EXPECT_FALSE(readFieldRecord(sd, -1));
    closeCompiledScreens(sd);
}

// Kept records taken one after another into the same current record, in any order, must each
// be what decoding the record's bytes gives: texts of the same length as the ones before them
// as well as of other lengths, length bytes beyond their fields.
TEST(CompiledScreenFile, KeptRecordsTakenInTurnAreTheirOwnBytes) {
    std::mt19937 gen(122);
    auto below = [&](int n) { return int(gen() % unsigned(n)); };
    CompiledScreenFile c;
    std::vector<Record> recs;
    for (int i = 0; i < 200; ++i) {
        Record rec(kRecordSize);
        for (auto& b : rec) b = std::uint8_t(below(4) == 0 ? 'A' + below(26) : below(256));
        // Lengths mostly like those of the records before, now and then any byte.
        rec[1] = std::uint8_t(below(8) == 0 ? below(256) : 1);
        rec[17] = std::uint8_t(below(8) == 0 ? below(256) : 6 + below(2));
        rec[34] = std::uint8_t(below(3) == 0 ? below(256) : 0);
        recs.push_back(rec);
        keepRecord(c, rec.data());
    }
    FieldRecord current;
    for (int step = 0; step < 1000; ++step) {
        const std::size_t p = std::size_t(step < 200 ? step : below(200));
        takeKeptRecord(c, p, current);
        FieldRecord expected;
        decodeFieldRecord(recs[p].data(), expected);
        SCOPED_TRACE("step " + std::to_string(step) + ", record " + std::to_string(p));
        EXPECT_EQ(current.typeText, expected.typeText);
        EXPECT_EQ(current.name, expected.name);
        EXPECT_EQ(current.initial, expected.initial);
        EXPECT_EQ(std::vector<int>({current.firstTime, current.chainLink, current.baseLength, current.dbfNumber}),
                  std::vector<int>({expected.firstTime, expected.chainLink, expected.baseLength, expected.dbfNumber}));
    }
}

// Field record p as the reader gives it equals decoding the record's bytes.
void expectKeptAsDecoded(ScreenData& sd, const std::string& file, std::size_t p) {
    ASSERT_TRUE(readFieldRecord(sd, long(p))) << "record " << p;
    FieldRecord expected;
    decodeFieldRecord(reinterpret_cast<const std::uint8_t*>(file.data()) + p * kRecordSize, expected);
    EXPECT_EQ(sd.record.typeText, expected.typeText) << "record " << p;
    EXPECT_EQ(sd.record.name, expected.name) << "record " << p;
    EXPECT_EQ(sd.record.initial, expected.initial) << "record " << p;
    EXPECT_EQ(std::vector<int>({sd.record.firstTime, sd.record.chainLink, sd.record.baseLength, sd.record.dbfNumber}),
              std::vector<int>({expected.firstTime, expected.chainLink, expected.baseLength, expected.dbfNumber}))
        << "record " << p;
}

// The preparation's text pool and the reader's kept texts are sized from the screens and
// records seen first: screens whose texts are much longer (or shorter) than the first ones'
// must come out whole all the same.
TEST(CompiledScreenFile, TextsLongerOrShorterThanTheFirstOnesComeOutWhole) {
    std::mt19937 gen(436);
    auto below = [&](int n) { return int(gen() % unsigned(n)); };
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ScratchDir d;
        const int screens = 2 + below(8);
        std::vector<std::string> names;
        std::vector<std::vector<FieldPlan>> plans;
        for (int s = 1; s <= screens; ++s) {
            // Short texts first and long ones later, or the other way round, or any.
            const int longest = round % 3 == 0 ? (s == 1 ? 1 : 80) : round % 3 == 1 ? (s == 1 ? 80 : 1) : 1 + below(80);
            std::vector<FieldPlan> fields;
            const int count = 1 + below(s == 1 ? 200 : 255);
            for (int f = 1; f <= count; ++f) {
                FieldPlan plan = field(std::string(1 + below(longest < 16 ? longest : 16), char('A' + below(26))) + std::to_string(f));
                plan.initial = std::string(std::size_t(below(longest + 1)), char('a' + below(26)));
                fields.push_back(plan);
            }
            names.push_back("S" + std::to_string(s));
            d.write(names.back() + ".ATR", atrText(fields, count + below(3)));
            plans.push_back(fields);
        }
        d.screenList(names);
        ASSERT_LT(prepareScreens(d.dir()), 2);
        const std::string file = d.read("qdp$$$$$.tmp");
        const std::vector<Record> recs = records(file);
        ScreenData sd;
        sd.table.count = screens;
        ASSERT_EQ(openCompiledScreens(sd, d.dir()), CompiledOpen::Ok);
        for (int s = 1; s <= screens; ++s) {
            for (std::size_t f = 0; f < plans[std::size_t(s - 1)].size(); ++f) {
                const FieldPlan& plan = plans[std::size_t(s - 1)][f];
                const std::size_t p = std::size_t(fieldRecordNumber(sd, s, int(f + 1)));
                ASSERT_LT(p, recs.size());
                const Record& r = recs[p];
                const std::string name = plan.name.substr(0, 16);
                ASSERT_EQ(std::string(r.begin() + 18, r.begin() + 18 + r[17]), name) << s << " " << f;
                ASSERT_EQ(std::string(r.begin() + 35, r.begin() + 35 + r[34]), plan.initial) << s << " " << f;
            }
        }
        for (std::size_t p = 0; p < recs.size(); ++p) expectKeptAsDecoded(sd, file, p);
        EXPECT_FALSE(readFieldRecord(sd, long(recs.size())));
        closeCompiledScreens(sd);
    }
}

// A file from elsewhere: any bytes, text lengths that change after the first records read, a
// file that ends before the records its counts place (within a record too). Every whole record
// the counts place is kept as its bytes decode, and no more.
TEST(CompiledScreenReader, KeepsEveryWholeRecordOfAnyFileAsItsBytesDecode) {
    std::mt19937 gen(9217);
    auto below = [&](int n) { return int(gen() % unsigned(n)); };
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ScratchDir d;
        const int screens = 1 + below(36);
        std::vector<int> counts(std::size_t(screens + 1), 0);
        long placed = 1 + screens;
        for (int s = 1; s <= screens; ++s) placed += counts[std::size_t(s)] = below(round < 4 ? 256 : 40);
        const long held = round % 4 == 3 ? below(int(placed) + 1) : placed + below(20);
        std::string file(std::size_t(held) * kRecordSize + std::size_t(round % 2 ? below(int(kRecordSize)) : 0), '\0');
        for (auto& c : file) c = char(below(256));
        const int firstLengths = below(3), laterLengths = below(3);  // empty, any byte, the largest
        const long change = std::vector<long>{40, 128, 300}[std::size_t(below(3))];
        for (long p = 0; p < held; ++p) {
            char* r = file.data() + std::size_t(p) * kRecordSize;
            const int kind = p < change ? firstLengths : laterLengths;
            for (int at : {1, 17, 34}) r[at] = char(kind == 0 ? 0 : kind == 1 ? below(256) : 255);
        }
        if (held > 0) file[0] = char(below(2));  // the status: a run that goes on
        for (int s = 1; s <= screens && s < held; ++s) file[std::size_t(s) * kRecordSize + 26] = char(counts[std::size_t(s)]);
        d.write("qdp$$$$$.tmp", file);
        ScreenData sd;
        sd.table.count = screens;
        const CompiledOpen opened = openCompiledScreens(sd, d.dir());
        if (held < 1 + screens) {
            EXPECT_EQ(opened, CompiledOpen::Damaged);
            continue;
        }
        ASSERT_EQ(opened, CompiledOpen::Ok);
        const long kept = std::min(held, placed);
        ASSERT_EQ(sd.compiled.records.size(), std::size_t(kept));
        for (long p = 0; p < kept; ++p) expectKeptAsDecoded(sd, file, std::size_t(p));
        EXPECT_FALSE(readFieldRecord(sd, kept));
        // Read again from the open file (as after a program the run started), the same.
        reloadCompiledScreens(sd);
        ASSERT_EQ(sd.compiled.records.size(), std::size_t(kept));
        for (long p = 0; p < kept; ++p) expectKeptAsDecoded(sd, file, std::size_t(p));
        closeCompiledScreens(sd);
    }
}

// Everything the reader holds after an open, for comparing two opens.
void expectSameReading(const ScreenData& a, const ScreenData& b) {
    const CompiledHeader &ha = a.compiled.header, &hb = b.compiled.header;
    EXPECT_EQ(std::vector<int>({ha.status, ha.chainHead, ha.dbfTotal, ha.language}),
              std::vector<int>({hb.status, hb.chainHead, hb.dbfTotal, hb.language}));
    for (int s = 0; s <= kScreenSlots; ++s) {
        const ScreenEntry &ea = a.table.entry[std::size_t(s)], &eb = b.table.entry[std::size_t(s)];
        EXPECT_TRUE(std::equal(std::begin(ea.flags), std::end(ea.flags), std::begin(eb.flags))) << "screen " << s;
        EXPECT_EQ(ea.fieldCount, eb.fieldCount) << "screen " << s;
        EXPECT_EQ(a.table.recordsBefore[std::size_t(s)], b.table.recordsBefore[std::size_t(s)]) << "screen " << s;
    }
    EXPECT_EQ(a.table.recordsReading == a.compiled.reading, b.table.recordsReading == b.compiled.reading);
    ASSERT_EQ(a.compiled.records.size(), b.compiled.records.size());
    for (std::size_t p = 0; p < a.compiled.records.size(); ++p) {
        FieldRecord ra, rb;
        takeKeptRecord(a.compiled, p, ra);
        takeKeptRecord(b.compiled, p, rb);
        ASSERT_EQ(std::make_tuple(ra.firstTime, ra.typeText, ra.name, ra.initial, ra.chainLink, ra.baseLength, ra.dbfNumber),
                  std::make_tuple(rb.firstTime, rb.typeText, rb.name, rb.initial, rb.chainLink, rb.baseLength, rb.dbfNumber))
            << "record " << p;
    }
}

// The records the preparation leaves for the reader are what reading the file back gives, over
// screen sets of every kind: warnings, made and subscripted names, database files, padding,
// missing and broken attribute files (a fatal preparation leaves none), and a run whose screen
// count is not the screen list's.
TEST(CompiledScreenReader, RecordsLeftByThePreparationAreTheFileReadBack) {
    std::mt19937 gen(566);
    auto below = [&](int n) { return int(gen() % unsigned(n)); };
    const char* types = "SMGILBRDXN";
    int handedOver = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ScratchDir d;
        const int screens = 1 + below(round < 4 ? 36 : 6);
        std::vector<std::string> names;
        for (int s = 1; s <= screens; ++s) {
            names.push_back("S" + std::to_string(s));
            const int kind = below(40);
            if (kind == 0) continue;  // no attribute file
            std::vector<FieldPlan> fields;
            const int count = below(round < 4 ? 200 : 20);
            for (int f = 0; f < count; ++f) {
                std::string name = below(10) == 0 ? "" : below(10) == 0 ? "9BAD" : std::string(1, char('A' + below(4))) + std::to_string(below(5));
                if (below(5) == 0) name += "(" + std::to_string(1 + below(3)) + ")";
                FieldPlan plan = field(name, std::string(1, types[below(10)]), below(3) == 0 ? "DB" + std::to_string(below(3)) : "");
                if (below(3) == 0) plan.initial = std::string(std::size_t(below(90)), char('a' + below(26)));
                fields.push_back(plan);
            }
            std::string atr = atrText(fields, count + (below(3) == 0 ? below(5) : 0), {1, 2, 3, 4, 5, 6, 7, 8},
                                      kind == 1 ? "<<XX>>" : "<<VN01.00>>");
            if (kind == 2 && atr.size() > 60) atr.resize(atr.size() - 20);  // a section cut short
            d.write(names.back() + ".ATR", atr);
        }
        d.screenList(names);
        ScreenData prepared;
        prepared.table.count = round % 10 == 9 ? screens + 1 : screens;
        const int status = prepareScreens(d.dir(), false, nullptr, &prepared.compiled);
        EXPECT_EQ(prepared.compiled.prepared.ready, status < 2);
        handedOver += status < 2 && prepared.table.count == screens;
        ScreenData read;
        read.table.count = prepared.table.count;
        ASSERT_EQ(openCompiledScreens(prepared, d.dir()), CompiledOpen::Ok);
        EXPECT_FALSE(prepared.compiled.prepared.ready);
        ASSERT_EQ(openCompiledScreens(read, d.dir()), CompiledOpen::Ok);
        expectSameReading(prepared, read);
        // What an open leaves after a reading again is the same too.
        reloadCompiledScreens(prepared);
        reloadCompiledScreens(read);
        expectSameReading(prepared, read);
        closeCompiledScreens(prepared);
        closeCompiledScreens(read);
    }
    EXPECT_GT(handedOver, 15);
}

// What the preparation left is taken only for the file it wrote, unchanged, at the next open.
TEST(CompiledScreenReader, RecordsLeftByThePreparationAreNotTakenForAnotherFile) {
    ScratchDir d;
    d.write("ONE.ATR", atrText({field("A1"), field("A2")}));
    d.screenList({"ONE"});
    const std::string changed = [&] {
        EXPECT_EQ(prepareScreens(d.dir()), 0);
        std::string file = d.read("qdp$$$$$.tmp");
        file[3 * kRecordSize + 18] = 'Z';  // the second field's name: Z2
        return file;
    }();
    auto openAfter = [&](auto&& meanwhile) {
        ScreenData sd;
        sd.table.count = 1;
        d.screenList({"ONE"});  // (the preparation leaves its own records in the message file)
        EXPECT_EQ(prepareScreens(d.dir(), false, nullptr, &sd.compiled), 0);
        EXPECT_TRUE(sd.compiled.prepared.ready);
        meanwhile(sd);
        EXPECT_EQ(openCompiledScreens(sd, d.dir()), CompiledOpen::Ok);
        std::string name = readFieldRecord(sd, 3) ? sd.record.name : "(none)";
        closeCompiledScreens(sd);
        return name;
    };
    EXPECT_EQ(openAfter([](ScreenData&) {}), "A2");
    // Replaced by another file of the same size.
    EXPECT_EQ(openAfter([&](ScreenData&) {
                  std::filesystem::remove(d.path / "qdp$$$$$.tmp");
                  d.write("qdp$$$$$.tmp", changed);
              }),
              "Z2");
    // Written over in place, longer.
    EXPECT_EQ(openAfter([&](ScreenData&) { d.write("qdp$$$$$.tmp", changed + std::string(kRecordSize, '\0')); }), "Z2");
    // An open in between (of a file gone) takes it.
    EXPECT_EQ(openAfter([&](ScreenData& sd) {
                  ScratchDir other;
                  EXPECT_EQ(openCompiledScreens(sd, other.dir()), CompiledOpen::Missing);
                  d.write("qdp$$$$$.tmp", changed);
              }),
              "Z2");
}

}  // namespace
}  // namespace vantor
