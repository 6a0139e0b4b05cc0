// The selector in a real terminal (tmux): the form is filled with typed keys, F9 writes VNTRC.GIF
// and the program ends with 88, the terminal given back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "selector_fixture.h"

namespace vantor::test {
namespace {

// Starts the built selector in a tmux pane of 80 by 25, types into it and checks the pane's text,
// the exit code and the file it writes. Tmux keeps the command prefix for one server; send() types
// keys and waitFor() polls the pane. The pane changes on its own time, so each step waits for a
// text that proves the last one was handled.
std::string shell(const std::string& command) { return shellOutput(command); }

struct Tmux {
    // A socket named after the process keeps this server apart from others, /dev/null keeps out
    // the user's tmux settings, and -u makes tmux use UTF-8 for the border characters.
    std::string tmux = "tmux -u -f /dev/null -L vantor-sel-test-" + std::to_string(getpid());
    ~Tmux() { shell(tmux + " kill-server"); }
    void send(const std::string& keys) { shell(tmux + " send-keys -t sel " + keys); }
    std::string waitFor(const std::string& text) {
        std::string screen;
        // Up to 100 polls 50 ms apart, about five seconds. After that the last screen is returned
        // anyway, so the caller's check fails and prints it.
        for (int i = 0; i < 100; ++i) {
            screen = shell(tmux + " capture-pane -p -t sel");
            if (screen.find(text) != std::string::npos) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return screen;
    }
};

TEST(SelectorTerminal, FillTheFormAndGenerate) {
    if (shell("command -v tmux").find("tmux") == std::string::npos) GTEST_SKIP() << "tmux is not installed";
    SelectorSandbox sb("tmux");
    makeProject(sb);
    const std::string bin = std::string(VANTOR_BINARY_DIR) + "/bin/selector";
    // Declared after the sandbox, so the server is killed before the directories are removed.
    Tmux t;
    // The sleep keeps the pane open after the selector ends, so that the EXIT line can still be
    // captured.
    std::string command = "env -u VANTOR_CONSOLE -u VANTOR_KEYS -u VANTOR_SCREEN_LOG TERM=xterm-256color " + bin +
                          " X " + sb.work.string() + " X 2; echo EXIT=\\$?; sleep 30";  // $? for the pane's shell, not popen's
    shell(t.tmux + " new-session -d -x 80 -y 25 -c " + sb.proj.string() + " -s sel \"" + command + "\"");
    std::string screen = t.waitFor("Application name:");
    ASSERT_NE(screen.find("Vantor V2.00 - Program Generator"), std::string::npos) << screen;
    EXPECT_NE(screen.find("\u2551        Application dir:  " + sb.proj.string()), std::string::npos) << screen;
    t.send("demo.prg Tab Tab t.tpl Tab Tab a Tab b");
    // The last field typed is the one waited for, so the earlier fields are filled by then.
    screen = t.waitFor("B       ");
    EXPECT_NE(screen.find("Application name: DEMO.PRG"), std::string::npos) << screen;
    t.send("F9");
    screen = t.waitFor("EXIT=");
    EXPECT_NE(screen.find("EXIT=88"), std::string::npos) << screen;
    std::string p = sb.proj.string();
    std::string expected = "VNTRC.GIF\r\n" + p + "\r\nDEMO.PRG\r\n" + p + "\r\nT.TPL\r\n" + p + "\r\nA\r\nB\r\n";
    // Eight filled lines and 34 empty ones, 42 in all.
    for (int i = 0; i < 34; ++i) expected += "\r\n";
    EXPECT_EQ(readFile(sb.work / "VNTRC.GIF"), expected);
}

}  // namespace
}  // namespace vantor::test
