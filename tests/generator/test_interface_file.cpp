/*
 * Writes small interface files into a temporary directory and checks how they are read: the marker
 * on the first line, then output directory and name, template directory and name, screen directory
 * and the screen names. A missing or unreadable file and a wrong marker give different results,
 * and the error file written for the caller is compared byte by byte.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "generator/core/interface_file.h"

namespace vantor {
namespace {

class InterfaceFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X's in place with the name it chose.
        char tmpl[] = "/tmp/vantor-gif-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = std::string(tmpl) + "/";
    }
    void TearDown() override { (void)!system(("rm -rf '" + dir + "'").c_str()); }
    void writeGif(std::initializer_list<std::string> lines) {
        std::ofstream f(dir + "VNTRC.GIF", std::ios::binary);
        for (const std::string& l : lines) f << l << "\r\n";
    }
    std::string dir;
    InterfaceValues v;
};

// Of the six lines after the screen directory, the blank and empty ones are dropped and the rest
// move up, giving three screens. Names are upper-cased and cut to 15 characters. A directory gets
// the kind of separator it already uses, and keeps its case until the full path is built.
TEST_F(InterfaceFileTest, ReadsValuesAndSkipsEmptySlots) {
    std::initializer_list<std::string> lines = {"VNTRC.GIF", "c:\\apps", "demo.prg", "C:\\TPL\\", "main.tpl",
                                                "/scr", "cust", "  ", "", "", "orders ",
                                                std::string(20, 'z')};
    writeGif(lines);  // 12 lines: the slots past the end read as empty
    ASSERT_EQ(readInterfaceFile(dir, v), InterfaceRead::Done);
    EXPECT_EQ(v.outputDir, "c:\\apps\\");
    EXPECT_EQ(v.templateDir, "C:\\TPL\\");
    EXPECT_EQ(v.screenDir, "/scr/");
    EXPECT_EQ(v.screenCount, 3);
    EXPECT_EQ(v.screens[0], "CUST");
    EXPECT_EQ(v.screens[1], "ORDERS ");  // blanks stay as read
    EXPECT_EQ(v.screens[2], std::string(15, 'Z'));
    EXPECT_EQ(outputPath(v), "C:\\APPS\\DEMO.PRG");
    EXPECT_EQ(templatePath(v), "C:\\TPL\\MAIN.TPL");
}

// The cut to 80 characters comes before the separator is added, so a directory of 85 becomes 81
// long.
TEST_F(InterfaceFileTest, LongValuesAreCutAndEmptyDirectoriesBecomeABackslash) {
    writeGif({"VNTRC.GIF", "", std::string(90, 'o'), std::string(85, 'd'), "t.tpl", ""});
    ASSERT_EQ(readInterfaceFile(dir, v), InterfaceRead::Done);
    EXPECT_EQ(v.outputDir, "\\");
    EXPECT_EQ(v.outputName, std::string(80, 'o'));
    EXPECT_EQ(v.templateDir, std::string(80, 'd') + "\\");
    EXPECT_EQ(v.screenCount, 0);
}

TEST_F(InterfaceFileTest, WrongMarkerAndMissingFile) {
    EXPECT_EQ(readInterfaceFile(dir, v), InterfaceRead::Unreadable);
    // The marker is compared with its case, and after a mismatch none of the following lines is
    // stored.
    writeGif({"vntrc.gif", "C:\\OUT", "X.PRG", "C:\\TPL", "M.TPL", "C:\\SCR", "A"});
    EXPECT_EQ(readInterfaceFile(dir, v), InterfaceRead::WrongMarker);
    EXPECT_EQ(v.outputName, "");
    EXPECT_EQ(v.screenCount, 0);
    // A directory in its place cannot be read either.
    (void)!system(("rm '" + dir + "VNTRC.GIF' && mkdir '" + dir + "VNTRC.GIF'").c_str());
    EXPECT_EQ(readInterfaceFile(dir, v), InterfaceRead::Unreadable);

    ASSERT_EQ(writeInterfaceErrorFile(dir), 0);
    std::ifstream f(dir + "qde$$$$$.tmp", std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    EXPECT_EQ(s.str(), "< Fatal error >\r\n  Error reading file VNTRC.GIF\r\n");
}

}  // namespace
}  // namespace vantor
