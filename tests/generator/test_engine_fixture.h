#pragma once
// An in-process generator run for the engine's unit tests: a scratch working directory, a headless
// machine that never waits, and a template opened in the run's reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "generator/core/gen_run.h"
#include "platform/machine.h"

namespace vantor::testing {

inline std::string crlfLines(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

struct EngineRun {
    std::filesystem::path dir;
    std::unique_ptr<Machine> machine;
    std::unique_ptr<GenRun> run;

    EngineRun() {
        char tmpl[] = "/tmp/vantor-engine-XXXXXX";
        dir = mkdtemp(tmpl);
        // A key script with no keys: pauses go on at once, nothing is copied to stderr.
        machine = openHeadlessMachine("", true);
        run = std::make_unique<GenRun>(*machine);
        run->workDir = dir.string() + "/";
        run->templatePath = (dir / "T.TPL").string();
    }
    ~EngineRun() {
        closeReader(run->reader);
        std::filesystem::remove_all(dir);
    }

    // The template text becomes the current file of the reader.
    void openTemplate(const std::string& text) {
        std::ofstream(run->templatePath, std::ios::binary) << text;
        ASSERT_EQ(openReader(run->reader, run->templatePath), 0);
        loadBlock(run->reader);
    }
    std::string nextLine() {
        std::string line;
        readLine(run->reader, line);
        return line;
    }
    // Runs f; the exit code of a stop, or -1 when it returned.
    template <class F>
    int stopCode(F&& f) {
        try {
            f();
        } catch (const ProgramExit& e) {
            return e.code;
        }
        return -1;
    }
    std::string messages() const {
        std::ifstream in(dir / "qde$$$$$.tmp", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

}  // namespace vantor::testing
