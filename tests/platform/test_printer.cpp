/*
 * These tests cover the printer's two destinations: a file named by VANTOR_PRINTER, or, with that
 * variable unset, an "lp" program found on PATH. Each test sets the environment before
 * printerOpen, since that call's result depends on it, and uses a temporary directory so that no
 * real printer is reached.
 */
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/printer.h"
#include "tests/platform/files_fixture.h"

namespace vantor {
namespace {

using filetest::ScopedEnv;
using filetest::TempDir;

TEST(Printer, FileIsCreatedThenAppendedRaw) {
    TempDir t;
    ScopedEnv out("VANTOR_PRINTER", t / "lpt1.txt");
    // The explicit length of 12 keeps the bytes after the embedded NUL, which a plain literal
    // would cut off.
    const std::string raw("line 1\r\n\0\x1a\xff\n", 12);
    // The second job must add to the first one's bytes, giving raw twice.
    for (int job = 0; job < 2; ++job) {
        Printer p;
        ASSERT_TRUE(printerOpen(p));
        EXPECT_TRUE(printerWrite(p, raw));
        printerClose(p);
        EXPECT_FALSE(printerWrite(p, "after close"));
    }
    EXPECT_EQ(filetest::readFile(t / "lpt1.txt"), raw + raw);
}

TEST(Printer, UnwritableFileMeansNoPrinter) {
    TempDir t;
    ScopedEnv out("VANTOR_PRINTER", t / "no/such/dir/lpt1.txt");
    Printer p;
    EXPECT_FALSE(printerOpen(p));
    EXPECT_FALSE(printerWrite(p, "x"));
    printerClose(p);
}

TEST(Printer, SpoolerOnPathGetsTheBytes) {
    TempDir t;
    std::string spool = t / "spooled";
    // PATH will hold only the test's bin directory, hence the absolute /bin/cat.
    std::string lp = t.file("bin/lp", "#!/bin/sh\n/bin/cat > '" + spool + "'\necho chatter\n");
    chmod(lp.c_str(), 0755);
    ScopedEnv unset("VANTOR_PRINTER", std::nullopt);
    ScopedEnv path("PATH", t / "bin");
    Printer p;
    ASSERT_TRUE(printerOpen(p));
    EXPECT_TRUE(printerWrite(p, "page\r\n\f"));
    printerClose(p);  // waits for the spooler
    EXPECT_EQ(filetest::readFile(spool), "page\r\n\f");
}

TEST(Printer, NoSpoolerMeansNoPrinter) {
    TempDir t;
    // An empty directory as PATH leaves no lp to find.
    t.dir("bin");
    ScopedEnv unset("VANTOR_PRINTER", std::nullopt);
    ScopedEnv path("PATH", t / "bin");
    Printer p;
    EXPECT_FALSE(printerOpen(p));
}

// A spooler that quits early ends the job with an error, not this program with SIGPIPE.
TEST(Printer, SpoolerGoneIsAWriteError) {
    TempDir t;
    std::string lp = t.file("bin/lp", "#!/bin/sh\nexit 0\n");
    chmod(lp.c_str(), 0755);
    ScopedEnv unset("VANTOR_PRINTER", std::nullopt);
    ScopedEnv path("PATH", t / "bin");
    Printer p;
    ASSERT_TRUE(printerOpen(p));
    std::string page(65536, 'x');
    bool ok = true;
    // Early writes may still succeed into the pipe's buffer, so up to 4 MiB is sent, stopping at
    // the first failure.
    for (int i = 0; i < 64 && ok; ++i) ok = printerWrite(p, page);
    EXPECT_FALSE(ok);
    printerClose(p);
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE that was merely blocked during the write would still show up here as pending.
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}

}  // namespace
}  // namespace vantor
