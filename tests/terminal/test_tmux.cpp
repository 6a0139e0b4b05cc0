// The demo program in a real terminal (tmux): box-drawing glyphs and colours on the screen, the
// names of the keys sent, the notice of a terminal too small.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/common/test_support.h"

namespace {

std::string run(const std::string& command) { return vantor::test::shellOutput(command); }

bool have(const std::string& program) { return vantor::test::programAvailable(program); }

class TmuxSession {
public:
    explicit TmuxSession(const std::string& command = TERM_DEMO_PATH)
        : tmux_("tmux -u -f /dev/null -L vantor-term-test-" + std::to_string(getpid())) {
        run(tmux_ + " new-session -d -x 80 -y 25 -s demo '" + command + "'");
    }
    ~TmuxSession() { run(tmux_ + " kill-server"); }
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    void send(const std::string& args) { run(tmux_ + " send-keys -t demo " + args); }
    void resize(int cols, int rows) {
        run(tmux_ + " resize-window -t demo -x " + std::to_string(cols) + " -y " + std::to_string(rows));
    }
    std::string capture(bool escapes = false) {
        return run(tmux_ + " capture-pane -p -t demo" + (escapes ? " -e" : ""));
    }
    // Polls the pane until it holds text (a few seconds at most); the last capture either way.
    std::string waitFor(const std::string& text, bool escapes = false) {
        std::string screen;
        for (int i = 0; i < 100; ++i) {
            screen = capture(escapes);
            if (screen.find(text) != std::string::npos) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return screen;
    }

private:
    std::string tmux_;
};

TEST(Tmux, DemoShowsGlyphsColoursAndDecodedKeys) {
    if (!have("tmux")) GTEST_SKIP() << "tmux is not installed";
    TmuxSession s;
    std::string screen = s.waitFor("Keys:");
    ASSERT_NE(screen.find("Keys:"), std::string::npos) << screen;
    EXPECT_NE(screen.find("\u2554\u2550\u2550\u2550"), std::string::npos) << screen;  // the frame's corner and edge
    EXPECT_NE(screen.find("\u255A\u2550"), std::string::npos) << screen;
    EXPECT_NE(screen.find("\u2551 Vantor terminal demo \u2591\u2592\u2593\u2588"), std::string::npos) << screen;
    // White on blue inside the frame, the eight backgrounds of the colour bar.
    std::string coloured = s.capture(true);
    EXPECT_NE(coloured.find("44m"), std::string::npos) << coloured;
    EXPECT_NE(coloured.find("41m"), std::string::npos) << coloured;

    s.send("F1 F10 BTab Home");
    s.send("-l '\u00e9'");
    screen = s.waitFor("Keys: F1 F10 S-Tab Home \u00e9");
    EXPECT_NE(screen.find("Keys: F1 F10 S-Tab Home \u00e9"), std::string::npos) << screen;
    EXPECT_NE(screen.find("last 0082h"), std::string::npos) << screen;
    // A lone Esc, then the rest of the keys the programs use, sent in one go.
    s.send("Escape");
    s.waitFor("\u00e9 Esc");
    s.send("IC DC PPage NPage Up Down Left Right End F5 F9 Tab BSpace Enter");
    const std::string more = "Esc Ins Del PgUp PgDn Up Down Left Right End F5 F9 Tab BS Enter";
    screen = s.waitFor(more);
    EXPECT_NE(screen.find(more), std::string::npos) << screen;

    // Too small a terminal shows the notice; large again, the screen comes back whole and keys
    // work on.
    s.resize(60, 20);
    screen = s.waitFor("this one is 60");
    EXPECT_NE(screen.find("Vantor needs a terminal of at least 80 x 25; this one is 60"), std::string::npos) << screen;
    s.resize(80, 25);
    screen = s.waitFor("\u2554\u2550");
    EXPECT_EQ(screen.find("Vantor needs"), std::string::npos) << screen;
    s.send("End");
    screen = s.waitFor("Enter End");
    EXPECT_NE(screen.find("BS Enter End"), std::string::npos) << screen;
    EXPECT_NE(screen.find("\u2554\u2550\u2550\u2550"), std::string::npos) << screen;
}

}  // namespace

namespace {

// Ctrl-Z under a shell with job control: the shell comes back with its terminal as it was, and
// "fg" brings the screen back whole.
TEST(Tmux, CtrlZSuspendsAndFgRedraws) {
    if (!have("tmux")) GTEST_SKIP() << "tmux is not installed";
    if (!have("bash")) GTEST_SKIP() << "no shell with job control";
    TmuxSession s("bash --norc --noprofile -i");
    s.send("\"PS1='SHELL> '\" Enter");
    s.waitFor("SHELL> ");
    s.send(std::string("'") + TERM_DEMO_PATH + "' Enter");
    std::string screen = s.waitFor("Keys:");
    ASSERT_NE(screen.find("Keys:"), std::string::npos) << screen;
    s.send("F2");
    s.waitFor("Keys: F2");
    s.send("C-z");
    screen = s.waitFor("Stopped");
    EXPECT_NE(screen.find("Stopped"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("\u2554"), std::string::npos) << "the shell's own screen is back: " << screen;
    // The terminal modes are the shell's again: a line is read as a line.
    s.send("'stty -a | grep -o -- \" -icanon\" || echo COOKED' Enter");
    screen = s.waitFor("COOKED");
    EXPECT_NE(screen.find("COOKED"), std::string::npos) << screen;
    s.send("fg Enter");
    screen = s.waitFor("\u2554\u2550");
    EXPECT_NE(screen.find("Keys: F2"), std::string::npos) << screen;
    s.send("F3");
    screen = s.waitFor("Keys: F2 F3");
    EXPECT_NE(screen.find("Keys: F2 F3"), std::string::npos) << screen;
}

}  // namespace
