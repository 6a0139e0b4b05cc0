// Screens made current one after another over varied screen sets: the field table, which views a
// copy of each screen's reading (nodes given back keep their texts), against the line-by-line
// fill, and the current field record against the bytes of the compiled screen file.
#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "generator/core/blocks.h"
#include "generator/core/gen_run.h"
#include "generator/screendata/screen_run.h"
#include "generator/screendata/screen_tables.h"
#include "platform/machine.h"
#include "test_screen_fixture.h"

namespace vantor {
namespace {

using testing::atrText;
using testing::FieldPlan;
using testing::ScratchDir;

// Old enough for the reading to be kept (a file written just now is read afresh every time).
void backdate(const std::string& path, int days = 0) {
    struct timespec times[2] = {{978307200 + days * 86400L, 0}, {978307200 + days * 86400L, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Every value of a node, its texts copied out.
struct NodeValues {
    std::array<int, 15> numbers{};
    std::array<std::string, 12> texts;
    bool operator==(const NodeValues&) const = default;
};

NodeValues valuesOf(const FieldNode& n) {
    NodeValues v;
    v.numbers = {n.rowLink, n.next, n.previous, n.displayOnly, n.row, n.column, n.number, n.type,
                 n.decimals, n.length, n.foreground, n.background, n.required, n.validation, 0};
    const std::string_view* texts[12] = {&n.name, &n.initial, &n.assocHelp, &n.formula, &n.user1, &n.user2,
                                         &n.user3, &n.pictureFunction, &n.dbfName, &n.lowBound, &n.highBound,
                                         &n.listOrFile};
    for (std::size_t k = 0; k < 12; ++k) v.texts[k] = std::string(*texts[k]);
    return v;
}

// All that a load leaves: every node of the pool (in use or not), the chains, the picture image
// and the screen values.
struct Loaded {
    std::vector<NodeValues> nodes;
    std::vector<int> links;
    std::string picture;
    std::vector<int> values;
    bool operator==(const Loaded&) const = default;
};

Loaded loadedOf(const ScreenData& sd) {
    Loaded l;
    const FieldTable& t = sd.fields;
    for (const FieldNode& n : t.node) l.nodes.push_back(valuesOf(n));
    l.links.assign(t.pool.begin(), t.pool.begin() + t.free);
    l.links.insert(l.links.end(), t.rowHead.begin(), t.rowHead.end());
    l.links.insert(l.links.end(), t.byNumber.begin(), t.byNumber.end());
    l.links.insert(l.links.end(), {t.first, t.last, t.counter, t.free});
    l.picture.assign(sd.picture.cells.begin(), sd.picture.cells.end());
    l.values.assign(std::begin(sd.current.values), std::end(sd.current.values));
    l.values.push_back(sd.current.fieldTotal);
    return l;
}

// No node views the buffer the next load fills: what a node shows stays until it is filled again.
void expectNothingViewsTheSpare(const ScreenData& sd) {
    const auto from = reinterpret_cast<std::uintptr_t>(sd.spareFieldTexts.data());
    for (std::size_t i = 0; i < kFieldPoolSize; ++i) {
        const FieldNode& n = sd.fields.node[i];
        for (std::string_view v : {n.name, n.initial, n.assocHelp, n.formula, n.user1, n.user2, n.user3,
                                   n.pictureFunction, n.dbfName, n.lowBound, n.highBound, n.listOrFile}) {
            const auto p = reinterpret_cast<std::uintptr_t>(v.data());
            EXPECT_FALSE(!v.empty() && p >= from && p - from < sd.spareFieldTexts.capacity()) << "node " << i;
        }
    }
}

std::string randomText(std::mt19937& rng, int longest, bool blanks = false) {
    std::string s(std::size_t(rng() % std::uint32_t(longest + 1)), ' ');
    for (char& c : s) c = blanks && rng() % 3 == 0 ? ' ' : char('A' + rng() % 26);
    return s;
}

FieldPlan randomField(std::mt19937& rng) {
    FieldPlan f;
    f.row = 1 + int(rng() % 24), f.col = 1 + int(rng() % 80), f.len = int(rng() % 40);
    f.name = randomText(rng, 20);
    f.disp = rng() % 4 ? "N" : rng() % 2 ? "Y" : "";
    f.type = std::string(1, "SIGRBLDMX"[rng() % 9]);
    f.dec = int(rng() % 4);
    f.picture = randomText(rng, 90), f.initial = randomText(rng, 90);
    f.colours = int(rng() % 256);
    f.req = rng() % 2 ? "Y" : "N";
    f.help = randomText(rng, 12), f.dbf = randomText(rng, 10), f.pfunc = randomText(rng, 6);
    f.kind = 1 + int(rng() % 5);
    f.low = randomText(rng, 30, true), f.high = randomText(rng, 30, true), f.listOrFile = randomText(rng, 12);
    f.formula = randomText(rng, 90);
    f.u1 = randomText(rng, 12), f.u2 = randomText(rng, 12), f.u3 = randomText(rng, 12);
    return f;
}

// One of the screen files a set is made of, by its kind.
std::string screenFile(std::mt19937& rng, int kind) {
    std::vector<FieldPlan> fields(std::size_t(kind == 0 ? 0 : kind == 4 ? 130 : 1 + rng() % 40));
    for (FieldPlan& f : fields) f = randomField(rng);
    switch (kind) {
        case 1: return atrText(fields, int(fields.size()) + 1 + int(rng() % 5));  // fewer sections than declared
        case 2: {  // a section broken off at one of its number lines
            std::string text = atrText(fields);
            std::size_t at = text.rfind("<<FIELD>>\r\n");
            for (int line = 1 + int(rng() % 15); line > 0; --line) at = text.find("\r\n", at) + 2;
            return text.insert(at, "x");
        }
        case 3: return atrText(fields).substr(0, 40 + rng() % 400);  // cut short anywhere
        default: return atrText(fields);
    }
}

// Loads the screens of a random set in a random order into two screen data: one takes whole
// sections at once, the other every section line by line. The two agree after every load; a node
// the load did not fill keeps the texts it had; and what a screen's nodes view does not change
// when its attribute file is read again in between.
TEST(ScreenWalk, FieldTablesAgreeWithTheLineByLineFill) {
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        ScratchDir d;
        std::vector<std::string> names;
        for (int kind = 0; kind <= 5; ++kind) {
            names.push_back("S" + std::to_string(kind));
            d.write(names.back() + ".ATR", screenFile(rng, kind));
            backdate(d.dir() + names.back() + ".ATR");
        }
        names.push_back("NOATR");  // the screen file gives the border
        std::string scr(3968, '\0');
        scr[3952] = 0x0B;
        d.write("NOATR.SCR", scr);
        names.push_back("NONE");  // neither file

        auto whole = std::make_unique<ScreenData>();
        auto byLine = std::make_unique<ScreenData>();
        byLine->takeWholeSections = false;
        if (seed % 2) whole->leftoverTexts.renewAt = 1;  // the store of kept texts renewed after every load
        for (int step = 0; step < 30; ++step) {
            const std::string& name = names[rng() % names.size()];
            SCOPED_TRACE("step " + std::to_string(step) + " " + name);
            const Loaded before = loadedOf(*whole);
            freeScreenTables(whole->fields);
            freeScreenTables(byLine->fields);
            const bool ok = loadScreen(*whole, d.dir(), d.dir(), name);
            EXPECT_EQ(loadScreen(*byLine, d.dir(), d.dir(), name), ok);
            const Loaded after = loadedOf(*whole);
            ASSERT_EQ(after, loadedOf(*byLine));
            expectNothingViewsTheSpare(*whole);
            expectNothingViewsTheSpare(*byLine);
            for (std::size_t i = 0; i < kFieldPoolSize; ++i) {
                if (whole->fields.node[i].loadedBy == whole->loads) continue;
                EXPECT_EQ(after.nodes[i].texts, before.nodes[i].texts) << i;
            }

            // Another reading of the same file, or of a rewritten one, leaves the nodes as they are.
            if (rng() % 3 == 0) {
                const std::string other = names[rng() % 6];
                d.write(other + ".ATR", screenFile(rng, int(rng() % 6)));
                backdate(d.dir() + other + ".ATR", step + 1);
                int err = 0;
                readAttributeFile(whole->attributeFiles, d.dir() + other + ".ATR", err);
                readAttributeFile(whole->attributeFiles, d.dir() + name + ".ATR", err);
                ASSERT_EQ(loadedOf(*whole), after);
            }
        }
    }
}

// A broken section leaves its node with the picture function and database-file name the node
// held before; those must outlive the pools of the loads after it.
TEST(ScreenWalk, ABrokenSectionKeepsTheNodesOldTexts) {
    ScratchDir d;
    std::vector<FieldPlan> full(kFieldPoolSize);
    for (int i = 0; i < kFieldPoolSize; ++i) {
        full[std::size_t(i)].row = 1 + i % 24;
        full[std::size_t(i)].dbf = "DB" + std::to_string(i);
        full[std::size_t(i)].pfunc = "@" + std::to_string(i % 100);
    }
    d.write("FULL.ATR", atrText(full));
    FieldPlan first;
    first.name = "ONE", first.colours = 77;
    std::string broken = atrText({first});
    broken.replace(broken.find("\r\n77\r\n"), 6, "\r\nxx\r\n");  // the colours line, before the dbf name
    d.write("BROKEN.ATR", broken);
    d.write("OTHER.ATR", atrText({FieldPlan{}, FieldPlan{}}));
    auto sd = std::make_unique<ScreenData>();
    std::vector<std::string> kept;
    auto load = [&](const char* name) {
        freeScreenTables(sd->fields);
        return loadScreen(*sd, d.dir(), d.dir(), name);
    };
    ASSERT_TRUE(load("FULL"));
    ASSERT_FALSE(load("BROKEN"));
    expectNothingViewsTheSpare(*sd);
    const FieldNode& n = sd->fields.node[std::size_t(fieldNodeNumbered(sd->fields, 1))];
    EXPECT_EQ(n.name, "ONE");
    const std::string dbf(n.dbfName), pfunc(n.pictureFunction);
    EXPECT_TRUE(dbf.starts_with("DB"));
    const Loaded after = loadedOf(*sd);
    // The node is given back and not taken again by the next screens.
    ASSERT_TRUE(load("OTHER"));
    ASSERT_TRUE(load("OTHER"));
    const Loaded later = loadedOf(*sd);
    for (std::size_t i = 0; i < kFieldPoolSize; ++i) {
        if (sd->fields.node[i].loadedBy == sd->loads) continue;
        EXPECT_EQ(later.nodes[i].texts, after.nodes[i].texts) << i;
    }
}

// The run's walk: each screen made current, each of its fields made current, the current field
// record as the compiled screen file's bytes give it; also after the file was rewritten (as a
// program started by EXEC may do) and taken in again, and after it was cut short.
class RecordWalk : public ::testing::Test {
protected:
    ScratchDir d;
    std::unique_ptr<Machine> machine = openHeadlessMachine("", false);
    std::unique_ptr<GenRun> run = std::make_unique<GenRun>(*machine);
    std::vector<std::string> names{"A", "B", "EMPTY", "FEW", "C"};

    void SetUp() override {
        std::mt19937 rng(7);
        d.screenList(names);
        for (const std::string& name : names) {
            std::vector<FieldPlan> fields(name == "EMPTY" ? 0 : 3 + rng() % 20);
            for (FieldPlan& f : fields) f = randomField(rng), f.row = 1 + int(rng() % 24);
            d.write(name + ".ATR", atrText(fields, name == "FEW" ? int(fields.size()) + 4 : -1));
        }
        run->workDir = d.dir();
        run->gif.screenDir = d.dir();
        ASSERT_LE(prepareScreens(d.dir(), false, &run->screens.attributeFiles), 1);
        ScreenTable& t = run->screens.table;
        t.count = int(names.size());
        for (int s = 1; s <= t.count; ++s) t.entry[std::size_t(s)].name = names[std::size_t(s - 1)];
        ASSERT_EQ(openCompiledScreens(run->screens, d.dir()), CompiledOpen::Ok);
    }
    void TearDown() override { closeCompiledScreens(run->screens); }

    std::string compiledBytes() const { return d.read(kCompiledFileName); }

    // Field f of the current screen s made current, its record held to what the bytes say.
    void expectRecord(const std::string& bytes, int s, int f) {
        long p = long(names.size()) + f;  // after the header and the screen records
        for (int before = 1; before < s; ++before) p += std::uint8_t(bytes[std::size_t(before) * kRecordSize + 26]);
        const bool inFile = (p + 1) * long(kRecordSize) <= long(bytes.size());
        EXPECT_EQ(makeFieldCurrent(*run, f), inFile) << f;
        ASSERT_NE(run->fieldCursor, kNoNode);
        EXPECT_EQ(run->screens.fields.node[std::size_t(run->fieldCursor)].number, f);
        lastField = f;
        if (!inFile) return;
        FieldRecord want;
        decodeFieldRecord(reinterpret_cast<const std::uint8_t*>(bytes.data()) + p * long(kRecordSize), want);
        const FieldRecord& got = run->screens.record;
        EXPECT_EQ(got.typeText, want.typeText) << f;
        EXPECT_EQ(got.name, want.name) << f;
        EXPECT_EQ(got.initial, want.initial) << f;
        EXPECT_EQ(std::vector<int>({got.firstTime, got.chainLink, got.baseLength, got.dbfNumber}),
                  std::vector<int>({want.firstTime, want.chainLink, want.baseLength, want.dbfNumber}))
            << f;
    }
    // Every screen made current and each of its fields.
    void walkAndCompare(const std::string& bytes) {
        for (int s = 1; s <= int(names.size()); ++s) {
            SCOPED_TRACE("screen " + names[std::size_t(s - 1)]);
            makeScreenCurrent(*run, s);
            const ScreenData& sd = run->screens;
            int nodes = 0;
            for (std::int16_t i = sd.fields.first; i != kNoNode; i = sd.fields.node[std::size_t(i)].next) ++nodes;
            for (int f = 1; f <= std::min(nodes, int(sd.current.fieldTotal)); ++f) expectRecord(bytes, s, f);
        }
    }
    int lastField = 0;
};

TEST_F(RecordWalk, RecordsFollowTheCompiledFile) {
    std::string bytes = compiledBytes();
    walkAndCompare(bytes);

    // Rewritten: every name and type text changed, the declared counts kept.
    for (std::size_t p = names.size() + 1; (p + 1) * kRecordSize <= bytes.size(); ++p) {
        std::uint8_t* rec = reinterpret_cast<std::uint8_t*>(bytes.data()) + p * kRecordSize;
        rec[1] = std::min<std::uint8_t>(rec[1], 14), rec[17] = 16, rec[34] = 3;
        std::fill(rec + 18, rec + 34, std::uint8_t('a' + p % 26));
        std::fill(rec + 35, rec + 38, std::uint8_t('0' + p % 10));
        rec[120] = std::uint8_t(p);
    }
    d.write(kCompiledFileName, bytes);
    reloadCompiledScreens(run->screens);
    expectRecord(bytes, int(names.size()), lastField);  // the field that was current, taken again
    walkAndCompare(bytes);

    // Cut short in the middle of the third screen's records.
    bytes.resize(bytes.size() / 2 / kRecordSize * kRecordSize + 50);
    d.write(kCompiledFileName, bytes);
    reloadCompiledScreens(run->screens);
    walkAndCompare(bytes);
}

}  // namespace
}  // namespace vantor
