// A whole generator run on the headless console, for the tests that hold a fast way against the
// old one over complete runs: the run state's switches are set first, then the run goes as the
// program's own would.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "generator/core/gen_run.h"
#include "generator/core/run.h"
#include "platform/machine.h"

namespace vantor::test {

// Runs the generator on the work directory workDir (its VNTRC.GIF names the rest) with the key
// script keys (no script at all: a batch run), the screen log with attributes written to logPath.
// configure is given the run state before the run, after (when given) once the run has ended,
// however it ended. The exit code.
inline int runGeneratorHeadless(const std::string& workDir, const std::string& keys, bool hasScript,
                                const std::string& logPath, const std::function<void(GenRun&)>& configure,
                                const std::function<void(const GenRun&)>& after = {}) {
    std::unique_ptr<Machine> machine = openHeadlessMachine(keys, hasScript, logPath, true);
    const std::vector<std::string> args{"/bin/sh", workDir};
    const int code = runProgram(*machine, [&](Machine& m) {
        auto r = std::make_unique<GenRun>(m);
        configure(*r);
        // (A run that stops throws past the return: the guard sees it end either way.)
        struct Ended {
            const GenRun& run;
            const std::function<void(const GenRun&)>& after;
            ~Ended() {
                if (after) after(run);
            }
        } ended{*r, after};
        return runGenerator(*r, args);
    });
    machine.reset();
    return code;
}

// The interface file of a run: output OUT.TXT in outDir, template MAIN.TPL in tplDir, the screens
// (up to 36) in scrDir.
inline std::string interfaceFileText(const std::string& outDir, const std::string& tplDir, const std::string& scrDir,
                                     const std::vector<std::string>& screens) {
    std::string gif = "VNTRC.GIF\r\n" + outDir + "\r\nOUT.TXT\r\n" + tplDir + "\r\nMAIN.TPL\r\n" + scrDir + "\r\n";
    for (std::size_t i = 0; i < 36; ++i) gif += (i < screens.size() ? screens[i] : std::string()) + "\r\n";
    return gif;
}

}  // namespace vantor::test
