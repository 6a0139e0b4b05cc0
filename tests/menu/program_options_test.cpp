// The program's own options, answered before any screen is opened.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

// Runs the built menu program with one argument; its standard output and exit status.
int runMenuProgram(const std::string& argument, std::string& out) {
    std::string cmd = std::string("'") + VANTOR_BINARY_DIR + "/bin/menu' " + argument + " </dev/null 2>&1";
    std::FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[512];
    std::size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, got);
    int status = ::pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(MenuProgram, HelpAndVersionExitZeroWithoutAScreen) {
    std::string help;
    EXPECT_EQ(runMenuProgram("--help", help), 0);
    for (const char* part : {"Usage: menu INTERP WORKDIR CHOICE", "11", "22", "44", "VANTOR_CONSOLE", "VANTOR_KEYS",
                             "VANTOR_SCREEN_LOG", "VANTOR_SCREEN_LOG_ATTRS", "VANTOR_MONO"})
        EXPECT_NE(help.find(part), std::string::npos) << part;
    std::string version;
    EXPECT_EQ(runMenuProgram("--version", version), 0);
    EXPECT_EQ(version, std::string("menu ") + VANTOR_VERSION + "\n");
}

}  // namespace
