// An attribute file read once serves the screen preparation and the loader while the file on disk
// stays the same; a file changed in any way between uses is read again. Also the field cursor's
// move by number, which field loops make for every field.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <thread>
#include <chrono>

#include "generator/core/gen_run.h"
#include "generator/flow/block_stacks.h"
#include "generator/screendata/attribute_file.h"
#include "generator/screendata/compiled_screen.h"
#include "generator/screendata/screen_tables.h"
#include "test_engine_fixture.h"
#include "test_screen_fixture.h"

namespace vantor {
namespace {

using testing::atrText;
using testing::FieldPlan;
using testing::ScratchDir;

// Dates a file back to a fixed day long past: a reading of it may be kept.
void backdate(const std::string& path) {
    struct timespec times[2] = {{978307200, 0}, {978307200, 0}};  // 2001-01-01
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

std::vector<FieldPlan> fieldsNamed(std::initializer_list<const char*> names) {
    std::vector<FieldPlan> v;
    int row = 1;
    for (const char* n : names) {
        FieldPlan f;
        f.name = n;
        f.row = row++;
        v.push_back(f);
    }
    return v;
}

// A.ATR with fields of these names, dated back so that its reading may be kept; its path.
std::string keptFile(const ScratchDir& d, std::initializer_list<const char*> names) {
    const std::string path = d.dir() + "A.ATR";
    d.write("A.ATR", atrText(fieldsNamed(names)));
    backdate(path);
    return path;
}

std::string firstName(const ParsedAttributeFile* p) {
    return p && !p->sections.empty() ? std::string(sectionTexts(*p, p->sections[0])[AtrText::Name]) : std::string("(none)");
}

TEST(AttributeCache, AnUnchangedFileIsReadOnce) {
    ScratchDir d;
    const std::string path = keptFile(d, {"ONE", "TWO"});
    AttributeCache c;
    int err = -1;
    const ParsedAttributeFile* p = readAttributeFile(c, path, err);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(err, 0);
    ASSERT_EQ(p->sections.size(), 2u);
    EXPECT_EQ(sectionTexts(*p, p->sections[1])[AtrText::Name], "TWO");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(firstName(readAttributeFile(c, path, err)), "ONE");
    EXPECT_EQ(c.parses, 1);
}

TEST(AttributeCache, AFileChangedBetweenUsesIsReadAgain) {
    struct Case {
        const char* what;
        void (*change)(const ScratchDir&, const std::string& path);
        const char* expected;  // first field name afterwards; nullptr: the file no longer opens
    };
    const Case cases[] = {
        {"edited in place, same size",
         [](const ScratchDir& d, const std::string&) { d.write("A.ATR", atrText(fieldsNamed({"SIX"}))); }, "SIX"},
        {"replaced by a file of the same size and date",
         [](const ScratchDir& d, const std::string& path) {
             d.write("NEW.TMP", atrText(fieldsNamed({"TEN"})));
             backdate(d.dir() + "NEW.TMP");
             ASSERT_EQ(std::rename((d.dir() + "NEW.TMP").c_str(), path.c_str()), 0);
         },
         "TEN"},
        {"cut short, date kept",
         [](const ScratchDir& d, const std::string& path) {
             d.write("A.ATR", atrText({}));
             backdate(path);
         },
         "(none)"},
        {"removed", [](const ScratchDir&, const std::string& path) { std::remove(path.c_str()); }, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ScratchDir d;
        const std::string path = keptFile(d, {"ONE"});
        AttributeCache c;
        int err = 0;
        ASSERT_EQ(firstName(readAttributeFile(c, path, err)), "ONE");
        k.change(d, path);
        const ParsedAttributeFile* p = readAttributeFile(c, path, err);
        if (!k.expected) {
            EXPECT_EQ(p, nullptr);
            EXPECT_EQ(err, doserr::FileNotFound);
            continue;
        }
        EXPECT_EQ(firstName(p), k.expected);
        EXPECT_EQ(c.parses, 2);
    }
}

TEST(AttributeCache, AFileWrittenJustNowIsNotKept) {
    // It could change again within the same tick of the file system's clock and look the same.
    ScratchDir d;
    const std::string path = d.dir() + "A.ATR";
    d.write("A.ATR", atrText(fieldsNamed({"ONE"})));
    AttributeCache c;
    int err = 0;
    EXPECT_EQ(firstName(readAttributeFile(c, path, err)), "ONE");
    EXPECT_EQ(firstName(readAttributeFile(c, path, err)), "ONE");
    EXPECT_EQ(c.parses, 2);
}

TEST(AttributeCache, TheLoaderTakesWhatThePreparationRead) {
    ScratchDir d;
    d.screenList({"S1"});
    d.write("S1.ATR", atrText(fieldsNamed({"ONE", "TWO"})));
    backdate(d.dir() + "S1.ATR");
    auto sd = std::make_unique<ScreenData>();
    ASSERT_EQ(prepareScreens(d.dir(), false, &sd->attributeFiles), 0);
    EXPECT_EQ(sd->attributeFiles.parses, 1);
    ASSERT_TRUE(loadScreen(*sd, d.dir(), d.dir(), "S1"));
    EXPECT_EQ(sd->attributeFiles.parses, 1);
    EXPECT_EQ(sd->current.fieldTotal, 2);
    EXPECT_EQ(sd->fields.node[std::size_t(fieldNodeNumbered(sd->fields, 2))].name, "TWO");

    // Changed after BEGIN: the loader sees the new file.
    d.write("S1.ATR", atrText(fieldsNamed({"RED", "TAN", "ASH"})));
    freeScreenTables(sd->fields);
    ASSERT_TRUE(loadScreen(*sd, d.dir(), d.dir(), "S1"));
    EXPECT_EQ(sd->attributeFiles.parses, 2);
    EXPECT_EQ(sd->current.fieldTotal, 3);
    EXPECT_EQ(sd->fields.node[std::size_t(fieldNodeNumbered(sd->fields, 3))].name, "ASH");
}

// While a run counts its own changes to files, a reading found unchanged a moment ago is taken
// again without asking the disk; a change of this program's (the count moves) or the moment
// passing ends that, and the file is checked again.
TEST(AttributeCache, AReadingFoundAMomentAgoIsTrustedUntilThisProgramChangesAFile) {
    struct Case {
        const char* what;
        bool countMoves;
        int waitMs;
        const char* expected;  // first field name after another program's change
    };
    const Case cases[] = {
        {"within the moment", false, 0, "ONE"},
        {"after a change of this program's", true, 0, "SIX"},
        {"after the moment", false, 80, "SIX"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ScratchDir d;
        const std::string path = keptFile(d, {"ONE"});
        std::uint64_t changes = 1;
        trustHostFiles(&changes);
        AttributeCache c;
        int err = 0;
        const std::int64_t start = monotonicNow();
        ASSERT_EQ(firstName(readAttributeFile(c, path, err)), "ONE");
        d.write("A.ATR", atrText(fieldsNamed({"SIX"})));
        backdate(path);
        if (k.countMoves) ++changes;
        if (k.waitMs) std::this_thread::sleep_for(std::chrono::milliseconds(k.waitMs));
        const std::string got = firstName(readAttributeFile(c, path, err));
        trustHostFiles(nullptr);
        // A machine so busy that the moment passed on the way proves nothing either way.
        if (std::string(k.expected) == "ONE" && monotonicNow() - start >= kFileTrustedFor * 3 / 4) continue;
        EXPECT_EQ(got, k.expected);
        EXPECT_EQ(c.parses, std::string(k.expected) == "ONE" ? 1 : 2);
    }
}

// The field cursor lands on the field of the number asked for, also after a removal renumbered
// the table, and a number past the declared total is still the walk's fatal error.
TEST(FieldCursor, MovesByNumber) {
    testing::EngineRun e;
    GenRun& run = *e.run;
    FieldTable& t = run.screens.fields;
    for (int r = 1; r <= 4; ++r) newFieldNode(t, r, 10 * r);
    run.screens.current.fieldTotal = 4;
    for (int n = 1; n <= 4; ++n) {
        moveToField(run, n);
        ASSERT_NE(run.fieldCursor, kNoNode);
        EXPECT_EQ(t.node[std::size_t(run.fieldCursor)].row, n) << n;
    }
    removeFieldNode(t, 2, 20);
    moveToField(run, 2);
    EXPECT_EQ(t.node[std::size_t(run.fieldCursor)].row, 3);
    moveToField(run, 3);
    EXPECT_EQ(t.node[std::size_t(run.fieldCursor)].row, 4);

    run.screens.current.fieldTotal = 2;
    EXPECT_NE(e.stopCode([&] { moveToField(run, 3); }), -1);
    EXPECT_NE(e.messages().find("  Unidentifiable error"), std::string::npos);
}

}  // namespace
}  // namespace vantor
