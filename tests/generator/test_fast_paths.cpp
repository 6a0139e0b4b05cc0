// The shortcuts the generator takes on its busiest paths must give what the long way gives: a line
// scanned many bytes at a time, macro tables searched only as far as they were ever filled, and
// template files taken again from memory without asking the disk.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "generator/core/include_output.h"
#include "generator/flow/string_primitives.h"
#include "generator/flow/user_macros.h"
#include "test_engine_fixture.h"

namespace vantor {
namespace {

using testing::EngineRun;

// Every length and place, so that a token's opening bytes fall into each part of a scan: a whole
// 16-byte step, the overlapping last step, and lines too short for either.
TEST(FastPaths, FindTokenSeesATokenWhereverItLies) {
    for (std::size_t n = 0; n <= 70; ++n) {
        std::string plain(n, 'a');
        std::size_t start = 9, end = 9;
        ASSERT_TRUE(findToken(plain, false, start, end));
        EXPECT_EQ(start, 0u) << n;
        // Bytes above 7Fh are text like any other (a signed compare would take them for low ones).
        std::string high(n, '\xB3');
        ASSERT_TRUE(findToken(high, false, start, end));
        EXPECT_EQ(start, 0u) << n;
        for (std::size_t p = 0; p + 5 <= n; ++p) {
            std::string macro = std::string(p, 'a') + "{{X}}" + std::string(n - p - 5, 'a');
            ASSERT_TRUE(findToken(macro, false, start, end));
            EXPECT_EQ(start, p + 1) << n << " " << p;
            EXPECT_EQ(end, p + 4) << n << " " << p;
            std::string directive = std::string(p, 'a') + "<<X>>" + std::string(n - p - 5, 'a');
            ASSERT_TRUE(findToken(directive, true, start, end));
            EXPECT_EQ(start, p + 1) << n << " " << p;
        }
        for (std::size_t p = 0; p + 3 <= n; ++p) {
            std::string commentEnd = std::string(p, 'a') + "*>>" + std::string(n - p - 3, 'a');
            ASSERT_TRUE(findToken(commentEnd, false, start, end));
            EXPECT_EQ(start, p + 1) << n << " " << p;
            EXPECT_EQ(end, p + 2) << n << " " << p;
        }
    }
}

TEST(FastPaths, MacroTablesFindWhatTheyHoldAfterAnyHistory) {
    UserMacroTables t;
    clearUserMacros(t);
    EXPECT_EQ(stringMacroValue(t, "A"), nullptr);
    EXPECT_EQ(findStringMacro(t, "A").free, 1);
    for (int i = 0; i < kStringMacros; ++i) ASSERT_EQ(defineStringMacro(t, "S" + std::to_string(i), "v"), MacroDefinition::Done);
    for (int i = 0; i + 1 < kStringMacros; ++i) ASSERT_TRUE(removeStringMacro(t, "S" + std::to_string(i)));
    // Only the last entry is left: it is still found, and the first entry is the free one.
    EXPECT_EQ(findStringMacro(t, "S127").found, kStringMacros);
    EXPECT_EQ(findStringMacro(t, "NEW").free, 1);
    ASSERT_EQ(defineStringMacro(t, "NEW", "n"), MacroDefinition::Done);
    EXPECT_EQ(findStringMacro(t, "NEW").found, 1);
    // A name moving to the other table leaves this one.
    ASSERT_EQ(defineBooleanMacro(t, "S127", true), MacroDefinition::Done);
    EXPECT_EQ(stringMacroValue(t, "S127"), nullptr);
    bool value = false;
    EXPECT_TRUE(booleanMacroValue(t, "S127", value));
    EXPECT_TRUE(value);
    clearUserMacros(t);
    EXPECT_EQ(stringMacroValue(t, "NEW"), nullptr);
    EXPECT_FALSE(booleanMacroValue(t, "S127", value));
    for (int i = 0; i < kBooleanMacros; ++i) ASSERT_EQ(defineBooleanMacro(t, "B" + std::to_string(i), true), MacroDefinition::Done);
    EXPECT_EQ(defineBooleanMacro(t, "ONEMORE", true), MacroDefinition::TableFull);
}

// A template file read a while after it last changed is taken again from memory; when this run
// itself writes the file (an output file of the same name, or a program it starts), the next
// include must see what was written.
TEST(FastPaths, AFileTheRunWritesIsReadAgain) {
    EngineRun e;
    const std::string part = (e.dir / "PART.TPL").string();
    auto age = [&] {
        // An hour old: the copy read from it is one the reader trusts.
        struct stat st {};
        ASSERT_EQ(stat(part.c_str(), &st), 0);
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        times[1].tv_sec -= 3600;
        ASSERT_EQ(utimensat(AT_FDCWD, part.c_str(), times, 0), 0);
    };
    auto firstLine = [&] {
        EXPECT_EQ(openReader(e.run->reader, part), 0);
        loadBlock(e.run->reader);
        std::string line = e.nextLine();
        closeReader(e.run->reader);
        return line;
    };
    std::ofstream(part, std::ios::binary) << "old text\r\n";
    age();
    EXPECT_EQ(firstLine(), "old text");
    EXPECT_EQ(firstLine(), "old text");

    ASSERT_EQ(createOutputFile(*e.run, part), 0);
    EXPECT_EQ(firstLine(), "");  // created anew: empty until the output is written
    writeOutput(*e.run, "written by the run\r\n");
    ASSERT_EQ(closeOutputFile(*e.run), 0);
    EXPECT_EQ(firstLine(), "written by the run");

    // A program started by the run: the output is flushed first, then the program writes.
    age();
    EXPECT_EQ(firstLine(), "written by the run");
    flushOutput(*e.run);
    std::ofstream(part, std::ios::binary) << "written by a program\r\n";
    EXPECT_EQ(firstLine(), "written by a program");
}

}  // namespace
}  // namespace vantor
