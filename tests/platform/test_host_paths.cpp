#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include <strings.h>

#include <gtest/gtest.h>

#include "platform/dos_files.h"
#include "platform/machine.h"
#include "platform/program_start.h"
#include "platform/text.h"
#include "tests/platform/files_fixture.h"

namespace vantor {
namespace {

using filetest::ScopedCwd;
using filetest::ScopedEnv;
using filetest::TempDir;

void putFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// "@" in an expectation stands for the temporary directory.
std::string expand(std::string s, const std::string& dir) {
    if (std::size_t at = s.find('@'); at != std::string::npos) s.replace(at, 1, dir);
    return s;
}

TEST(HostPath, RulesForSeparatorsDrivesAndCase) {
    TempDir t;
    t.file("Work/Demo.tpl", "x");
    t.dir("Work/Sub");
    ScopedEnv c("VANTOR_DRIVE_C", t.path());
    ScopedEnv d("VANTOR_DRIVE_D", t / "Work");
    ScopedEnv q("VANTOR_DRIVE_Q", std::nullopt);
    struct Case {
        std::string in;
        int err;
        std::string host;
    } cases[] = {
        {"C:\\WORK\\DEMO.TPL", 0, "@/Work/Demo.tpl"},
        {"c:/work/demo.tpl", 0, "@/Work/Demo.tpl"},
        {"C:WORK\\DEMO.TPL", 0, "@/Work/Demo.tpl"},       // relative to the drive's directory
        {"C:\\WORK/DEMO.TPL", 0, "@/Work/Demo.tpl"},      // mixed separators
        {"C:\\\\WORK\\\\\\DEMO.TPL", 0, "@/Work/Demo.tpl"},  // doubled separators
        {"d:demo.tpl", 0, "@/Work/Demo.tpl"},             // lower-case drive letter
        {"C:\\WORK\\SUB\\", 0, "@/Work/Sub/"},
        {"C:\\WORK\\New.Txt", 0, "@/Work/New.Txt"},       // a new file keeps its name as given
        {"C:\\NODIR\\Sub\\F.TXT", 0, "@/NODIR/Sub/F.TXT"},  // below a missing directory: as given
        {"C:\\WORK\\..\\WORK\\.\\DEMO.TPL", 0, "@/Work/../Work/./Demo.tpl"},
        {"@/WORK/DEMO.TPL", 0, "@/Work/Demo.tpl"},        // a host path without drive
        {"C:", 0, "@"},
        {"C:\\", 0, "@/"},
        {"\\\\\\", 0, "/"},
        {"", 0, ""},
        {"Q:\\X.TXT", doserr::PathNotFound, ""},          // unmapped drive
        {"1:\\X", 0, "1:/X"},                             // not a drive letter
        {std::string("C:\\WO\0RK", 8), doserr::FileNotFound, ""},
    };
    for (const Case& k : cases) {
        std::string in = expand(k.in, t.path());
        std::string host = "junk";
        EXPECT_EQ(hostPath(in, host), k.err) << in;
        EXPECT_EQ(host, expand(k.host, t.path())) << in;
    }
}

TEST(HostPath, ExactNameWinsThenLowerCaseThenFirstInDirectoryOrder) {
    TempDir t;
    t.file("Case/abc");
    t.file("Case/ABC");
    t.file("Case/Abc");
    t.file("Case/Mix/aBC");
    t.file("Case/Mix/Abc");
    ScopedEnv c("VANTOR_DRIVE_C", t.path());
    std::string host;
    ASSERT_EQ(hostPath("C:\\CASE\\ABC", host), 0);
    EXPECT_EQ(host, t / "Case/ABC");
    ASSERT_EQ(hostPath("C:\\CASE\\abc", host), 0);
    EXPECT_EQ(host, t / "Case/abc");
    // Not spelled so: the lower-case name, wherever it stands in the directory order.
    for (const char* variant : {"ABCDE", "Abcde", "aBCDE", "AbCdE", "abCDE", "ABcde", "abcdE", "abcde"})
        t.file(std::string("Case/") + variant);
    ASSERT_EQ(hostPath("C:\\CASE\\aBcDe", host), 0);
    EXPECT_EQ(host, t / "Case/abcde");
    ASSERT_EQ(hostPath("C:\\case\\mix", host), 0);
    EXPECT_EQ(host, t / "Case/Mix");

    // No lower-case name either: the first match in directory order.
    std::string first;
    DIR* d = opendir((t / "Case/Mix").c_str());
    ASSERT_NE(d, nullptr);
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') {
            first = e->d_name;
            break;
        }
    closedir(d);
    ASSERT_EQ(hostPath("C:\\CASE\\MIX\\ABC", host), 0);
    EXPECT_EQ(host, t / ("Case/Mix/" + first));
}

TEST(HostPath, RelativePathsResolveAgainstTheCurrentDirectory) {
    TempDir t;
    t.file("Work/Demo.tpl");
    ScopedCwd keep;
    ASSERT_EQ(dosChdir(t.path()), 0);
    std::string host;
    ASSERT_EQ(hostPath("work\\demo.tpl", host), 0);
    EXPECT_EQ(host, "Work/Demo.tpl");
    ASSERT_EQ(hostPath(".\\WORK\\new.tpl", host), 0);
    EXPECT_EQ(host, "./Work/new.tpl");
    // The system upper-cases whole paths, host directories above ours included.
    ASSERT_EQ(hostPath(upperCase(t.path()) + "\\WORK\\DEMO.TPL", host), 0);
    EXPECT_EQ(host, t / "Work/Demo.tpl");
}

TEST(HostPath, CreatedFileIsNamedAsGivenInsideTheMatchedDirectory) {
    TempDir t;
    t.dir("Work");
    ScopedEnv c("VANTOR_DRIVE_C", t.path());
    ASSERT_EQ(writeWholeFile("C:\\WORK\\Out.Txt", "hello"), 0);
    EXPECT_EQ(filetest::readFile(t / "Work/Out.Txt"), "hello");
    std::string data;
    ASSERT_EQ(readWholeFile("C:\\WORK\\OUT.TXT", data), 0);  // found again upper-cased
    EXPECT_EQ(data, "hello");
}

TEST(HostPath, HostileInputNeverCrashes) {
    TempDir t;
    t.dir("X");
    ScopedCwd keep;
    ASSERT_EQ(dosChdir(t.path()), 0);
    ScopedEnv c("VANTOR_DRIVE_C", t.path());
    ScopedEnv m("VANTOR_DRIVE_M", t / "missing");
    ScopedEnv z("VANTOR_DRIVE_Z", std::nullopt);
    std::string manyParts;
    while (manyParts.size() < 10000) manyParts += "a\\";
    std::string climbing = "C:\\";
    while (climbing.size() < 10000) climbing += "x\\..\\";
    const std::string inputs[] = {"", manyParts, std::string(10000, '\\'), std::string(10000, 'n'), climbing,
                                  "\\/\\/", "C:", "C:\\", "Z:", "Z:\\F", "M:\\F.TXT", std::string("\0", 1),
                                  std::string("A\0B", 3)};
    for (const std::string& in : inputs) {
        std::string host;
        hostPath(in, host);
        DosHandle h = kNoHandle;
        EXPECT_NE(dosOpenRead(in, h), 0) << in.size();
        EXPECT_EQ(h, kNoHandle);
        EXPECT_FALSE(dosFileExists(in));
        DosFindRecord rec;
        dosFindFirst(in + "\\*.*", rec);
        dosFindFirst(in, rec);
        dosDirExists(in);
    }
    // The drive that maps to a missing directory: the path is not there, for reading and creating.
    DosHandle h;
    EXPECT_EQ(dosOpenRead("M:\\F.TXT", h), doserr::PathNotFound);
    EXPECT_EQ(dosCreate("M:\\F.TXT", h), doserr::PathNotFound);
    EXPECT_EQ(dosCreate("Z:\\F.TXT", h), doserr::PathNotFound);
    EXPECT_EQ(dosCreate(std::string("A\0B", 3), h), doserr::FileNotFound);
    EXPECT_NE(dosCreate(manyParts + "F", h), 0);
    EXPECT_NE(dosChdir(std::string(10000, 'n')), 0);
}

TEST(HostPath, ExistingPathsAndTheirNeighboursResolveAlike) {
    TempDir t;
    t.file("Work/Demo.tpl", "x");
    t.dir("Work/Sub");
    ASSERT_EQ(symlink("Work", (t / "link").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (t / "dangling").c_str()), 0);
    ScopedEnv c("VANTOR_DRIVE_C", t.path());
    struct Case {
        const char* in;
        const char* host;
    } cases[] = {
        {"C:\\Work\\Demo.tpl", "@/Work/Demo.tpl"},                  // exact
        {"C:\\WORK\\Demo.tpl", "@/Work/Demo.tpl"},                  // case differs above
        {"C:\\Work\\DEMO.TPL", "@/Work/Demo.tpl"},                  // case differs in the name
        {"C:\\Work\\Sub\\..\\Demo.tpl", "@/Work/Sub/../Demo.tpl"},
        {"C:\\Work\\..\\WORK\\SUB", "@/Work/../Work/Sub"},
        {"C:\\Work\\.\\DEMO.TPL", "@/Work/./Demo.tpl"},
        {"C:\\Work\\NoDir\\..\\DEMO.TPL", "@/Work/NoDir/../DEMO.TPL"},  // missing middle: as given below it
        {"C:\\Work\\NoDir\\Demo.tpl", "@/Work/NoDir/Demo.tpl"},
        {"C:\\Work\\Sub\\", "@/Work/Sub/"},
        {"C:\\WORK\\SUB\\", "@/Work/Sub/"},
        {"C:\\Work\\Demo.tpl\\", "@/Work/Demo.tpl/"},               // a file with a trailing separator
        {"C:\\Work\\DEMO.TPL\\", "@/Work/Demo.tpl/"},
        {"C:\\Work\\Demo.tpl\\X", "@/Work/Demo.tpl/X"},             // a file used as a directory
        {"C:\\LINK\\DEMO.TPL", "@/link/Demo.tpl"},                  // through a link
        {"C:\\link\\Sub\\", "@/link/Sub/"},
        {"C:\\DANGLING", "@/dangling"},                             // a link to nothing is still a name
        {"C:\\Work\\New.Txt", "@/Work/New.Txt"},
    };
    for (const Case& k : cases) {
        std::string host;
        EXPECT_EQ(hostPath(k.in, host), 0) << k.in;
        EXPECT_EQ(host, expand(k.host, t.path())) << k.in;
    }
    DosHandle h = kNoHandle;
    EXPECT_EQ(dosOpenRead("C:\\DANGLING", h), doserr::FileNotFound);
    EXPECT_EQ(dosOpenRead("C:\\Work\\NoDir\\..\\DEMO.TPL", h), doserr::PathNotFound);
    EXPECT_EQ(dosOpenRead("C:\\Work\\Demo.tpl\\", h), doserr::PathNotFound);
    EXPECT_FALSE(dosFileExists("C:\\DANGLING"));
    EXPECT_FALSE(dosFileExists("C:\\Work\\Demo.tpl\\"));
    EXPECT_TRUE(dosFileExists("C:\\LINK\\DEMO.TPL"));
    EXPECT_TRUE(dosDirExists("C:\\LINK"));
    EXPECT_TRUE(dosDirExists("C:\\Work\\SUB\\"));
}

TEST(HostPath, ADirectoryChangedBetweenTwoLookupsIsSeen) {
    struct Step {
        const char* what;
        void (*change)(const std::string& dir);
        const char* name;
        const char* host;  // in the step's directory
        int openRead;
    };
    const Step steps[] = {
        {"unchanged", [](const std::string&) {}, "ALPHA.TXT", "Alpha.txt", 0},
        {"missing name", [](const std::string&) {}, "BETA.TXT", "BETA.TXT", doserr::FileNotFound},
        {"renamed",
         [](const std::string& d) { ASSERT_EQ(std::rename((d + "/Alpha.txt").c_str(), (d + "/alpha.TXT").c_str()), 0); },
         "ALPHA.TXT", "alpha.TXT", 0},
        {"created", [](const std::string& d) { putFile(d + "/Beta.txt", "b"); }, "BETA.TXT", "Beta.txt", 0},
        {"removed", [](const std::string& d) { ASSERT_EQ(unlink((d + "/Alpha.txt").c_str()), 0); }, "ALPHA.TXT",
         "ALPHA.TXT", doserr::FileNotFound},
        // The modification time put back: the change time still tells.
        {"created, time put back",
         [](const std::string& d) {
             struct stat before;
             ASSERT_EQ(stat(d.c_str(), &before), 0);
             putFile(d + "/Beta.txt", "b");
             const struct timespec times[2] = {before.st_atim, before.st_mtim};
             ASSERT_EQ(utimensat(AT_FDCWD, d.c_str(), times, 0), 0);
         },
         "BETA.TXT", "Beta.txt", 0},
    };
    // A directory just made, and one left alone long enough for its listing to be kept.
    for (bool settled : {false, true}) {
        TempDir t;
        ScopedEnv c("VANTOR_DRIVE_C", t.path());
        for (std::size_t i = 0; i < std::size(steps); ++i) t.file("D" + std::to_string(i) + "/Alpha.txt", "a");
        if (settled) std::this_thread::sleep_for(std::chrono::milliseconds(150));
        for (std::size_t i = 0; i < std::size(steps); ++i) {
            const Step& s = steps[i];
            SCOPED_TRACE(std::string(s.what) + (settled ? ", settled" : ", fresh"));
            const std::string dir = t / ("D" + std::to_string(i));
            const std::string drive = "C:\\D" + std::to_string(i) + "\\";
            std::string host;
            hostPath(drive + "ALPHA.TXT", host);  // the listing as it was before the change
            s.change(dir);
            ASSERT_EQ(hostPath(drive + s.name, host), 0);
            EXPECT_EQ(host, dir + "/" + s.host);
            DosHandle h = kNoHandle;
            EXPECT_EQ(dosOpenRead(drive + s.name, h), s.openRead);
            if (h != kNoHandle) dosClose(h);
        }
    }
}

// What a name comes to by the rule, straight from the directory: as spelled when it exists, else
// its lower-case spelling, else the first case-insensitive match in directory order, else as given.
std::string byTheRule(const std::string& dir, const std::string& name) {
    struct stat st;
    if (lstat((dir + "/" + name).c_str(), &st) == 0) return name;
    std::string lower = name;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (lstat((dir + "/" + lower).c_str(), &st) == 0) return lower;
    std::string first;
    DIR* d = opendir(dir.c_str());
    while (d && first.empty())
        if (dirent* e = readdir(d)) {
            if (strcasecmp(e->d_name, name.c_str()) == 0) first = e->d_name;
        } else {
            break;
        }
    if (d) closedir(d);
    return first.empty() ? name : first;
}

// Names looked up again and again in a directory whose listing is kept (missing names, case
// variants, names as spelled, through opens, stats and plain look-ups in any order) come to what
// the rule gives, and the files open or fail as the host says.
TEST(HostPath, RepeatedLookUpsInAKeptListingFollowTheRule) {
    TempDir t;
    const char* present[] = {"Alpha.txt", "BETA.TXT", "gamma.txt", "Delta.TXT", "delta.txt", "EPS.lst"};
    for (const char* n : present) t.file(std::string("D/") + n, n);
    t.dir("D/Sub");
    ASSERT_EQ(symlink("nowhere", (t / "D/LOOSE.ATR").c_str()), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // settled: its listing is kept
    ScopedEnv c("VANTOR_DRIVE_C", t.path());
    const std::string dir = t / "D";
    const char* asked[] = {"ALPHA.TXT", "alpha.txt", "Alpha.txt", "BETA.TXT", "beta.txt", "GAMMA.TXT", "DELTA.TXT",
                           "Delta.TXT", "EPS.LST", "eps.lst", "MISSING.LST", "missing.lst", "SUB", "sub",
                           "LOOSE.ATR", "loose.atr", "ZETA.ATR", "Zeta.atr"};
    std::mt19937 rng(7);
    for (int i = 0; i < 400; ++i) {
        const std::string name = asked[rng() % std::size(asked)];
        SCOPED_TRACE(name + " at step " + std::to_string(i));
        const std::string expected = dir + "/" + byTheRule(dir, name);
        struct stat st;
        const bool exists = stat(expected.c_str(), &st) == 0;
        switch (rng() % 3) {
            case 0: {
                std::string host;
                ASSERT_EQ(hostPath("C:\\D\\" + name, host), 0);
                EXPECT_EQ(host, expected);
                break;
            }
            case 1: {
                DosHandle h = kNoHandle;
                const int err = dosOpenRead("C:\\D\\" + name, h);
                EXPECT_EQ(err, !exists ? doserr::FileNotFound : S_ISDIR(st.st_mode) ? doserr::AccessDenied : 0);
                if (err == 0) {
                    char buf[32] = {};
                    std::size_t got = 0;
                    EXPECT_EQ(dosRead(h, buf, sizeof buf, got), 0);
                    EXPECT_EQ(std::string(buf, got), byTheRule(dir, name));
                    dosClose(h);
                }
                break;
            }
            default:
                EXPECT_EQ(dosFileExists("C:\\D\\" + name), exists && !S_ISDIR(st.st_mode));
                break;
        }
    }
}

// While a run counts its own changes, a listing found current a moment ago is taken without
// asking: another program's new file is not seen within the moment, and is seen once the run's
// count moves, this program makes a file through the file services, or the moment passes.
TEST(HostPath, TrustedListingsHoldForAMomentUnlessThisProgramChangesSomething) {
    struct Case {
        const char* what;
        void (*own)(std::uint64_t& count, const std::string& dir);
        int waitMs;
        bool seen;
    };
    const Case cases[] = {
        {"within the moment", [](std::uint64_t&, const std::string&) {}, 0, false},
        {"the run's count moved", [](std::uint64_t& n, const std::string&) { ++n; }, 0, true},
        {"a file made here",
         [](std::uint64_t&, const std::string&) {
             DosHandle h = kNoHandle;
             ASSERT_EQ(dosCreate("C:\\ELSE\\NEW.TXT", h), 0);
             dosClose(h);
         },
         0, true},
        {"the moment passed", [](std::uint64_t&, const std::string&) {}, 80, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TempDir t;
        t.file("D/Alpha.txt", "a");
        t.file("ELSE/x", "x");
        std::this_thread::sleep_for(std::chrono::milliseconds(150));  // settled: listings are kept
        ScopedEnv c("VANTOR_DRIVE_C", t.path());
        std::uint64_t count = 1;
        trustHostFiles(&count);
        const std::int64_t start = monotonicNow();
        EXPECT_FALSE(dosFileExists("C:\\D\\BETA.TXT"));  // looked for: the listing is kept
        EXPECT_FALSE(dosFileExists("C:\\D\\BETA.TXT"));
        t.file("D/beta.txt", "b");  // another program's
        k.own(count, t.path());
        if (k.waitMs) std::this_thread::sleep_for(std::chrono::milliseconds(k.waitMs));
        const bool exists = dosFileExists("C:\\D\\BETA.TXT");
        DosHandle h = kNoHandle;
        const int err = dosOpenRead("C:\\D\\BETA.TXT", h);
        if (h != kNoHandle) dosClose(h);
        // A machine so busy that the moment passed on the way proves nothing either way.
        if (k.seen || monotonicNow() - start < kFileTrustedFor * 3 / 4) {
            EXPECT_EQ(exists, k.seen);
            EXPECT_EQ(err, k.seen ? 0 : doserr::FileNotFound);
        }
        trustHostFiles(nullptr);
        EXPECT_TRUE(dosFileExists("C:\\D\\BETA.TXT"));  // without trust the disk is asked
    }
}

TEST(HostPath, AppendSeparatorRule) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"C:\\WORK", "C:\\WORK\\"},
        {"/home/ann/work", "/home/ann/work/"},
        {"C:\\WORK\\", "C:\\WORK\\"},
        {"/home/ann/work/", "/home/ann/work/"},
        {"C:\\a/b", "C:\\a/b\\"},  // a "\" anywhere keeps the DOS separator
        {"C:/a\\", "C:/a\\"},
        {"WORK", "WORK\\"},
        {"C:", "C:\\"},
        {"", ""},
    };
    for (const Case& k : cases) EXPECT_EQ(appendSeparator(k.in), k.out) << k.in;
}

TEST(HostPath, LastComponentAndNameHasDot) {
    struct Case {
        const char* in;
        const char* last;
        bool dot;
    } cases[] = {
        {"C:\\DIR.X\\FILE", "FILE", false},
        {"/a.b/c", "c", false},
        {"C:\\DIR\\FILE.TPL", "FILE.TPL", true},
        {"C:A.B", "A.B", true},
        {"C:", "", false},
        {"DEMO", "DEMO", false},
        {"dir/", "", false},
        {"", "", false},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(lastComponent(k.in), k.last) << k.in;
        EXPECT_EQ(nameHasDot(k.in), k.dot) << k.in;
    }
    EXPECT_EQ(lastSeparator("a\\b/c"), 3u);
    EXPECT_EQ(lastSeparator("abc"), std::string_view::npos);
}

}  // namespace
}  // namespace vantor

namespace vantor {
namespace {

TEST(HostPathConfinement, PathsLeadingOutAreRefusedAndNothingRuns) {
    filetest::TempDir t;
    t.dir("jail/in");
    t.dir("outside");
    filetest::ScopedCwd cwd;
    std::filesystem::current_path(t.path() + "/jail");
    confineHostPaths(t.path() + "/jail");
    std::string host;
    const struct {
        std::string path;
        int err;
    } cases[] = {
        {"in\\NEW.TXT", 0},
        {t.path() + "/jail/in/x", 0},
        {"\\", 3},
        {"/etc/passwd", 3},
        {"..\\outside\\F", 3},
        {"in/../../outside/F", 3},
        {t.path() + "/outside/F", 3},
        {"", 0},  // the current directory
    };
    for (const auto& c : cases) EXPECT_EQ(hostPath(c.path, host), c.err) << c.path;
    // A link inside that points out does not open a way out.
    ASSERT_EQ(symlink((t.path() + "/outside").c_str(), (t.path() + "/jail/link").c_str()), 0);
    EXPECT_EQ(hostPath("link/F", host), 3);
    DosHandle h = kNoHandle;
    EXPECT_EQ(dosCreate("/tmp/vantor-confinement-probe", h), 3);
    Machine m;
    EXPECT_EQ(startProgram(m, "/bin/true", {}).dosError, 2);
    EXPECT_EQ(startProgram(m, "sh", {"-c", "true"}).dosError, 2);  // no search of PATH either
    t.file("jail/in/run.sh", "#!/bin/sh\nexit 7\n");
    chmod((t.path() + "/jail/in/run.sh").c_str(), 0755);
    ProgramResult inside = startProgram(m, t.path() + "/jail/in/run.sh", {});
    EXPECT_EQ(inside.dosError, 0);
    EXPECT_EQ(inside.exitStatus, 7);
    confineHostPaths("");
    EXPECT_FALSE(hostPathsConfined());
    EXPECT_EQ(hostPath("/etc/passwd", host), 0);
}

}  // namespace
}  // namespace vantor
