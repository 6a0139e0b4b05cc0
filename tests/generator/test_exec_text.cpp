/*
 * Checks three pure text helpers behind the EXEC and BEGIN directives with tables of inputs and
 * results, without starting a program.
 */
#include <gtest/gtest.h>

#include "generator/interact/interact.h"

namespace vantor {
namespace {

// A run of any length shrinks to one backslash, so the four before "server" leave one, and a
// single one stays as it is.
TEST(ExecText, RunsOfBackslashesBecomeOne) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"copy C:\\\\OUT\\\\A.PAS B:\\", "copy C:\\OUT\\A.PAS B:\\"},
        {"\\\\\\\\server\\\\\\share", "\\server\\share"},
        {"no backslash", "no backslash"},
        {"", ""},
        {"a\\b\\\\", "a\\b\\"},
    };
    for (const auto& c : cases) EXPECT_EQ(reduceBackslashes(c.in), c.out) << c.in;
}

// The directory is put in front only if the name has no drive or path of its own, and .LNG is
// added only if its last part has no extension: the dots of ..\LANG\BASIC do not count as one.
TEST(ExecText, LanguageModuleProgram) {
    struct {
        const char* dir;
        const char* name;
        const char* path;
    } cases[] = {
        {"C:\\TPL\\", "XYZ", "C:\\TPL\\XYZ.LNG"},
        {"/home/ann/tpl/", "c", "/home/ann/tpl/c.LNG"},
        {"C:\\TPL\\", "PASCAL.EXE", "C:\\TPL\\PASCAL.EXE"},
        {"C:\\TPL\\", "D:\\LANG\\X.EXE", "D:\\LANG\\X.EXE"},
        {"C:\\TPL\\", "D:X", "D:X.LNG"},
        {"/tpl/", "/opt/lng/cobol", "/opt/lng/cobol.LNG"},
        {"C:\\TPL\\", "..\\LANG\\BASIC", "..\\LANG\\BASIC.LNG"},
    };
    for (const auto& c : cases) EXPECT_EQ(languageModulePath(c.dir, c.name), c.path) << c.name;
}

// Codes 2 and 3 share a text, and a code without a text of its own is shown by number.
TEST(ExecText, StartFailureReasons) {
    EXPECT_EQ(dosErrorReason(2), "File not found");
    EXPECT_EQ(dosErrorReason(3), "File not found");
    EXPECT_EQ(dosErrorReason(4), "Too many files open");
    EXPECT_EQ(dosErrorReason(8), "Insufficient memory");
    EXPECT_EQ(dosErrorReason(5), "DOS ERROR 5");
    EXPECT_EQ(dosErrorReason(11), "DOS ERROR 11");
}

}  // namespace
}  // namespace vantor
