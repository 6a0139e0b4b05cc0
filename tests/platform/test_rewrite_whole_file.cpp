// A whole file written over in place: the bytes afterwards are exactly the new ones, whatever the
// file held, and it stays the same file (hard links see the new bytes, the mode is kept).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files_fixture.h"
#include "platform/dos_files.h"

namespace vantor {
namespace {

using filetest::TempDir;

std::string contents(const std::string& path) {
    std::string data;
    EXPECT_EQ(readWholeFile(path, data), 0) << path;
    return data;
}

TEST(RewriteWholeFile, LeavesExactlyTheNewBytes) {
    struct Case {
        const char* what;
        std::string before;  // empty: no file there
        std::string after;
    };
    const Case cases[] = {
        {"no file yet", "", "made\r\n\x1a"},
        {"longer file before", std::string(70000, 'x'), "short\x1a"},
        {"shorter file before", "ab", std::string(5000, 'y')},
        {"emptied", "something", ""},
        {"same length", "12345", "abcde"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TempDir t;
        std::string path = t / "qde$$$$$.tmp";
        if (!k.before.empty()) t.file("qde$$$$$.tmp", k.before);
        ASSERT_EQ(rewriteWholeFile(path, k.after), 0);
        EXPECT_EQ(contents(path), k.after);
    }
}

TEST(RewriteWholeFile, StaysTheSameFile) {
    TempDir t;
    std::string path = t.file("qdp$$$$$.tmp", std::string(1000, 'o'));
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    std::string link = t / "other";
    ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);
    struct stat before {}, after {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    ASSERT_EQ(rewriteWholeFile(path, "new"), 0);
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 0777, 0640u);
    EXPECT_EQ(contents(link), "new");
}

TEST(RewriteWholeFile, ErrorsAsWriteWholeFile) {
    TempDir t;
    EXPECT_EQ(rewriteWholeFile("/dev/full", "abc"), doserr::DiskFull);
    EXPECT_EQ(rewriteWholeFile(t / "NODIR/x.tmp", "abc"), writeWholeFile(t / "NODIR/x.tmp", "abc"));
    t.dir("Dir");
    EXPECT_EQ(rewriteWholeFile(t / "Dir", "abc"), doserr::AccessDenied);
}

}  // namespace
}  // namespace vantor
