#pragma once
// A program run in a real terminal: a tmux server of its own (its own socket), one 80 x 25 pane,
// keys sent with send-keys and the pane read back with capture-pane, colours included. Every wait
// polls the pane for a few seconds instead of sleeping a fixed time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/test_support.h"

namespace vantor::test {

namespace fs = std::filesystem;

inline std::string shellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}


inline bool tmuxAvailable() { return programAvailable("tmux"); }



// Lines joined with CR LF, the line end of every file the programs read and write.
inline std::string dosLines(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

// One cell of the pane as the terminal shows it. Colours are terminal colour numbers (0-7 the
// normal ones, 8-15 the bright ones), -1 the terminal's default.
struct TermCell {
    std::string ch = " ";  // UTF-8
    int fg = -1, bg = -1;
    bool bold = false, blink = false, reverse = false;
};

// The terminal colours a PC attribute is shown in: the BIOS order (blue first) maps to the
// terminal's (red first), intensity to the bright colours, bit 7 to blinking.
struct TermColours {
    int fg, bg;
    bool blink;
};
inline TermColours coloursOf(std::uint8_t attr) {
    static const int kTerminalOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return {kTerminalOf[attr & 7] + ((attr & 8) ? 8 : 0), kTerminalOf[(attr >> 4) & 7], (attr & 0x80) != 0};
}

struct PaneScreen {
    std::vector<std::vector<TermCell>> rows;  // 1-based rows and columns (row first) through at() and text()

    const TermCell& at(int row, int col) const {
        static const TermCell kOutside;
        if (row < 1 || row > static_cast<int>(rows.size())) return kOutside;
        const auto& r = rows[row - 1];
        return col >= 1 && col <= static_cast<int>(r.size()) ? r[col - 1] : kOutside;
    }
    // len cells from col on (to the end of the row when len < 0), as text.
    std::string text(int row, int col = 1, int len = -1) const {
        std::string s;
        if (row < 1 || row > static_cast<int>(rows.size())) return s;
        const auto& r = rows[row - 1];
        for (int c = col; c <= static_cast<int>(r.size()) && (len < 0 || c < col + len); ++c) s += r[c - 1].ch;
        return s;
    }
    // The row's text without its trailing blanks.
    std::string line(int row) const {
        std::string s = text(row);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    // The row holds text from column col on.
    bool startsAt(int row, int col, const std::string& text) const { return this->text(row, col).rfind(text, 0) == 0; }
    bool contains(const std::string& needle) const {
        for (int r = 1; r <= static_cast<int>(rows.size()); ++r)
            if (text(r).find(needle) != std::string::npos) return true;
        return false;
    }
    // The first column from col to col + len - 1 of the row that is not shown in the PC attribute's
    // colours, or 0 when all are.
    int firstOffColour(int row, int col, int len, std::uint8_t attr) const {
        TermColours want = coloursOf(attr);
        for (int c = col; c < col + len; ++c) {
            const TermCell& cell = at(row, c);
            if (cell.fg != want.fg || cell.bg != want.bg || cell.blink != want.blink || cell.reverse) return c;
        }
        return 0;
    }
    // All rows as plain text, for failure messages.
    std::string dump() const {
        std::string s;
        for (int r = 1; r <= static_cast<int>(rows.size()); ++r) {
            s += (r < 10 ? " " : "") + std::to_string(r) + "|" + line(r) + "\n";
        }
        return s;
    }
};

inline void applySgr(TermCell& pen, const std::string& params) {
    std::vector<int> p;
    std::string num;
    for (char c : params + ";") {
        if (c == ';' || c == ':') {
            p.push_back(num.empty() ? 0 : std::stoi(num));
            num.clear();
        } else {
            num += c;
        }
    }
    for (std::size_t i = 0; i < p.size(); ++i) {
        int v = p[i];
        if (v == 0) {
            pen = TermCell{};
        } else if (v == 1) {
            pen.bold = true;
        } else if (v == 22) {
            pen.bold = false;
        } else if (v == 5) {
            pen.blink = true;
        } else if (v == 25) {
            pen.blink = false;
        } else if (v == 7) {
            pen.reverse = true;
        } else if (v == 27) {
            pen.reverse = false;
        } else if (v >= 30 && v <= 37) {
            pen.fg = v - 30;
        } else if (v >= 90 && v <= 97) {
            pen.fg = v - 90 + 8;
        } else if (v == 39) {
            pen.fg = -1;
        } else if (v >= 40 && v <= 47) {
            pen.bg = v - 40;
        } else if (v >= 100 && v <= 107) {
            pen.bg = v - 100 + 8;
        } else if (v == 49) {
            pen.bg = -1;
        } else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5) {
            (v == 38 ? pen.fg : pen.bg) = p[i + 2];
            i += 2;
        }
    }
}

// capture-pane -e -N output into cells. The pen carries over from one line to the next, as tmux
// writes it.
inline PaneScreen parseCapture(const std::string& captured) {
    PaneScreen screen;
    TermCell pen;
    std::vector<TermCell> row;
    for (std::size_t i = 0; i < captured.size();) {
        auto c = static_cast<unsigned char>(captured[i]);
        if (c == '\n') {
            screen.rows.push_back(row);
            row.clear();
            ++i;
        } else if (c == 0x1b && i + 1 < captured.size() && captured[i + 1] == '[') {
            std::size_t end = i + 2;
            while (end < captured.size() && !(captured[end] >= 0x40 && captured[end] <= 0x7e)) ++end;
            if (end < captured.size() && captured[end] == 'm') applySgr(pen, captured.substr(i + 2, end - i - 2));
            i = end + 1;
        } else if (c == 0x1b) {
            i += 2;  // other escapes (character sets) say nothing about cells
        } else {
            std::size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            TermCell cell = pen;
            cell.ch = captured.substr(i, len);
            row.push_back(cell);
            i += len;
        }
    }
    if (!row.empty()) screen.rows.push_back(row);
    return screen;
}

struct PaneCursor {
    int col = 0, row = 0;  // 1-based
    bool visible = true;
};

class TmuxSession {
public:
    // Runs the shell script body in a new 80 x 25 pane. The script's program gets a terminal of its
    // own; when it ends, "EXIT=<code>" is shown and the pane stays until the server is killed.
    TmuxSession(const fs::path& dir, const std::string& body) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name =
            std::string("vantor-road-") + std::to_string(::getpid()) + "-" + (info ? info->name() : "session");
        tmux_ = "tmux -u -f /dev/null -L " + shellQuote(name);
        fs::path script = dir / "pane.sh";
        // A test that dies before it ends the program (killed, or stuck in a wait) must not leave
        // it waiting for keys, or a run that only a key stops, for ever: after two minutes the
        // whole pane goes, which ends the server too.
        writeFile(script, "(sleep 120; kill -TERM 0) &\n" + body +
                              "\nrc=$?\n"
                              "stty -a | grep -q -e '-icanon' -e '-echo ' && echo 'TERMINAL LEFT RAW'\n"
                              "echo \"EXIT=$rc\"\nexec sleep 300\n");
        shellOutput(tmux_ + " kill-server");  // a server left by an earlier run that was killed
        shellOutput(tmux_ + " new-session -d -x 80 -y 25 -s road " + shellQuote("sh " + shellQuote(script.string())));
        socket_ = shellOutput(tmux_ + " display-message -p '#{socket_path}'");
        while (!socket_.empty() && socket_.back() == '\n') socket_.pop_back();
    }
    ~TmuxSession() {
        shellOutput(tmux_ + " kill-server");
        std::error_code ec;
        if (!socket_.empty()) fs::remove(socket_, ec);  // the server leaves its socket behind
    }
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // Keys by their tmux names ("F9", "Tab", "Enter", "Space"), separated by blanks.
    void keys(const std::string& names) { shellOutput(tmux_ + " send-keys -t road " + names); }
    // Text typed as it stands.
    void type(const std::string& text) { shellOutput(tmux_ + " send-keys -t road -l " + shellQuote(text)); }

    PaneScreen screen() { return parseCapture(shellOutput(tmux_ + " capture-pane -p -e -N -t road")); }

    PaneCursor cursor() {
        std::string s = shellOutput(tmux_ + " display-message -p -t road '#{cursor_x} #{cursor_y} #{cursor_flag}'");
        PaneCursor c;
        int x = 0, y = 0, flag = 1;
        if (std::sscanf(s.c_str(), "%d %d %d", &x, &y, &flag) == 3) c = {x + 1, y + 1, flag != 0};
        return c;
    }

    // Polls the pane until the condition holds (about ten seconds at most, sanitizer builds under
    // a loaded machine included); the last screen either way.
    PaneScreen waitUntil(const std::function<bool(const PaneScreen&)>& ready) {
        PaneScreen s;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            s = screen();
            if (ready(s) || std::chrono::steady_clock::now() > deadline) return s;
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
    }
    PaneScreen waitFor(const std::string& text) {
        return waitUntil([&](const PaneScreen& s) { return s.contains(text); });
    }
    // The text at its row and column.
    PaneScreen waitForAt(int row, int col, const std::string& text) {
        return waitUntil([&](const PaneScreen& s) { return s.startsAt(row, col, text); });
    }
    // After the program ended: the terminal's line mode and echo are back, the cursor is shown.
    bool terminalRestored() { return !screen().contains("TERMINAL LEFT RAW") && cursor().visible; }
    // The exit code the script's program ended with, -1 when it did not end in time.
    int waitForExit() {
        PaneScreen s = waitFor("EXIT=");
        for (int r = 1; r <= static_cast<int>(s.rows.size()); ++r) {
            std::string l = s.line(r);
            auto at = l.find("EXIT=");
            if (at != std::string::npos) return std::atoi(l.c_str() + at + 5);
        }
        return -1;
    }

private:
    std::string tmux_;
    std::string socket_;
};

// A scratch directory of the test, removed afterwards. Its name is short: the programs hold paths of
// at most 80 characters, and the form shows 50 of them.
struct ScratchDir {
    fs::path root;
    explicit ScratchDir(const std::string& tag) {
        root = fs::temp_directory_path() / ("vantor-" + tag + "-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
};

// The start of a pane script: the settings of the caller's environment that would change what the
// programs do are dropped, the terminal type and the clock fixed.
inline std::string paneEnvironment(const fs::path& workDir, const fs::path& printer) {
    return "unset VANTOR_CONSOLE VANTOR_KEYS VANTOR_SCREEN_LOG VANTOR_SCREEN_LOG_ATTRS VANTOR_MONO "
           "VANTOR_DESIGNER TMUX\n"
           "export TERM=xterm-256color SHELL=/bin/sh VANTOR_NOW='2026-03-04 05:06:07' VANTOR_WORKDIR=" +
           shellQuote(workDir.string()) + " VANTOR_PRINTER=" + shellQuote(printer.string()) + "\n";
}

// Upper-cased as the programs upper-case paths (letters a to z only).
inline std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

}  // namespace vantor::test
