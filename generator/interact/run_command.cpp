// EXEC, EXECP, EXECS and the language module of BEGIN: another program runs while the generator
// waits, and the generation screen comes back as it was.

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "generator/core/directives.h"
#include "generator/core/gen_run.h"
#include "generator/flow/messages.h"
#include "generator/flow/string_primitives.h"
#include "generator/interact/interact.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/program_start.h"
#include "platform/text.h"

namespace vantor {

namespace {

// A host path that startProgram takes as a file, never as a name to look up on PATH.
std::string programFile(const std::string& systemPath) {
    std::string host;
    if (hostPath(systemPath, host) != 0) host = systemPath;
    if (host.find('/') == std::string::npos) host = "./" + host;
    return host;
}

constexpr const char* kPauseText = "Press any key to return to the generator ...";

}  // namespace

void runCommand(GenRun& run, bool languageModule, const std::string& command, bool pause, bool silent,
                const std::string& programPath) {
    Machine& m = run.m;
    // The program sees every file as generated so far, and the screen saved is the one the user
    // sees, with every line written so far (the flush brings the screen up to date too).
    flushOutput(run);
    std::uint8_t saved[kVideoBytes];
    std::memcpy(saved, m.video, sizeof saved);
    int col = 1, row = 1;
    biosGetCursorPos(m, col, row);
    bool waitForKey = pause && !silent;

    if (!silent) {
        biosScrollUp(m, 0, 1, 1, kScreenCols, kScreenRows, 0x02);
        conGotoXY(m, 1, 1);
        conWriteLine(m, (pause ? "EXECP " : "EXEC ") + command);
    }

    if (!command.empty()) {
        // On a real terminal the program prints on the terminal's own screen, and what it printed
        // is only in view while the terminal is still handed to it. So a command that is shown
        // keeps the terminal handed over from its command line through the pause; startProgram
        // would take it back at once.
        bool handed = !silent && handTerminalOver(m);
        if (handed) {
            clearHandedTerminal(m, 0x02);
            showOnHandedTerminal(m, (pause ? "EXECP " : "EXEC ") + command + "\r\n");
        }
        ProgramResult r;
        if (languageModule) {
            std::string program = programFile(languageModulePath(run.gif.templateDir, command));
            std::string workDir;
            if (hostPath(run.workDir, workDir) != 0) workDir = run.workDir;
            if (!workDir.empty() && workDir.back() != '/') workDir += '/';
            r = startProgram(m, program, {kLanguageModuleMarker, workDir});
        } else {
            bool interactive = upperCase(command) == "COMMAND";
            r = runShellCommand(m, programPath, command, interactive);
        }
        if (handed) {
            if (waitForKey && r.dosError == 0 && pauseOnHandedTerminal(m, kPauseText)) waitForKey = false;
            takeTerminalBack(m);
        }
        if (r.dosError != 0) {
            std::string head = fatalHeader(run);
            std::string line = (languageModule ? "  <<BEGIN>> Error: " : "  <<EXEC>> Error: ") + dosErrorReason(r.dosError);
            if (languageModule) fatalFreshRecord(run, {head, line});
            fatalRecord(run, {head, line});
        }
    }

    if (waitForKey) {
        conWrite(m, kPauseText);
        waitAnyKey(m);
    }
    std::memcpy(m.video, saved, sizeof saved);
    biosSetCursorPos(m, col, row);
    m.changed();
}

void execDirective(GenRun& run, ExecKind kind, const std::string& argument) {
    std::string written(trimTrailing(trimLeading(argument)));
    // A macro name is looked up upper-cased; a command keeps its case (commands are case-sensitive
    // here).
    std::string upper = upperCase(written);
    std::string value = written.empty() ? std::string() : macroArgument(run, upper);
    std::string command = reduceBackslashes(value == upper ? written : value);
    runCommand(run, false, command, kind == ExecKind::ExecPause, kind == ExecKind::ExecSilent, run.interpreter);
}

void runLanguageModule(GenRun& run, const std::string& language) {
    // A compiled screen file left by an earlier run must not pass for the module's work.
    std::string compiled = run.workDir + kCompiledFileName;
    if (dosFileExists(compiled)) (void)dosDelete(compiled);
    std::string messages = run.workDir + kMessageFileName;
    std::string screenList;
    bool listRead = readWholeFile(messages, screenList) == 0;
    runCommand(run, true, language, false, true, std::string());
    // A module that did nothing at all left the screen list where its messages belong; the viewer
    // would show that list as messages, so the file then holds only the failure.
    std::string after;
    if (!dosFileExists(compiled) && listRead && readWholeFile(messages, after) == 0 && after == screenList) {
        std::string head = fatalHeader(run);
        std::string line = "  " + run.currentLine;
        fatalFreshRecord(run, {head, line, kCompiledMissingMessage});
    }
}

}  // namespace vantor
