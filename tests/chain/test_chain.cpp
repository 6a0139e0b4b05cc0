/*
 * Checks the chain first as plain decisions, then as real processes. The step tests give
 * nextChainStep a finished program with its exit code and compare what comes next, beside checks
 * of the arguments and the work directory lookup. The run tests write small shell scripts under
 * the programs' names, let runChain start them, and judge it by its return value and, in the full
 * run, by the scripts' log.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "chain/chain.h"

using namespace vantor;

namespace {

struct Case {
    ChainProgram ran;
    const char* arg;
    int code;
    bool designer;
    ChainProgram next;
    const char* nextArg;
    bool notice;
};

// The rows with a notice all lead to the menu: selector 7 with exit 3 goes to menu 2. Code 11
// needs the designer flag; without it the menu comes back.
TEST(ChainSteps, EachExitCodeLeadsWhereItMeans) {
    const Case cases[] = {
        {ChainProgram::Menu, "1", 11, true, ChainProgram::Designer, "", false},
        {ChainProgram::Menu, "1", 11, false, ChainProgram::Menu, "1", true},
        {ChainProgram::Menu, "1", 22, false, ChainProgram::Selector, "2", false},
        {ChainProgram::Menu, "1", 44, false, ChainProgram::End, "", false},
        {ChainProgram::Menu, "1", 139, false, ChainProgram::Menu, "1", true},
        {ChainProgram::Selector, "2", 88, false, ChainProgram::Generator, "", false},
        {ChainProgram::Selector, "6", 0, false, ChainProgram::Menu, "2", false},
        {ChainProgram::Selector, "7", 3, false, ChainProgram::Menu, "2", true},
        {ChainProgram::Generator, "", 66, false, ChainProgram::Selector, "6", false},
        {ChainProgram::Generator, "", 77, false, ChainProgram::Selector, "7", false},
        {ChainProgram::Generator, "", 134, false, ChainProgram::Menu, "2", true},
        {ChainProgram::Designer, "", 0, true, ChainProgram::Menu, "1", false},
        {ChainProgram::Designer, "", 127, true, ChainProgram::Menu, "1", true},
    };
    for (const Case& c : cases) {
        ChainStep ran{c.ran, c.arg, ""};
        ChainStep next = nextChainStep(ran, c.code, c.designer);
        SCOPED_TRACE(std::to_string(static_cast<int>(c.ran)) + " exit " + std::to_string(c.code));
        EXPECT_EQ(next.program, c.next);
        EXPECT_EQ(next.arg, c.nextArg);
        EXPECT_EQ(!next.notice.empty(), c.notice);
    }
}

// The selector reads its directory at index 1 and its mode at index 3, so the X fillers must keep
// those places.
TEST(ChainSteps, ArgumentsOfEachProgram) {
    ChainConfig cfg{"/bin", "/p", "/w", "/bin/sh", "design"};
    EXPECT_EQ(chainArguments(cfg, {ChainProgram::Menu, "2", ""}), (std::vector<std::string>{"/bin/sh", "/w", "2"}));
    EXPECT_EQ(chainArguments(cfg, {ChainProgram::Selector, "6", ""}),
              (std::vector<std::string>{"X", "/w", "X", "6"}));
    EXPECT_EQ(chainArguments(cfg, {ChainProgram::Generator, "", ""}), (std::vector<std::string>{"/bin/sh", "/w"}));
    EXPECT_EQ(chainArguments(cfg, {ChainProgram::Designer, "", ""}), (std::vector<std::string>{"-c", "design"}));
}

TEST(ChainSteps, WorkDirFromTheEnvironment) {
    setenv("VANTOR_WORKDIR", "/tmp/wd", 1);
    EXPECT_EQ(chainWorkDir(), "/tmp/wd");
    // Removed so that the lookup falls through to XDG_STATE_HOME, which gets vantor appended,
    // where VANTOR_WORKDIR is taken as it stands.
    unsetenv("VANTOR_WORKDIR");
    setenv("XDG_STATE_HOME", "/tmp/state", 1);
    EXPECT_EQ(chainWorkDir(), "/tmp/state/vantor");
    unsetenv("XDG_STATE_HOME");
    setenv("HOME", "/home/ann", 1);
    EXPECT_EQ(chainWorkDir(), "/home/ann/.local/state/vantor");
}

// Stand-in programs that log their arguments and exit with the codes they are given in turn.
void writeProgram(const std::string& dir, const std::string& name, const std::string& codes) {
    std::string path = dir + "/" + name;
    std::ofstream f(path);
    // The script counts its earlier log lines before adding its own, then shifts that many codes
    // away. With codes 22 44 the first start exits 22, and the second finds one line and exits 44.
    f << "#!/bin/sh\n"
         "log=\"$(dirname \"$0\")/log\"\n"
         "n=$(grep -c \"^"
      << name << " \" \"$log\" 2>/dev/null || true)\n"
      << "n=${n:-0}\n"
      << "echo \"" << name << " $*\" >> \"$log\"\n"
      << "set -- " << codes << "\n"
      << "shift $n\n"
         "exit ${1:-44}\n";
    f.close();
    chmod(path.c_str(), 0755);
}

TEST(ChainRun, WholeRoadWithStandIns) {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char tmpl[] = "/tmp/vantor-chain-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    // menu: Program, then Exit; selector: F9, then F10 after the run; generator: no messages
    writeProgram(dir, "menu", "22 44");
    writeProgram(dir, "selector", "88 0");
    writeProgram(dir, "generator", "77");
    ChainConfig cfg{dir, dir, dir + "/state/work", "/bin/sh", ""};
    // Exits 22, 88, 77, 0 and 44 in turn should give the five log lines below.
    EXPECT_EQ(runChain(cfg), 0);
    std::ifstream log(dir + "/log");
    std::stringstream got;
    got << log.rdbuf();
    std::string wd = dir + "/state/work";
    EXPECT_EQ(got.str(), "menu /bin/sh " + wd + " 1\n" + "selector X " + wd + " X 2\n" + "generator /bin/sh " +
                             wd + "\n" + "selector X " + wd + " X 7\n" + "menu /bin/sh " + wd + " 2\n");
    std::system(("rm -rf " + dir).c_str());
}

TEST(ChainRun, AMenuThatCannotRunEndsTheChain) {
    char tmpl[] = "/tmp/vantor-chain-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    // Exit 139 sends the menu back to itself, so runChain has to give up on its own. A fourth
    // start would exit 44, the ordinary end.
    writeProgram(dir, "menu", "139 139 139");
    ChainConfig cfg{dir, dir, dir, "/bin/sh", ""};
    EXPECT_EQ(runChain(cfg), 1);
    std::system(("rm -rf " + dir).c_str());
}

}  // namespace
