// What the terminal renderer costs: 1,000,000 cells written through writeAt and the console,
// once headless (no backend) and once with the terminal backend on a pseudo-terminal whose screen
// side is read all the time, as a terminal would. Prints both times and their ratio; the goal is
// a ratio of at most 1.5.
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/console.h"
#include "platform/machine.h"
#include "platform/terminal.h"
#include "uilib/ui.h"

namespace {

using namespace vantor;

constexpr long kCells = 1000000;

// Writes kCells cells in texts of the given length, every other one through writeAt and the
// console in turn, with a changing figure so that most frames have something to send.
void work(Machine& m, int textLength) {
    Ui ui(m);
    conWindow(m, 1, 1, kScreenCols, kScreenRows);
    conTextAttr(m, 0x1F);
    std::string text(static_cast<std::size_t>(textLength), ' ');
    long written = 0;
    for (long n = 0; written < kCells; ++n) {
        for (int i = 0; i < textLength; ++i) text[static_cast<std::size_t>(i)] = static_cast<char>('0' + (n + i) % 10);
        int row = 1 + static_cast<int>(n % 24);
        if (n % 2 == 0) {
            writeAt(ui, 81 - textLength, row, static_cast<std::uint8_t>(0x10 | (n % 7 + 1)), text);
        } else {
            conGotoXY(m, 1, row);
            conWrite(m, text);
        }
        written += textLength;
    }
    if (m.backend) m.backend->present(m);
}

// The screen side of the pseudo-terminal, read and thrown away.
struct Drain {
    int master;
    std::atomic<bool> stop{false};
    std::atomic<long> bytes{0};
    std::thread reader;
    explicit Drain(int fd) : master(fd), reader([this] {
        char buf[65536];
        while (!stop) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0) continue;
            ssize_t n = read(master, buf, sizeof buf);
            if (n > 0) bytes += n;
        }
    }) {}
    ~Drain() {
        stop = true;
        reader.join();
    }
};

double runHeadless(int textLength) {
    Machine m;
    auto start = std::chrono::steady_clock::now();
    work(m, textLength);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// A terminal backend on a fresh pseudo-terminal, the screen side drained; calls body(m).
template <class Body>
bool onTerminal(long& bytesSent, Body&& body) {
    int master = -1, slave = -1;
    winsize ws{};
    ws.ws_col = kScreenCols;
    ws.ws_row = kScreenRows;
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) {
        std::perror("openpty");
        return false;
    }
    bool opened = false;
    {
        Drain drain(master);
        Machine m;
        TerminalOptions options;
        options.term = "xterm-256color";
        options.handleSignals = false;
        options.queryTerminal = false;
        m.backend = openTerminalBackendOn(m, slave, false, options);
        if (m.backend) {
            opened = true;
            body(m);
            m.backend->finish(m, 0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        bytesSent = drain.bytes;
    }
    close(slave);
    close(master);
    return opened;
}

double runTerminal(int textLength, long& bytesSent) {
    double ms = -1;
    onTerminal(bytesSent, [&](Machine& m) {
        auto start = std::chrono::steady_clock::now();
        work(m, textLength);
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    });
    return ms;
}

// The generator asks "is a key waiting?" once per template line.
double pollNanoseconds() {
    const long kPolls = 1000000;
    double ns = -1;
    long bytes = 0;
    onTerminal(bytes, [&](Machine& m) {
        long seen = 0;
        auto start = std::chrono::steady_clock::now();
        for (long i = 0; i < kPolls; ++i) seen += m.backend->keyWaiting(m);
        ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / kPolls;
        if (seen != 0) ns = -1;
    });
    return ns;
}

}  // namespace

int main() {
    const int kRuns = 15;
    std::printf("%-28s %12s %12s %8s %12s\n", "1,000,000 cells in texts of", "headless ms", "terminal ms", "ratio",
                "bytes sent");
    for (int length : {5, 20, 80}) {
        double headless = 1e30, terminal = 1e30;
        long bytes = 0;
        for (int r = 0; r < kRuns; ++r) {
            headless = std::min(headless, runHeadless(length));
            long b = 0;
            double t = runTerminal(length, b);
            if (t < 0) return 1;
            if (t < terminal) {
                terminal = t;
                bytes = b;
            }
        }
        std::printf("%-28d %12.2f %12.2f %8.2f %12ld\n", length, headless, terminal, terminal / headless, bytes);
    }
    double ns = 1e30;
    for (int r = 0; r < kRuns; ++r) ns = std::min(ns, pollNanoseconds());
    if (ns < 0) return 1;
    std::printf("1,000,000 polls for a waiting key on the terminal: %.1f ns a poll\n", ns);
    return 0;
}
