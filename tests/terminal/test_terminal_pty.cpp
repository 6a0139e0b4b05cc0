// The terminal backend on a pseudo-terminal: frames as an emulator shows them, keys typed,
// throttling, the small-terminal notice, handing the terminal to a child and getting it back,
// and the terminal restored however the process ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <sys/mman.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/machine.h"
#include "platform/term_info.h"
#include "platform/terminal.h"
#include "vterm_screen.h"

namespace vantor {
namespace {

// A pseudo-terminal whose screen side is read all the time, as a terminal would, so that the
// backend never waits for a full buffer.
struct Pty {
    int master = -1, slave = -1;
    explicit Pty(int cols = 80, int rows = 25, bool startReading = true) {
        winsize ws{};
        ws.ws_col = static_cast<unsigned short>(cols);
        ws.ws_row = static_cast<unsigned short>(rows);
        EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
        if (startReading) startReader();
    }
    // A test that forks starts the reader after the fork: a child forked while another thread
    // holds the allocator's lock would wait for it for ever.
    void startReader() { reader_ = std::thread([this] { readLoop(); }); }
    ~Pty() {
        stop_ = true;
        if (reader_.joinable()) reader_.join();
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    // Everything the backend has written so far (waits until nothing more comes for a moment).
    std::string drain() {
        std::size_t last = SIZE_MAX;
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
            std::lock_guard<std::mutex> lock(mutex_);
            if (received_.size() == last) {
                std::string out;
                out.swap(received_);
                return out;
            }
            last = received_.size();
        }
    }
    void type(const std::string& bytes) { ASSERT_EQ(write(master, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    // Ends the screen side, as when the terminal window is closed.
    void hangUp() {
        stop_ = true;
        reader_.join();
        close(master);
        master = -1;
    }
    // Lets the backend read until it has taken all that was typed.
    void letBackendTake(Backend& b, Machine& m) {
        pollfd p{slave, POLLIN, 0};
        poll(&p, 1, 2000);  // typed bytes reach the terminal side a moment later
        int n = 1;
        while (ioctl(slave, FIONREAD, &n) == 0 && n > 0) b.keyWaiting(m);
    }
    termios modes() const {
        termios t{};
        tcgetattr(slave, &t);
        return t;
    }
    void resize(int cols, int rows) {
        winsize ws{};
        ws.ws_col = static_cast<unsigned short>(cols);
        ws.ws_row = static_cast<unsigned short>(rows);
        ioctl(master, TIOCSWINSZ, &ws);
    }

private:
    void readLoop() {
        char buf[8192];
        while (!stop_) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 5) <= 0) continue;
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) {
                if (n < 0 && errno == EINTR) continue;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            std::lock_guard<std::mutex> lock(mutex_);
            received_.append(buf, static_cast<std::size_t>(n));
        }
    }
    std::thread reader_;
    std::mutex mutex_;
    std::string received_;
    std::atomic<bool> stop_{false};
};

TerminalOptions testOptions(bool signals = false, bool query = false) {
    TerminalOptions o;
    o.term = "xterm-256color";
    o.handleSignals = signals;
    o.queryTerminal = query;
    return o;
}

void fillPattern(Machine& m, int seed) {
    for (int i = 0; i < kScreenCols * kScreenRows; ++i) {
        m.video[i * 2] = static_cast<std::uint8_t>(i + seed);
        m.video[i * 2 + 1] = static_cast<std::uint8_t>(i * 5 + seed);
    }
}

bool rawMode(const termios& t) { return !(t.c_lflag & (ICANON | ECHO | ISIG)) && !(t.c_iflag & (ICRNL | IXON)); }

TEST(TerminalPty, FramesShowVideoMemoryAndFinishRestores) {
    Pty pty;
    Machine m;
    termios before = pty.modes();
    m.backend = openTerminalBackendOn(m, pty.slave, false, testOptions());
    ASSERT_TRUE(m.backend);
    EXPECT_TRUE(rawMode(pty.modes()));
    VtScreen vt;
    fillPattern(m, 0);
    m.cursor.col = 30;
    m.cursor.row = 12;
    m.backend->present(m);
    vt.feed(pty.drain());
    EXPECT_TRUE(vt.altScreen);
    EXPECT_TRUE(screenMatches(vt, m.video, 3, true));
    EXPECT_EQ(vt.cursor().col, 29);

    // One cell and the colour of another: a few bytes, and the screen still right.
    m.charAt(80, 25) = 'Z';
    m.attrAt(1, 1) = 0x4E;
    m.backend->present(m);
    std::string small = pty.drain();
    EXPECT_LT(small.size(), 80u);
    vt.feed(small);
    EXPECT_TRUE(screenMatches(vt, m.video, 3, true));

    m.backend->bell(m);
    EXPECT_EQ(pty.drain(), "\a");

    m.cursor.startLine = 0x20;  // hidden at exit: shown again afterwards
    m.backend->finish(m, 0);
    vt.feed(pty.drain());
    EXPECT_FALSE(vt.altScreen);
    EXPECT_TRUE(vt.cursorVisible);
    termios after = pty.modes();
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
}

TEST(TerminalPty, NoBackendWithoutAUsableTerminal) {
    Machine m;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    EXPECT_FALSE(openTerminalBackendOn(m, fds[1], false, testOptions())) << "a pipe";
    close(fds[0]);
    close(fds[1]);
    Pty pty;
    termios before = pty.modes();
    TerminalOptions dumb = testOptions();
    dumb.term = "dumb";
    EXPECT_FALSE(openTerminalBackendOn(m, pty.slave, false, dumb)) << "a terminal without cursor addressing";
    EXPECT_EQ(pty.modes().c_lflag, before.c_lflag);
    EXPECT_EQ(pty.drain(), "");
}

TEST(TerminalPty, TerminfoDescriptions) {
    Pty pty;
    auto keyOf = [](const TerminfoCaps& caps, const std::string& bytes) {
        for (const KeyString& k : caps.keys)
            if (k.bytes == bytes) return k.code;
        return KeyCode(0);
    };
    TerminfoCaps xterm = readTerminfo(pty.slave, "xterm-256color");
    ASSERT_TRUE(xterm.found);
    EXPECT_TRUE(xterm.cursorAddressing);
    EXPECT_GE(xterm.colours, 256);
    EXPECT_TRUE(xterm.cursorShape);
    EXPECT_NE(xterm.enterScreen.find("\x1b[?1049h"), std::string::npos);
    EXPECT_EQ(keyOf(xterm, "\x1bOP"), key::F1);
    EXPECT_EQ(keyOf(xterm, "\x1b[Z"), key::ShiftTab);
    TerminfoCaps linux = readTerminfo(pty.slave, "linux");
    ASSERT_TRUE(linux.found);
    EXPECT_EQ(linux.colours, 8);
    EXPECT_TRUE(linux.enterScreen.empty());
    EXPECT_EQ(keyOf(linux, "\x1b[[A"), key::F1);
    EXPECT_FALSE(readTerminfo(pty.slave, "no-such-terminal-here").found);
}

TEST(TerminalPty, TheLinuxConsoleGetsOnlyWhatItKnows) {
    Pty pty;
    Machine m;
    TerminalOptions options = testOptions(false, true);
    options.term = "linux";
    m.backend = openTerminalBackendOn(m, pty.slave, false, options);
    ASSERT_TRUE(m.backend);
    m.attrAt(1, 1) = 0x0E;  // yellow: bold brown with eight colours
    m.cursor.startLine = 3;
    m.backend->present(m);
    std::string out = pty.drain();
    EXPECT_EQ(out.find("$p"), std::string::npos) << "no query";
    EXPECT_EQ(out.find(" q"), std::string::npos) << "no DECSCUSR";
    EXPECT_EQ(out.find("\x1b[?1049h"), std::string::npos) << "no alternate screen";
    EXPECT_NE(out.find("\x1b[0;1;33;40m"), std::string::npos) << "bright as bold";
    m.backend->finish(m, 0);
    EXPECT_NE(pty.drain().find("\x1b[H\x1b[2J"), std::string::npos) << "the screen cleared at exit";
}

TEST(TerminalPty, KeysTyped) {
    Pty pty;
    Machine m;
    m.backend = openTerminalBackendOn(m, pty.slave, false, testOptions());
    ASSERT_TRUE(m.backend);
    Backend& b = *m.backend;
    pty.type("\x1bOP\xc3\xa9\r\x7f\x1b[[A");
    for (KeyCode want : {key::F1, KeyCode(0x0082), key::Enter, key::Backspace, key::F1}) EXPECT_EQ(b.readKey(m), want);
    // A lone Esc comes after the short timeout, not after the next key.
    pty.type("\x1b");
    EXPECT_EQ(b.readKey(m), key::Esc);

    EXPECT_FALSE(b.keyWaiting(m));
    pty.type("a");
    bool waiting = false;
    for (int i = 0; i < 2000 && !waiting; ++i) {
        waiting = b.keyWaiting(m);
        if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(waiting);
    EXPECT_TRUE(b.keyWaiting(m)) << "polling does not take the key";
    KeyCode k = 0;
    EXPECT_TRUE(b.pauseKey(m, k));
    EXPECT_EQ(k, 0x1E61);

    pty.type("abc");
    pty.letBackendTake(b, m);
    b.discardKeys(m);
    pty.type("x");
    EXPECT_EQ(b.readKey(m), 0x2D78);
    b.finish(m, 0);
}

TEST(TerminalPty, ASequenceSplitAcrossReadsIsOneKey) {
    Pty pty;
    Machine m;
    TerminalOptions options = testOptions();
    options.escapeMs = 5000;  // the rest surely comes within this, however busy the machine
    m.backend = openTerminalBackendOn(m, pty.slave, false, options);
    ASSERT_TRUE(m.backend);
    pty.type("\x1b[2");
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pty.type("1~");
    });
    EXPECT_EQ(m.backend->readKey(m), key::F10);
    later.join();
    m.backend->finish(m, 0);
}

TEST(TerminalPty, SynchronizedOutputOnceTheTerminalSaysSo) {
    Pty pty;
    Machine m;
    m.backend = openTerminalBackendOn(m, pty.slave, false, testOptions(false, true));
    ASSERT_TRUE(m.backend);
    EXPECT_NE(pty.drain().find("\x1b[?2026$p"), std::string::npos) << "the query is sent";
    m.backend->present(m);
    EXPECT_EQ(pty.drain().find("\x1b[?2026h"), std::string::npos);
    pty.type("\x1b[?2026;2$yz");
    EXPECT_EQ(m.backend->readKey(m), 0x2C7A) << "the answer is no key";
    m.charAt(5, 5) = 'Q';
    m.backend->present(m);
    std::string frame = pty.drain();
    EXPECT_EQ(frame.rfind("\x1b[?2026h", 0), 0u) << frame;
    m.backend->finish(m, 0);
}

TEST(TerminalPty, ChangesAreThrottledAndTheFirstAfterAPauseShowsAtOnce) {
    Pty pty;
    Machine m;
    m.backend = openTerminalBackendOn(m, pty.slave, false, testOptions());
    ASSERT_TRUE(m.backend);
    m.backend->present(m);
    pty.drain();

    auto start = std::chrono::steady_clock::now();
    std::string sent;
    for (int i = 0; i < 200000; ++i) {
        m.charAt(1 + i % 80, 3) = static_cast<std::uint8_t>('a' + i % 26);
        m.changed();
    }
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    sent += pty.drain();
    std::size_t frames = 0;
    for (std::size_t p = sent.find("\x1b[?25l"); p != std::string::npos; p = sent.find("\x1b[?25l", p + 1)) ++frames;
    // About 30 frames a second (with room for a coarse clock), not one a change.
    EXPECT_LE(frames, static_cast<std::size_t>(ms / 25 + 2)) << ms << " ms";

    // What a burst left undrawn, the next poll for a key draws once the interval has passed.
    m.charAt(1, 2) = '@';
    m.changed();
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    m.backend->keyWaiting(m);
    EXPECT_NE(pty.drain().find('@'), std::string::npos);

    // Once the last frame is out, a lone change after a pause is drawn at once.
    m.backend->present(m);
    pty.drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    m.charAt(1, 1) = '#';
    auto first = std::chrono::steady_clock::now();
    m.changed();
    m.charAt(2, 1) = '%';
    m.changed();
    bool soonAfter = std::chrono::steady_clock::now() - first < std::chrono::milliseconds(25);
    std::string out = pty.drain();
    EXPECT_NE(out.find('#'), std::string::npos) << "an isolated change is drawn at once";
    if (soonAfter) {
        EXPECT_EQ(out.find('%'), std::string::npos) << "the next one waits for the frame interval";
    }
    m.backend->present(m);
    EXPECT_NE(pty.drain().find('%'), std::string::npos);
    m.backend->finish(m, 0);
}

TEST(TerminalPty, TooSmallShowsANoticeUntilLargeEnough) {
    Pty pty(60, 20);
    Machine m;
    m.backend = openTerminalBackendOn(m, pty.slave, false, testOptions(true));
    ASSERT_TRUE(m.backend);
    fillPattern(m, 3);
    m.backend->present(m);
    std::string shown = pty.drain();
    EXPECT_NE(shown.find("Vantor needs a terminal of at least 80 x 25; this one is 60 x 20"), std::string::npos);
    EXPECT_EQ(shown.find('\x03'), std::string::npos) << "no frame while too small";
    pty.type("a");  // typed blind: dropped
    pty.letBackendTake(*m.backend, m);
    pty.resize(80, 25);
    raise(SIGWINCH);  // the pty belongs to no session of ours, so the kernel does not send it
    pty.type("b");
    EXPECT_EQ(m.backend->readKey(m), 0x3062);
    VtScreen vt;
    vt.feed(pty.drain());
    EXPECT_TRUE(screenMatches(vt, m.video, 3, true));
    m.backend->finish(m, 0);
}

TEST(TerminalPty, ChildProgramGetsTheTerminalAndTheScreenComesBack) {
    Pty pty;
    Machine m;
    m.backend = openTerminalBackendOn(m, pty.slave, false, testOptions());
    ASSERT_TRUE(m.backend);
    VtScreen vt;
    fillPattern(m, 9);
    m.backend->present(m);
    vt.feed(pty.drain());
    m.backend->suspend(m);
    vt.feed(pty.drain());
    EXPECT_FALSE(vt.altScreen);
    EXPECT_FALSE(rawMode(pty.modes()));
    EXPECT_TRUE(pty.modes().c_lflag & ICANON);
    vt.feed("child output\r\n");
    m.backend->resume(m);
    vt.feed(pty.drain());
    EXPECT_TRUE(vt.altScreen);
    EXPECT_TRUE(rawMode(pty.modes()));
    EXPECT_TRUE(screenMatches(vt, m.video, 3, true));
    m.backend->finish(m, 0);
}

TEST(TerminalPty, LostTerminalEndsTheProgramWithCode3) {
    Pty pty;
    Machine m;
    m.backend = openTerminalBackendOn(m, pty.slave, false, testOptions());
    ASSERT_TRUE(m.backend);
    pty.hangUp();
    int code = runProgram(m, [](Machine& mm) { return static_cast<int>(mm.backend->readKey(mm)); });
    EXPECT_EQ(code, 3);
}

// In a child process: the terminal on the pty, then the way it ends.
enum class Ending { Terminate, Abort, Segfault, Hangup, InterruptWhileChildRuns, ExitWithoutFinish };

TEST(TerminalPty, SignalsAndCrashesRestoreTheTerminal) {
    struct Case {
        const char* what;
        Ending ending;
        int signal;  // the signal the process must die of; 0: any failure; -1: exit code 7
    };
    const Case cases[] = {
        {"SIGTERM", Ending::Terminate, SIGTERM},
        {"SIGHUP", Ending::Hangup, SIGHUP},
        {"abort", Ending::Abort, SIGABRT},
        {"segmentation fault", Ending::Segfault, 0},  // under the address sanitizer it exits instead
        {"SIGINT while a child program runs is the child's", Ending::InterruptWhileChildRuns, -1},
        {"exit() without finishing the backend", Ending::ExitWithoutFinish, -1},
    };
    for (const Case& c : cases) {
        Pty pty(80, 25, false);
        termios before = pty.modes();
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid > 0) pty.startReader();
        if (pid == 0) {
            int devNull = open("/dev/null", O_WRONLY);  // a sanitizer's crash report is not the point here
            dup2(devNull, STDERR_FILENO);
            Machine m;
            m.backend = openTerminalBackendOn(m, pty.slave, false, testOptions(true));
            if (!m.backend) _exit(20);
            m.charAt(1, 1) = 'X';
            m.backend->present(m);
            switch (c.ending) {
                case Ending::Terminate: raise(SIGTERM); break;
                case Ending::Hangup: raise(SIGHUP); break;
                case Ending::Abort: abort();
                case Ending::Segfault: {
                    // A page that may not be written: a real fault, below what the sanitizers check.
                    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                    *static_cast<volatile int*>(page) = 1;
                    break;
                }
                case Ending::InterruptWhileChildRuns:
                    m.backend->suspend(m);
                    raise(SIGINT);
                    m.backend->resume(m);
                    m.backend->finish(m, 0);
                    _exit(7);
                case Ending::ExitWithoutFinish: std::exit(7);
            }
            _exit(21);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        std::string out = pty.drain();
        if (c.signal > 0) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.what << " status " << status;
        } else if (c.signal == 0) {
            EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << c.what << " status " << status;
        }
        EXPECT_NE(out.find("\x1b[?1049l"), std::string::npos) << c.what << ": alternate screen left";
        EXPECT_NE(out.find("\x1b[?7h"), std::string::npos) << c.what << ": auto-wrap back";
        termios after = pty.modes();
        EXPECT_EQ(after.c_lflag, before.c_lflag) << c.what;
        EXPECT_EQ(after.c_iflag, before.c_iflag) << c.what;
    }
}

}  // namespace
}  // namespace vantor
