#pragma once
// Runs the menu in-process inside a scratch directory with keys given up front, keeping a copy of
// the screen at every blocking key read, and a command interpreter that records its arguments.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "menu/menu_run.h"
#include "platform/key_script.h"
#include "platform/machine.h"
#include "platform/screen_log.h"

#include "tests/common/test_support.h"

namespace vantor::test {

namespace fs = std::filesystem;

// The screen as the user saw it while the menu waited for a key.
struct Shot {
    std::vector<std::uint8_t> video;
    CursorState cursor;
    std::string text(int col, int row, int n) const {
        std::string s;
        for (int i = 0; i < n; ++i) s += static_cast<char>(video[((row - 1) * kScreenCols + col - 1 + i) * 2]);
        return s;
    }
    std::string row(int r) const { return text(1, r, kScreenCols); }
    int attr(int col, int row) const { return video[((row - 1) * kScreenCols + col - 1) * 2 + 1]; }
};

// Keys from a list; a blocking read (or a pause that takes a key) first keeps a shot of the screen.
// With the keys used up a read ends the run with exit code 3 and a pause goes on at once, as on the
// headless console.
class RecordingBackend : public Backend {
public:
    explicit RecordingBackend(std::vector<KeyCode> keys, std::vector<Shot>& shots) : keys_(std::move(keys)), shots_(shots) {}
    KeyCode readKey(Machine& m) override {
        shots_.push_back(Shot{std::vector<std::uint8_t>(m.video, m.video + kVideoBytes), m.cursor});
        if (next_ >= keys_.size()) exitProgram(3);
        return keys_[next_++];
    }
    bool keyWaiting(Machine&) override { return false; }
    bool pauseKey(Machine& m, KeyCode& key) override {
        if (next_ >= keys_.size()) return false;
        key = readKey(m);
        return true;
    }
    void discardKeys(Machine&) override {}

private:
    std::vector<KeyCode> keys_;
    std::size_t next_ = 0;
    std::vector<Shot>& shots_;
};

inline std::vector<KeyCode> keysOf(const std::string& script) {
    KeyScript ks = parseKeyScript(script);
    if (!ks.error.empty()) ADD_FAILURE() << "key script: " << ks.error;
    std::vector<KeyCode> keys;
    for (const ScriptKey& k : ks.keys) keys.push_back(k.code);
    return keys;
}


// root/work is the working directory; root/rec.sh an interpreter that appends one line per start
// to root/args.txt: each argument in brackets.
struct MenuSandbox {
    fs::path root, work, interpreter, argLog;
    std::vector<Shot> shots;
    Shot exitShot;

    explicit MenuSandbox(const std::string& name) {
        root = fs::temp_directory_path() / ("vantor-menu-" + name + "-" + std::to_string(::getpid()));
        fs::remove_all(root);
        work = root / "work";
        fs::create_directories(work);
        argLog = root / "args.txt";
        interpreter = root / "rec.sh";
        writeFile(interpreter, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done >> '" + argLog.string() +
                                   "'\necho >> '" + argLog.string() + "'\n");
        ::chmod(interpreter.c_str(), 0755);
    }
    ~MenuSandbox() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    MenuSandbox(const MenuSandbox&) = delete;
    MenuSandbox& operator=(const MenuSandbox&) = delete;

    fs::path options() const { return work / "VNTRC.OPT"; }

    int runWith(const std::vector<std::string>& args, std::vector<KeyCode> keys) {
        shots.clear();
        Machine m;
        m.headless = true;
        m.backend = std::make_unique<RecordingBackend>(std::move(keys), shots);
        int code = runProgram(m, [&](Machine& mm) { return runMenu(mm, args); });
        exitShot = Shot{std::vector<std::uint8_t>(m.video, m.video + kVideoBytes), m.cursor};
        return code;
    }
    // "menu rec.sh WORK choice" with a key script.
    int run(const std::string& choice, const std::string& script) {
        return runWith({interpreter.string(), work.string(), choice}, keysOf(script));
    }
    const Shot& shot(std::size_t read) const {
        static const Shot none{std::vector<std::uint8_t>(kVideoBytes, 0), {}};
        return read >= 1 && read <= shots.size() ? shots[read - 1] : none;
    }
    const Shot& lastShot() const { return shot(shots.size()); }
};

}  // namespace vantor::test
