/*
 * Runs the DOS-style file calls against real files and directories and compares their answers with
 * DOS error numbers and with what the host itself reports. Most tests build a temporary directory,
 * point drive C at it through VANTOR_DRIVE_C, and then use DOS paths whose case often differs from
 * the names on disk, so path mapping is tested along with the call. Handles go straight into fcntl
 * and fstat, which means a DosHandle here is a host file descriptor. Calls return 0 for success
 * and put their results in reference arguments.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <tuple>

#include <gtest/gtest.h>

#include "platform/dos_files.h"
#include "tests/platform/files_fixture.h"

namespace vantor {
namespace {

using filetest::ScopedCwd;
using filetest::ScopedEnv;
using filetest::TempDir;

// Several host errors can share one DOS number: ENOTDIR and ENAMETOOLONG both become 3. The EINVAL
// and EXDEV rows show that an error without a translation comes back unchanged.
TEST(DosFiles, ErrnoMapsToDosNumbers) {
    struct Case {
        int err, dos;
    } cases[] = {
        {0, 0},           {ENOENT, 2},  {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {EMFILE, 4},   {ENFILE, 4},
        {EACCES, 5},      {EISDIR, 5},  {EPERM, 5},   {EBADF, 6},        {ENOMEM, 8},   {E2BIG, 8},
        {ENOEXEC, 11},    {ENOSPC, 39}, {EINVAL, EINVAL}, {EXDEV, EXDEV},
    };
    for (const Case& k : cases) EXPECT_EQ(dosErrorFromErrno(k.err), k.dos) << k.err;
}

TEST(DosFiles, OpenErrorsCarryDosNumbers) {
    TempDir t;
    t.file("Work/plain.txt", "x");
    t.dir("Work/Sub");
    ScopedEnv c("VANTOR_DRIVE_C", t.path());
    // read is the answer expected from both opens, create the one from dosCreate, and del the one
    // from the last delete of the round.
    struct Case {
        const char* path;
        int read, create, del;
    } cases[] = {
        {"C:\\WORK\\MISSING.TXT", 2, 0, 2},
        {"C:\\NODIR\\F.TXT", 3, 3, 3},
        {"C:\\WORK\\PLAIN.TXT\\F", 3, 3, 3},  // a file used as a directory
        {"C:\\WORK\\SUB", 5, 5, 5},           // a directory used as a file
        {"C:\\WORK\\SUB\\", 5, 5, 5},
    };
    for (const Case& k : cases) {
        DosHandle h = kNoHandle;
        EXPECT_EQ(dosOpenRead(k.path, h), k.read) << k.path;
        // The opens are expected to fail in all rows, so h normally stays kNoHandle here and only
        // the create of MISSING.TXT leaves something to close.
        if (h != kNoHandle) dosClose(h);
        EXPECT_EQ(dosOpenReadWrite(k.path, h), k.read) << k.path;
        if (h != kNoHandle) dosClose(h);
        EXPECT_EQ(dosCreate(k.path, h), k.create) << k.path;
        if (h != kNoHandle) dosClose(h);
        // MISSING.TXT has now been created, so it is removed first; the delete after this block
        // then meets a missing name again and gives 2.
        if (k.create == 0) {
            EXPECT_EQ(dosDelete(k.path), 0) << k.path;
        }
        EXPECT_EQ(dosDelete(k.path), k.del) << k.path;
    }
    // Error 5 alone would not prove that the refused delete left the directory in place.
    EXPECT_TRUE(std::filesystem::is_directory(t / "Work/Sub"));
}

// A plain open of a FIFO waits for the other end, so an open that got this wrong would hang the
// test rather than fail it.
TEST(DosFiles, AFifoIsRefusedInsteadOfWaitingForAWriter) {
    TempDir t;
    std::string fifo = t.path() + "/PIPE.TPL";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    DosHandle h = kNoHandle;
    EXPECT_EQ(dosOpenRead(fifo, h), 5);
    EXPECT_EQ(h, kNoHandle);
    EXPECT_EQ(dosCreate(fifo, h), 5);
    // Devices still open and work as before (the disk-full check writes to one).
    EXPECT_EQ(dosOpenReadWrite("/dev/null", h), 0);
    // A device is read and written as it comes: the open's not-blocking flag is gone.
    EXPECT_EQ(fcntl(h, F_GETFL) & O_NONBLOCK, 0);
    char c = 'x';
    EXPECT_EQ(dosWrite(h, &c, 1), 0);
    dosClose(h);
}

TEST(DosFiles, FileStatNamesTheFileAnOpenReads) {
    TempDir t;
    t.file("Work/Data.bin", "0123456789");
    t.dir("Work/Sub");
    // The link's own size would be 8, the length of its target text "Data.bin". Expecting size 10
    // below therefore shows that the stat follows the link to the file.
    ASSERT_EQ(symlink("Data.bin", (t / "Work/link").c_str()), 0);
    ASSERT_EQ(mkfifo((t / "Work/pipe").c_str(), 0600), 0);
    ScopedEnv c("VANTOR_DRIVE_C", t.path());
    struct Case {
        const char* path;
        int err;
    } cases[] = {
        {"C:\\WORK\\DATA.BIN", 0}, {"C:\\WORK\\LINK", 0},        {"C:\\WORK\\SUB", 5},   {"C:\\WORK\\PIPE", 5},
        {"C:\\WORK\\NONE.BIN", 2}, {"C:\\NODIR\\DATA.BIN", 3}, {"C:\\WORK\\DATA.BIN\\X", 3},
    };
    for (const Case& k : cases) {
        DosFileStat st;
        EXPECT_EQ(dosFileStat(k.path, st), k.err) << k.path;
        if (k.err != 0) continue;
        DosFileStat opened;
        DosHandle h = kNoHandle;
        ASSERT_EQ(dosOpenReadStat(k.path, h, opened), 0) << k.path;
        // The host's fstat gives an independent inode, so the two DOS-side results cannot merely
        // agree on the same wrong file.
        struct stat real;
        ASSERT_EQ(fstat(h, &real), 0);
        dosClose(h);
        EXPECT_TRUE(st.regular && opened.regular) << k.path;
        EXPECT_EQ(st.size, 10) << k.path;
        EXPECT_EQ(st.inode, std::uint64_t(real.st_ino)) << k.path;
        EXPECT_EQ(std::tie(st.device, st.inode, st.size, st.modified, st.changed),
                  std::tie(opened.device, opened.inode, opened.size, opened.modified, opened.changed))
            << k.path;
    }
    // Rewriting must keep the same file: the inode stays while the size drops from 10 to 3, so the
    // old tail is cut off.
    DosFileStat before, after;
    ASSERT_EQ(dosFileStat("C:\\WORK\\DATA.BIN", before), 0);
    ASSERT_EQ(rewriteWholeFile("C:\\WORK\\DATA.BIN", "abc"), 0);
    ASSERT_EQ(dosFileStat("C:\\WORK\\DATA.BIN", after), 0);
    EXPECT_EQ(after.inode, before.inode);
    EXPECT_EQ(after.size, 3);
}

TEST(DosFiles, ReadAtLeavesThePositionAlone) {
    TempDir t;
    std::string path = t.file("f.bin", "0123456789");
    DosHandle h = kNoHandle;
    ASSERT_EQ(dosOpenRead(path, h), 0);
    std::int64_t pos = 0;
    // Position 2 is the marker: the positioned reads at 5, 8 and 20 must not move it, so the plain
    // read at the end still gets "23".
    ASSERT_EQ(dosSeek(h, 2, 0, pos), 0);
    char buf[8] = {};
    std::size_t got = 0;
    ASSERT_EQ(dosReadAt(h, 5, buf, 3, got), 0);
    EXPECT_EQ(std::string(buf, got), "567");
    ASSERT_EQ(dosReadAt(h, 8, buf, 5, got), 0);  // up to the end only
    EXPECT_EQ(std::string(buf, got), "89");
    // An offset past the end is no error; it succeeds with zero bytes.
    ASSERT_EQ(dosReadAt(h, 20, buf, 5, got), 0);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(dosReadAt(h, -1, buf, 1, got), doserr::InvalidFunction);
    ASSERT_EQ(dosRead(h, buf, 2, got), 0);
    EXPECT_EQ(std::string(buf, got), "23");
    dosClose(h);
}

TEST(DosFiles, HandlesReadWriteSeekAndTruncate) {
    TempDir t;
    ScopedEnv c("VANTOR_DRIVE_C", t.path());
    DosHandle h;
    ASSERT_EQ(dosCreate("C:\\DATA.BIN", h), 0);
    EXPECT_TRUE(fcntl(h, F_GETFD) & FD_CLOEXEC);  // started programs do not inherit our files
    // The length is given because the data holds a NUL. CR LF, 1Ah and FFh are there to show up
    // any text translation or early end of file.
    const std::string bytes("AB\r\n\0\x1a\xff", 7);
    ASSERT_EQ(dosWrite(h, bytes.data(), bytes.size()), 0);
    std::int64_t pos = -1;
    // The third argument is the origin: 0 for the start, 1 for the current position, 2 for the
    // end. Here 7 - 3 gives 4.
    ASSERT_EQ(dosSeek(h, -3, 2, pos), 0);
    EXPECT_EQ(pos, 4);
    char buf[16];
    std::size_t got = 99;
    ASSERT_EQ(dosRead(h, buf, sizeof buf, got), 0);
    EXPECT_EQ(std::string(buf, got), bytes.substr(4));
    ASSERT_EQ(dosRead(h, buf, sizeof buf, got), 0);
    EXPECT_EQ(got, 0u);  // end of file
    ASSERT_EQ(dosSeek(h, 1, 0, pos), 0);
    ASSERT_EQ(dosSeek(h, 1, 1, pos), 0);
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(dosSeek(h, 0, 3, pos), doserr::InvalidFunction);
    ASSERT_EQ(dosClose(h), 0);
    // No file may be opened between these checks: the host reuses the lowest free descriptor, so
    // the stale number in h could become valid again.
    EXPECT_EQ(dosClose(h), doserr::InvalidHandle);
    EXPECT_EQ(dosRead(h, buf, 1, got), doserr::InvalidHandle);
    EXPECT_EQ(dosClose(kNoHandle), doserr::InvalidHandle);

    ASSERT_EQ(dosOpenReadWrite("c:\\data.bin", h), 0);
    ASSERT_EQ(dosWrite(h, "xy", 2), 0);  // overwrites in place
    dosClose(h);
    EXPECT_EQ(filetest::readFile(t / "DATA.BIN"), "xy" + bytes.substr(2));

    ASSERT_EQ(dosCreate("C:\\DATA.BIN", h), 0);  // afresh: the old bytes are gone
    dosClose(h);
    EXPECT_EQ(std::filesystem::file_size(t / "DATA.BIN"), 0u);

    ASSERT_EQ(dosOpenRead("C:\\DATA.BIN", h), 0);
    EXPECT_NE(dosWrite(h, "z", 1), 0);  // read-only handle
    dosClose(h);
}

// On Linux, writes to /dev/full fail with ENOSPC, which gives a full disk without filling one.
// Systems without the device skip the test.
TEST(DosFiles, FullDiskIsReported) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    DosHandle h;
    ASSERT_EQ(dosOpenReadWrite("/dev/full", h), 0);
    EXPECT_EQ(dosWrite(h, "abc", 3), doserr::DiskFull);
    dosClose(h);
    EXPECT_EQ(writeWholeFile("/dev/full", "abc"), doserr::DiskFull);
}

TEST(DosFiles, WholeFilesAndExistence) {
    TempDir t;
    t.dir("Dir");
    ScopedEnv c("VANTOR_DRIVE_C", t.path());
    std::string big(200000, '\0');
    // 7 shares no factor with 256, so the pattern runs through all 256 byte values before it
    // repeats.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    ASSERT_EQ(writeWholeFile("C:\\DIR\\Big.bin", big), 0);
    // The old content must be replaced, not appended to; after the failed read below, the string
    // must be empty.
    std::string back = "junk";
    ASSERT_EQ(readWholeFile("C:\\DIR\\BIG.BIN", back), 0);
    EXPECT_EQ(back, big);
    EXPECT_EQ(readWholeFile("C:\\DIR\\NONE.BIN", back), doserr::FileNotFound);
    EXPECT_EQ(back, "");
    EXPECT_EQ(readWholeFile("C:\\DIR", back), doserr::AccessDenied);
    // Sizes about the reading block: the end is found however the last block falls.
    for (std::size_t n : {std::size_t(0), std::size_t(1), std::size_t(65535), std::size_t(65536), std::size_t(65537),
                          std::size_t(131072)}) {
        ASSERT_EQ(writeWholeFile("C:\\DIR\\Edge.bin", big.substr(0, n)), 0);
        ASSERT_EQ(readWholeFile("C:\\DIR\\EDGE.BIN", back), 0) << n;
        EXPECT_EQ(back, big.substr(0, n)) << n;
    }

    // The two existence checks exclude each other: a directory is no file, and a file is no
    // directory.
    EXPECT_TRUE(dosFileExists("c:\\dir\\big.bin"));
    EXPECT_FALSE(dosFileExists("C:\\DIR"));
    EXPECT_FALSE(dosFileExists("C:\\DIR\\NONE.BIN"));
    EXPECT_TRUE(dosDirExists("C:\\dir"));
    EXPECT_TRUE(dosDirExists("C:\\"));
    EXPECT_FALSE(dosDirExists("C:\\DIR\\BIG.BIN"));
    EXPECT_FALSE(dosDirExists("C:\\NODIR"));
}

TEST(DosFiles, CurrentDirectoryGetAndChange) {
    TempDir t;
    t.file("Work/f.txt");
    ScopedEnv c("VANTOR_DRIVE_C", t.path());
    ScopedEnv q("VANTOR_DRIVE_Q", std::nullopt);
    ScopedCwd keep;
    std::string cwd;
    ASSERT_EQ(dosChdir("C:\\WORK"), 0);
    ASSERT_EQ(dosGetCwd(cwd), 0);
    // The host reports its working directory with links resolved, so the expected path is made
    // canonical too.
    EXPECT_EQ(cwd, std::filesystem::canonical(t / "Work").string());
    EXPECT_TRUE(dosFileExists("F.TXT"));  // relative names now resolve here
    EXPECT_EQ(dosChdir(".."), 0);
    ASSERT_EQ(dosGetCwd(cwd), 0);
    EXPECT_EQ(cwd, std::filesystem::canonical(t.path()).string());
    EXPECT_EQ(dosChdir("C:\\NODIR"), doserr::PathNotFound);
    EXPECT_EQ(dosChdir("C:\\WORK\\F.TXT"), doserr::PathNotFound);
    EXPECT_EQ(dosChdir("Q:\\"), doserr::PathNotFound);
    ASSERT_EQ(dosGetCwd(cwd), 0);  // failures leave it where it was
    EXPECT_EQ(cwd, std::filesystem::canonical(t.path()).string());
}

}  // namespace
}  // namespace vantor
