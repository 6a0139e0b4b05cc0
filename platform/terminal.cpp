#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <string_view>

#include "platform/term_info.h"
#include "platform/term_io.h"
#include "platform/term_keys.h"
#include "platform/term_render.h"

namespace vantor {

namespace {

constexpr long long kFrameMs = 33;    // about 30 frames a second
constexpr long long kPollMs = 2;      // keyWaiting looks at the terminal at most this often
constexpr int kChangesPerClock = 8;   // changed() during a burst reads the clock this seldom

long long nowMs() {
    timespec ts{};
    // The coarse clock costs next to nothing and is fine enough for frame and poll intervals.
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The Linux console and the old hardware terminals know neither DECSCUSR nor the query.
bool plainConsole(std::string_view term) {
    return startsWith(term, "linux") || startsWith(term, "vt") || startsWith(term, "cons") ||
           term == "ansi" || term == "dumb";
}

enum class Wait { Data, Timeout, Woken, Lost };

class TerminalBackend final : public Backend {
public:
    TerminalBackend(int fd, bool ownsFd, const TerminalOptions& options)
        : fd_(fd), ownsFd_(ownsFd), options_(options) {}

    ~TerminalBackend() override { close(); }

    bool start() {
        if (!isatty(fd_) || tcgetattr(fd_, &saved_) != 0) return false;
        raw_ = rawModeOf(saved_);
        std::uint8_t erase = saved_.c_cc[VERASE];
        if (erase != _POSIX_VDISABLE) decoder_.erase = erase;

        std::string term = options_.term;
        if (term.empty()) {
            const char* env = std::getenv("TERM");
            term = env ? env : "";
        }
        TerminfoCaps info = readTerminfo(fd_, term);
        // A terminal that cannot place the cursor (TERM=dumb) cannot show the screen.
        if (info.found && !info.cursorAddressing) return false;
        decoder_.strings = info.keys;
        caps_.brightColours = info.colours >= 16;
        caps_.cursorShape = info.cursorShape || !plainConsole(term);
        caps_.syncOutput = info.syncOutput;
        if (!info.hideCursor.empty()) caps_.hideCursor = info.hideCursor;
        if (!info.showCursor.empty()) caps_.showCursor = info.showCursor;
        // A known terminal without an alternate screen (the Linux console) is cleared on exit.
        bool altScreen = !info.found || !info.enterScreen.empty();
        enterScreen_ = info.found ? info.enterScreen : "\x1b[?1049h";
        leaveScreen_ = altScreen ? (info.found ? info.leaveScreen : "\x1b[?1049l") : "\x1b[0m\x1b[H\x1b[2J";
        buildTexts();

        if (tcsetattr(fd_, TCSANOW, &raw_) != 0) return false;
        writeAllTo(fd_, enterText_);
        held_ = true;
        if (options_.handleSignals) {
            TerminalSignalSetup setup{fd_, saved_, raw_, enterText_, resetText_};
            armed_ = armTerminalSignals(setup);
        }
        // The answer comes with the keys; nothing waits for it.
        if (options_.queryTerminal && !caps_.syncOutput && !plainConsole(term))
            writeAllTo(fd_, "\x1b[?2026$p");
        checkSize();
        return true;
    }

    KeyCode readKey(Machine& m) override {
        for (;;) {
            if (suspendRequested_) suspendForCtrlZ(m);
            if (!keys_.empty()) {
                KeyCode k = keys_.front();
                keys_.pop_front();
                return k;
            }
            draw(m);
            Wait w = waitForInput(input_.empty() ? -1 : options_.escapeMs);
            if (w == Wait::Lost) inputLost();
            // A resize noticed first: keys typed after it count.
            checkSignals();
            decodeInput(w == Wait::Timeout);
        }
    }

    bool keyWaiting(Machine& m) override {
        if (suspendRequested_) suspendForCtrlZ(m);
        if (!keys_.empty()) return true;
        long long now = nowMs();
        if (dirty_ && now - lastFrameMs_ >= kFrameMs) draw(m);
        // Polled once per template line, so the terminal is asked only every few milliseconds.
        if (input_.empty() && now - lastPollMs_ < kPollMs) return false;
        lastPollMs_ = now;
        if (waitForInput(0) == Wait::Lost) inputLost();
        checkSignals();
        decodeInput(!input_.empty() && nowMs() - lastByteMs_ >= options_.escapeMs);
        if (suspendRequested_) suspendForCtrlZ(m);
        return !keys_.empty();
    }

    bool pauseKey(Machine& m, KeyCode& key) override {
        key = readKey(m);
        return true;
    }

    void discardKeys(Machine&) override {
        while (waitForInput(0) == Wait::Data) {
        }
        decodeInput(false);
        keys_.clear();
    }

    void changed(Machine& m) override {
        // The first change after a frame looks at the clock at once (so a lone change shows
        // without delay); during a burst only every few changes do, as the clock is the main cost
        // of a change. What a burst leaves undrawn is drawn by the next change, poll, read or exit.
        bool burst = dirty_;
        dirty_ = true;
        if (burst && ++changesUnclocked_ < kChangesPerClock) return;
        changesUnclocked_ = 0;
        if (nowMs() - lastFrameMs_ >= kFrameMs) draw(m);
    }

    void present(Machine& m) override { draw(m); }

    void suspend(Machine& m) override {
        draw(m);
        leave();
    }

    void resume(Machine& m) override {
        enter();
        draw(m);
    }

    void bell(Machine&) override {
        if (held_) writeAllTo(fd_, "\a");
    }

    void finish(Machine& m, int) override {
        if (finished_) return;
        draw(m);
        close();
    }

private:
    void buildTexts() {
        // Auto-wrap off: writing the last cell of the screen must not scroll it.
        enterText_ = enterScreen_ + "\x1b[?7l";
        resetText_.clear();
        if (caps_.syncOutput) resetText_ += "\x1b[?2026l";
        resetText_ += "\x1b[0m\x1b[?7h";
        if (caps_.cursorShape) resetText_ += "\x1b[0 q";
        resetText_ += caps_.showCursor;
        resetText_ += leaveScreen_;
    }

    void close() {
        if (finished_) return;
        finished_ = true;
        leave();
        if (armed_) disarmTerminalSignals();
        armed_ = false;
        if (ownsFd_ && fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    void leave() {
        if (!held_) return;
        markTerminalHeld(false);
        held_ = false;
        writeAllTo(fd_, resetText_);
        tcsetattr(fd_, TCSANOW, &saved_);
    }

    void enter() {
        if (held_ || finished_) return;
        tcsetattr(fd_, TCSANOW, &raw_);
        writeAllTo(fd_, enterText_);
        held_ = true;
        markTerminalHeld(true);
        shown_ = RenderState{};
        checkSize();
    }

    void suspendForCtrlZ(Machine& m) {
        suspendRequested_ = false;
        if (!armed_) return;  // without our handlers there is nobody to continue us properly
        leave();
        stopProcessForSuspend();
        enter();
        draw(m);
    }

    void checkSignals() {
        bool continued = takeContinueSignal();
        bool resized = takeResizeSignal();
        if (!continued && !resized) return;
        drainTerminalWake();
        // Whatever the terminal showed meanwhile, the next frame draws every cell, and soon: a
        // program that only polls for keys draws when it finds the screen dirty.
        shown_ = RenderState{};
        dirty_ = true;
        checkSize();
    }

    // A terminal too small for the screen shows a notice instead until it is large enough.
    void checkSize() {
        int cols = 0, rows = 0;
        bool small = terminalSize(fd_, cols, rows) && (cols < kScreenCols || rows < kScreenRows);
        if (small) {
            std::string notice = "\x1b[0m\x1b[H\x1b[2J\x1b[?7h";
            notice += "Vantor needs a terminal of at least 80 x 25; this one is " + std::to_string(cols) + " x " +
                      std::to_string(rows);
            notice += "\x1b[?7l";
            if (held_) writeAllTo(fd_, notice);
            shown_ = RenderState{};
        } else if (tooSmall_) {
            shown_ = RenderState{};
        }
        tooSmall_ = small;
    }

    void draw(Machine& m) {
        checkSignals();
        lastFrameMs_ = nowMs();
        dirty_ = false;
        if (!held_ || tooSmall_) return;
        frame_.clear();
        renderFrame(shown_, m.video, m.videoMode, m.cursor, caps_, frame_);
        if (!frame_.empty()) writeAllTo(fd_, frame_);
    }

    Wait waitForInput(int timeoutMs) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {terminalWakeFd(), POLLIN, 0}};
        int count = fds[1].fd >= 0 ? 2 : 1;
        int r = poll(fds, static_cast<nfds_t>(count), timeoutMs);
        if (r < 0) return errno == EINTR ? Wait::Woken : Wait::Lost;
        if (r == 0) return Wait::Timeout;
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
            char buf[512];
            ssize_t n = read(fd_, buf, sizeof buf);
            if (n > 0) {
                input_.append(buf, static_cast<std::size_t>(n));
                lastByteMs_ = nowMs();
                return Wait::Data;
            }
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) return Wait::Woken;
            return Wait::Lost;
        }
        drainTerminalWake();
        return Wait::Woken;
    }

    void decodeInput(bool timedOut) {
        std::size_t pos = 0;
        std::string_view in(input_);
        while (pos < in.size()) {
            KeyEvent e = decodeKey(decoder_, in.substr(pos), timedOut);
            if (e.kind == KeyEventKind::NeedMore) break;
            pos += e.length > 0 ? e.length : 1;
            switch (e.kind) {
                case KeyEventKind::Key:
                    // Keys typed while the notice hides the screen would act unseen.
                    if (!tooSmall_) keys_.push_back(e.code);
                    break;
                case KeyEventKind::Suspend: suspendRequested_ = true; break;
                case KeyEventKind::SyncReport:
                    if (e.syncSupported && !caps_.syncOutput) {
                        caps_.syncOutput = true;
                        buildTexts();
                        if (armed_) updateTerminalSignalTexts(enterText_, resetText_);
                    }
                    break;
                default: break;
            }
        }
        input_.erase(0, pos);
    }

    [[noreturn]] void inputLost() {
        leave();
        std::fprintf(stderr, "key input ended\n");
        exitProgram(3);
    }

    int fd_;
    bool ownsFd_;
    TerminalOptions options_;
    termios saved_{};
    termios raw_{};
    bool held_ = false;
    bool armed_ = false;
    bool finished_ = false;
    KeyDecoder decoder_;
    TermCaps caps_;
    RenderState shown_;
    std::string enterScreen_, leaveScreen_, enterText_, resetText_;
    std::string frame_;
    std::string input_;
    std::deque<KeyCode> keys_;
    bool dirty_ = true;
    bool tooSmall_ = false;
    bool suspendRequested_ = false;
    int changesUnclocked_ = 0;
    long long lastFrameMs_ = -1000;
    long long lastPollMs_ = -1000;
    long long lastByteMs_ = 0;
};

}  // namespace

std::unique_ptr<Backend> openTerminalBackendOn(Machine&, int fd, bool ownsFd, const TerminalOptions& options) {
    auto backend = std::make_unique<TerminalBackend>(fd, ownsFd, options);
    if (!backend->start()) return nullptr;
    return backend;
}

std::unique_ptr<Backend> openTerminalBackend(Machine& m) {
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return openTerminalBackendOn(m, fd, true);
}

}  // namespace vantor
