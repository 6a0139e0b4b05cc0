/*
 * Runs real shell commands and small programs from a generator run, then checks what they
 * received, what they wrote and that the screen is as it was. A test calls start first, which
 * builds the machine, the run and an empty directory and keeps a copy of the screen to compare
 * with afterwards. A program that cannot be started ends the run with a ProgramExit of code 66,
 * and the reason is then read from the message file in the working directory.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "generator/core/gen_run.h"
#include "generator/core/generation_screen.h"
#include "generator/flow/user_macros.h"
#include "generator/interact/interact.h"
#include "platform/machine.h"

namespace vantor {
namespace {

namespace fs = std::filesystem;

// Binary mode hands over \r\n and the 1Ah end mark unchanged. A file that cannot be opened gives
// an empty string, so the comparison in the test fails rather than the reading.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A run on a headless machine whose screen holds a pattern, with a working directory of its own.
struct ExecFixture : ::testing::Test {
    std::unique_ptr<Machine> m;
    std::unique_ptr<GenRun> run;
    fs::path dir;

    // May be called several times in one test: the directory is emptied each time, so files of an
    // earlier call cannot satisfy a later check.
    void start(const std::string& keys, bool hasScript = true) {
        m = openHeadlessMachine(keys, hasScript);
        run = std::make_unique<GenRun>(*m);
        dir = fs::path(VANTOR_BINARY_DIR) / "test-exec" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
        run->workDir = dir.string() + "/";
        run->interpreter = "/bin/sh";
        run->templatePath = "C:\\TPL\\MAIN.TPL";
        // Neighbouring bytes differ (3, 10, 17, ... wrapping from 255 to 6), so a screen restored
        // shifted or only in part shows.
        for (int i = 0; i < kVideoBytes; ++i) m->video[i] = static_cast<std::uint8_t>(i * 7 + 3);
        // the screen as the user sees it: the generation screen's windows brought up to date
        syncGenerationScreen(*run);
        // Copied after the synchronising above, which may itself change the screen.
        std::memcpy(before, m->video, sizeof before);
        col = m->cursor.col;
        row = m->cursor.row;
    }
    bool screenAsBefore() const { return std::memcmp(before, m->video, sizeof before) == 0; }
    std::uint8_t before[kVideoBytes];
    int col = 0, row = 0;
};

TEST_F(ExecFixture, ScreenAndCursorComeBackExactly) {
    struct {
        ExecKind kind;
        // ExecPause waits for a key, so it gets one; the other two must finish without any.
        const char* keys;
    } cases[] = {{ExecKind::ExecSilent, ""}, {ExecKind::Exec, ""}, {ExecKind::ExecPause, "x"}};
    for (const auto& c : cases) {
        start(c.keys);
        // The file proves that the command ran; an untouched screen alone would also result from
        // running nothing.
        std::string marker = (dir / "ran").string();
        execDirective(*run, c.kind, "touch " + marker);
        EXPECT_TRUE(fs::exists(marker)) << static_cast<int>(c.kind);
        EXPECT_TRUE(screenAsBefore()) << static_cast<int>(c.kind);
        EXPECT_EQ(m->cursor.col, col);
        EXPECT_EQ(m->cursor.row, row);
    }
}

TEST_F(ExecFixture, CommandKeepsItsCaseAndMacroValuesLoseDoubledBackslashes) {
    start("");
    std::string out = (dir / "Out.txt").string();
    execDirective(*run, ExecKind::ExecSilent, "printf MiXed > " + out);
    EXPECT_EQ(readFile(out), "MiXed");

    std::string bs = (dir / "bs.txt").string();
    // The macro holds C:\\TPL\\X with doubled backslashes, and the shell must receive C:\TPL\X.
    // The directive below names it in lower case, so the name is found regardless of case.
    ASSERT_EQ(defineStringMacro(run->userMacros, "CMD", "printf '%s' 'C:\\\\TPL\\\\X' > " + bs),
              MacroDefinition::Done);
    execDirective(*run, ExecKind::ExecSilent, "cmd");
    EXPECT_EQ(readFile(bs), "C:\\TPL\\X");
}

TEST_F(ExecFixture, MissingInterpreterIsAFatalCommandFailure) {
    start("");
    run->interpreter = "/nonexistent/interpreter";
    int code = -1;
    try {
        execDirective(*run, ExecKind::Exec, "echo hi");
    } catch (const ProgramExit& e) {
        code = e.code;
    }
    EXPECT_EQ(code, 66);
    std::string msg = readFile(dir / "qde$$$$$.tmp");
    // Only the text before the 1Ah end mark counts; without a mark, substr takes the whole file.
    EXPECT_EQ(msg.substr(0, msg.find('\x1a')),
              "< Fatal error >    (in module C:\\TPL\\MAIN.TPL)\r\n  <<EXEC>> Error: File not found\r\n");
}

TEST_F(ExecFixture, MissingModuleLeavesOnlyItsRecord) {
    start("");
    // The file that passes the screens to the module is also the message file, so the old list
    // must be gone when the error is written.
    std::ofstream(dir / "qde$$$$$.tmp", std::ios::binary) << "1\r\nC:\\SCR\\\r\nA\r\n\x1a";
    run->gif.templateDir = dir.string() + "/";
    int code = -1;
    try {
        runLanguageModule(*run, "NOPE");
    } catch (const ProgramExit& e) {
        code = e.code;
    }
    EXPECT_EQ(code, 66);
    std::string msg = readFile(dir / "qde$$$$$.tmp");
    EXPECT_EQ(msg.substr(0, msg.find('\x1a')),
              "< Fatal error >    (in module C:\\TPL\\MAIN.TPL)\r\n  <<BEGIN>> Error: File not found\r\n");
}

TEST_F(ExecFixture, ModuleGetsTheMarkerAndTheWorkingDirectory) {
    start("");
    run->gif.templateDir = dir.string() + "/";
    std::ofstream(dir / "qde$$$$$.tmp", std::ios::binary) << "0\r\nC:\\SCR\\\r\n\x1a";
    // an old compiled screen file is removed before the module runs
    std::ofstream(dir / "qdp$$$$$.tmp", std::ios::binary) << "old";
    fs::path module = dir / "ECHO.LNG";
    // The script records its argument count and both arguments, and appends "stale" if the old
    // screen file still exists. The exact comparison below therefore also proves the removal.
    std::ofstream(module) << "#!/bin/sh\nprintf '%s|%s|%s' \"$#\" \"$1\" \"$2\" > \"$2/args.txt\"\n"
                             "test -e \"$2/qdp\\$\\$\\$\\$\\$.tmp\" && echo stale >> \"$2/args.txt\"\n"
                             "printf x > \"$2/qdp\\$\\$\\$\\$\\$.tmp\"\n";
    fs::permissions(module, fs::perms::owner_all);
    runLanguageModule(*run, "echo");
    EXPECT_EQ(readFile(dir / "args.txt"), "2|VLM|" + run->workDir);
    EXPECT_TRUE(screenAsBefore());
}

}  // namespace
}  // namespace vantor
