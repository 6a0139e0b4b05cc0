#include <signal.h>
#include <sys/stat.h>

#include <memory>

#include <gtest/gtest.h>

#include "platform/program_start.h"
#include "tests/platform/files_fixture.h"

namespace vantor {
namespace {

using filetest::TempDir;

// Records how the terminal is handed over, and what the child could see of it.
class HandOverBackend : public Backend {
public:
    explicit HandOverBackend(std::string& log) : log_(log) {}
    KeyCode readKey(Machine&) override { return 0; }
    bool keyWaiting(Machine&) override { return false; }
    bool pauseKey(Machine&, KeyCode&) override { return false; }
    void discardKeys(Machine&) override {}
    void present(Machine&) override { log_ += "present "; }
    void suspend(Machine&) override { log_ += "suspend "; }
    void resume(Machine&) override { log_ += "resume "; }

private:
    std::string& log_;
};

struct StartFixture : ::testing::Test {
    Machine m;
    std::string log;
    TempDir t;
    void SetUp() override { m.backend = std::make_unique<HandOverBackend>(log); }
    ProgramResult sh(const std::string& command) { return runShellCommand(m, "/bin/sh", command, false); }
};

TEST_F(StartFixture, ExitStatusArgumentsAndTerminalHandOver) {
    ProgramResult r = sh("exit 7");
    EXPECT_EQ(r.dosError, 0);
    EXPECT_EQ(r.exitStatus, 7);
    EXPECT_FALSE(r.signaled);
    EXPECT_EQ(log, "present suspend resume ");

    // The arguments arrive one by one, blanks and quotes untouched; "sh" is looked up on PATH.
    std::string out = t / "args";
    r = startProgram(m, "sh", {"-c", "printf '%s|' \"$@\" > \"$0\"", out, "a b", "", "\"q\"", "$HOME"});
    EXPECT_EQ(r.dosError, 0);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(filetest::readFile(out), "a b||\"q\"|$HOME|");
}

TEST_F(StartFixture, InteractiveInterpreterGetsNoArguments) {
    std::string script = t.file("interp", "#!/bin/sh\necho \"$#\" > \"" + (t / "count") + "\"\n");
    chmod(script.c_str(), 0755);
    ProgramResult r = runShellCommand(m, script, "ignored text", true);
    EXPECT_EQ(r.dosError, 0);
    EXPECT_EQ(filetest::readFile(t / "count"), "0\n");
    r = runShellCommand(m, script, "dir", false);
    EXPECT_EQ(filetest::readFile(t / "count"), "2\n");
}

TEST_F(StartFixture, FailedStartsGiveDosErrors) {
    std::string plain = t.file("plain.txt", "echo hi\n");  // not executable
    std::string junk = t.file("junk", std::string("\x7f\x01\x02garbage", 10));
    chmod(junk.c_str(), 0755);
    struct Case {
        std::string program;
        int dosError;
    } cases[] = {
        {t / "missing", 2},
        {"vantor-no-such-program", 2},  // not on PATH
        {plain + "/x", 3},              // a file used as a directory
        {plain, 5},
        {t.path(), 5},                  // a directory
        {junk, 11},                     // executable but no program format
        {std::string("/bin/s\0h", 8), 2},
    };
    for (const Case& k : cases) {
        log.clear();
        ProgramResult r = startProgram(m, k.program, {});
        EXPECT_EQ(r.dosError, k.dosError) << k.program;
        EXPECT_EQ(log, "present suspend resume ") << k.program;  // the terminal always comes back
    }
    EXPECT_NE(startProgram(m, "/bin/true", {std::string("a\0b", 3)}).dosError, 0);
}

TEST_F(StartFixture, SignalEndsAndChildGetsDefaultDispositions) {
    // What this program ignores the child must not: the TERM it sends itself ends it.
    struct sigaction ignore{}, old{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGTERM, &ignore, &old);
    ProgramResult r = sh("kill -TERM $$; sleep 5; exit 1");
    sigaction(SIGTERM, &old, nullptr);
    EXPECT_EQ(r.dosError, 0);
    EXPECT_TRUE(r.signaled);
    EXPECT_EQ(r.exitStatus, 128 + SIGTERM);

    // Interrupt from the keyboard goes to the child only; this program lives on.
    r = sh("kill -INT $PPID; exit 4");
    EXPECT_EQ(r.exitStatus, 4);
    EXPECT_FALSE(r.signaled);
}

TEST(ProgramStart, WorksWithoutBackend) {
    Machine m;
    ProgramResult r = runShellCommand(m, "/bin/sh", "exit 3", false);
    EXPECT_EQ(r.dosError, 0);
    EXPECT_EQ(r.exitStatus, 3);
}

}  // namespace
}  // namespace vantor
