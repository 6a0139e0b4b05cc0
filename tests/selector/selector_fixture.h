#pragma once
// Runs the selector in-process on a headless machine inside a scratch directory, and reads the
// frames of its screen log back.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "selector/selector_run.h"

#include "tests/common/test_support.h"

namespace vantor::test {

namespace fs = std::filesystem;

struct Frame {
    std::string head;
    std::vector<std::string> rows;   // 25 rows, UTF-8, trailing blanks removed
    std::vector<std::string> attrs;  // 25 lines of 160 hex digits
    std::string row(int r) const { return r >= 1 && r <= static_cast<int>(rows.size()) ? rows[r - 1] : ""; }
    // The row's text from column col on (columns count code points, as on the screen).
    std::string rowFrom(int r, int col) const {
        std::string s = row(r);
        std::size_t i = 0;
        for (int c = 1; c < col && i < s.size(); ++c) {
            ++i;
            while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
        }
        return i < s.size() ? s.substr(i) : "";
    }
    int attr(int col, int r) const { return std::stoi(attrs.at(r - 1).substr((col - 1) * 2, 2), nullptr, 16); }
    std::string cursor() const {
        auto at = head.find("cursor ");
        return at == std::string::npos ? "" : head.substr(at + 7);
    }
};

inline std::vector<Frame> readFrames(const fs::path& log) {
    std::ifstream in(log);
    std::vector<Frame> frames;
    std::string line;
    bool inAttrs = false;
    while (std::getline(in, line)) {
        if (line.rfind("=== ", 0) == 0) {
            frames.push_back(Frame{line, {}, {}});
            inAttrs = false;
        } else if (frames.empty()) {
            continue;
        } else if (line == "--- attrs") {
            inAttrs = true;
        } else if (inAttrs) {
            frames.back().attrs.push_back(line);
        } else if (frames.back().rows.size() < 25) {
            frames.back().rows.push_back(line);
        }
    }
    return frames;
}


// A scratch tree: root/work is the working directory, root/proj the current directory.
struct SelectorSandbox {
    fs::path root, work, proj, log, printer;
    fs::path oldCwd;
    explicit SelectorSandbox(const std::string& name) {
        root = fs::temp_directory_path() / ("vantor-sel-" + name + "-" + std::to_string(::getpid()));
        fs::remove_all(root);
        work = root / "work";
        proj = root / "proj";
        fs::create_directories(work);
        fs::create_directories(proj);
        log = root / "screen.log";
        printer = root / "printer.txt";
        oldCwd = fs::current_path();
        fs::current_path(proj);
        ::setenv("VANTOR_PRINTER", printer.c_str(), 1);
    }
    ~SelectorSandbox() {
        fs::current_path(oldCwd);
        ::unsetenv("VANTOR_PRINTER");
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    SelectorSandbox(const SelectorSandbox&) = delete;
    SelectorSandbox& operator=(const SelectorSandbox&) = delete;

    // Runs "selector X WORK X mode" with the key script; the frames land in `frames`.
    int run(const std::string& mode, const std::string& keys) {
        auto m = openHeadlessMachine(keys, true, log.string(), true);
        std::vector<std::string> args = {"X", work.string(), "X", mode};
        int code = runProgram(*m, [&](Machine& mm) { return runSelector(mm, args); });
        m.reset();
        frames = readFrames(log);
        return code;
    }
    const Frame& frame(int read) const {
        static const Frame none;
        std::string want = "=== read " + std::to_string(read) + " ";
        for (const Frame& f : frames)
            if (f.head.rfind(want, 0) == 0) return f;
        return none;
    }
    const Frame& lastRead() const {
        static const Frame none;
        for (auto it = frames.rbegin(); it != frames.rend(); ++it)
            if (it->head.rfind("=== read", 0) == 0) return *it;
        return none;
    }
    std::vector<Frame> frames;
};

// A valid form for F9 in a sandbox: template T.TPL and screens A and B in proj, output DEMO.PRG.
inline void makeProject(SelectorSandbox& sb) {
    writeFile(sb.proj / "T.TPL", "<<DESCRIPTION Order entry>>\r\n<<LANGUAGE Demo>>\r\n");
    writeFile(sb.proj / "A.SCR", std::string(4000, 'a'));
    writeFile(sb.proj / "B.SCR", std::string(4000, 'b'));
}

}  // namespace vantor::test
