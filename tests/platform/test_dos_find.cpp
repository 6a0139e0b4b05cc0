#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos_files.h"
#include "tests/platform/files_fixture.h"

namespace vantor {
namespace {

using filetest::ScopedCwd;
using filetest::ScopedEnv;
using filetest::TempDir;

// Name and extension are matched apart (the extension follows the last "."); "*" takes the rest
// of its part, "?" one character or nothing at the part's end; no 8.3 limit on either part.
TEST(DosFind, WildcardTable) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "DEMO.TPL", true},
        {"*.*", "README", true},  // every name, with a dot or without
        {"*", "README", true},
        {"*", "DEMO.TPL", false},  // "*" alone: only names without extension
        {"*.", "README", true},
        {"*.", "DEMO.TPL", false},
        {"*.TPL", "demo.tpl", true},  // case does not matter
        {"*.TPL", "Order.Tpl", true},
        {"*.TPL", "DEMO.TP", false},
        {"*.TPL", "DEMO.TPLX", false},
        {"*.TPL", "TPL", false},
        {"A?C.*", "ABC.X", true},
        {"A?C.*", "AC.X", false},  // "?" inside a part needs a character
        {"A?C.*", "ABBC.X", false},
        {"DEMO?.*", "DEMO.TPL", true},  // "?" at the part's end may match nothing
        {"DEMO?.*", "DEMO1.TPL", true},
        {"DEMO?.*", "DEMO12.TPL", false},
        {"*.T??", "A.T", true},
        {"*.T??", "A.TPLX", false},
        {"DEMO.", "DEMO", true},
        {"DEMO.", "DEMO.TPL", false},
        {"DEMO", "demo", true},
        {"DEMO", "DEMOS", false},
        {"D*", "DEMO", true},
        {"D*X.TPL", "DEMO.TPL", true},  // after "*" the rest of the part is not looked at
        {"D*.TPL", "EDEMO.TPL", false},
        {"*.SCR", "archive.tar.scr", true},  // the extension is after the last dot
        {"ARCHIVE.*", "archive.tar.gz", false},
        {"ARCHIVE.TAR.*", "archive.tar.gz", true},
        {"CUSTOMERORDERS.TEMPLATE", "CustomerOrders.template", true},  // long names as written
        {"CUSTOMER.TEM", "CustomerOrders.template", false},
        {"????????.???", "ABCDEFGH.TPL", true},
        {"????????.???", "ABCDEFGHI.TPL", false},
        {"", "DEMO", false},
        {"*.*", "", false},
    };
    for (const Case& k : cases) EXPECT_EQ(dosWildcardMatch(k.pattern, k.name), k.match) << k.pattern << " " << k.name;
}

std::vector<std::string> findAll(std::string_view pattern, int& firstErr) {
    std::vector<std::string> names;
    DosFindRecord rec;
    firstErr = dosFindFirst(pattern, rec);
    for (int err = firstErr; err == 0; err = dosFindNext(rec)) names.push_back(rec.name);
    EXPECT_EQ(dosFindNext(rec), doserr::NoMoreFiles);  // and it stays ended
    return names;
}

// The names readdir gives, in its order, that are in wanted.
std::vector<std::string> directoryOrder(const std::string& dir, const std::set<std::string>& wanted) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (wanted.count(e->d_name)) names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

TEST(DosFind, NormalFilesOnlyInDirectoryOrder) {
    TempDir t;
    for (const char* f : {"Work/DEMO.TPL", "Work/order.tpl", "Work/readme", "Work/a.scr", "Work/.hidden.tpl",
                          "Work/Sub.tpl/inner.tpl", "root.scr"})
        t.file(f, "1234");
    ScopedEnv c("VANTOR_DRIVE_C", t.path());
    ScopedCwd keep;
    int err;
    std::set<std::string> tpl = {"DEMO.TPL", "order.tpl"};
    EXPECT_EQ(findAll("C:\\WORK\\*.TPL", err), directoryOrder(t / "Work", tpl));
    EXPECT_EQ(err, 0);
    EXPECT_EQ(findAll("c:/work/*.tpl", err), directoryOrder(t / "Work", tpl));
    std::set<std::string> all = {"DEMO.TPL", "order.tpl", "readme", "a.scr"};
    EXPECT_EQ(findAll("C:\\WORK\\*.*", err), directoryOrder(t / "Work", all));
    EXPECT_EQ(findAll("C:\\WORK\\*", err), std::vector<std::string>{"readme"});
    EXPECT_EQ(findAll("C:\\WORK\\ORDER.TPL", err), std::vector<std::string>{"order.tpl"});
    ASSERT_EQ(dosChdir("C:\\WORK"), 0);
    EXPECT_EQ(findAll("*.SCR", err), std::vector<std::string>{"a.scr"});  // no directory part
    EXPECT_EQ(findAll("C:*.SCR", err), std::vector<std::string>{"root.scr"});  // the drive's directory
}

TEST(DosFind, SizeAndPackedDateTime) {
    TempDir t;
    std::string path = t.file("F.DAT", std::string(1234, 'x'));
    std::tm tm{};
    tm.tm_year = 2024 - 1900;
    tm.tm_mon = 2;
    tm.tm_mday = 15;
    tm.tm_hour = 13;
    tm.tm_min = 45;
    tm.tm_sec = 31;
    tm.tm_isdst = -1;
    timespec times[2] = {{mktime(&tm), 0}, {mktime(&tm), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    DosFindRecord rec;
    ASSERT_EQ(dosFindFirst(t / "*.DAT", rec), 0);
    EXPECT_EQ(rec.name, "F.DAT");
    EXPECT_EQ(rec.size, 1234u);
    EXPECT_EQ(rec.date, (44 << 9) | (3 << 5) | 15);
    EXPECT_EQ(rec.time, (13 << 11) | (45 << 5) | 15);  // seconds in steps of two
}

TEST(DosFind, NoMatchAndMissingDirectory) {
    TempDir t;
    t.file("Work/a.txt");
    ScopedEnv c("VANTOR_DRIVE_C", t.path());
    ScopedEnv q("VANTOR_DRIVE_Q", std::nullopt);
    struct Case {
        const char* pattern;
        int err;
    } cases[] = {
        {"C:\\WORK\\*.TPL", doserr::NoMoreFiles},
        {"C:\\WORK\\", doserr::NoMoreFiles},
        {"C:\\EMPTY\\*.*", doserr::PathNotFound},
        {"C:\\WORK\\A.TXT\\*.*", doserr::PathNotFound},
        {"Q:\\*.*", doserr::PathNotFound},
    };
    for (const Case& k : cases) {
        DosFindRecord rec;
        rec.name = "old";
        EXPECT_EQ(dosFindFirst(k.pattern, rec), k.err) << k.pattern;
        EXPECT_EQ(dosFindNext(rec), doserr::NoMoreFiles) << k.pattern;
    }
}

}  // namespace
}  // namespace vantor
