#include "platform/machine.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/headless.h"
#include "platform/terminal.h"

namespace vantor {

Machine::Machine() {
    // A freshly started PC shows a blank screen in light grey on black.
    for (int i = 0; i < kVideoBytes; i += 2) {
        video[i] = ' ';
        video[i + 1] = 0x07;
    }
}

Machine::~Machine() = default;

void exitProgram(int code) { throw ProgramExit{code}; }

namespace {

bool envIs(const char* name, const char* value) {
    const char* v = std::getenv(name);
    return v && std::strcmp(v, value) == 0;
}

bool readWholeFile(const std::string& path, std::string& text, std::string& error) {
    // stdio rather than a stream: a directory opens like a file but fails to read, and only
    // ferror tells that apart from an empty script.
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) {
        error = "cannot read key script " + path + ": " + std::strerror(errno);
        return false;
    }
    text.clear();
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, got);
    int readError = std::ferror(in) ? errno : 0;
    std::fclose(in);
    if (readError != 0) {
        error = "cannot read key script " + path + ": " + std::strerror(readError);
        return false;
    }
    return true;
}

std::unique_ptr<HeadlessBackend> makeHeadless(const std::string& scriptText, const std::string& logPath,
                                              bool logAttrs, std::string& error) {
    KeyScript script = parseKeyScript(scriptText);
    if (!script.error.empty()) {
        error = script.error;
        return nullptr;
    }
    auto backend = std::make_unique<HeadlessBackend>(std::move(script));
    if (!logPath.empty()) {
        std::string logError;
        // A log that cannot be created costs the frames, not the run.
        if (!openScreenLog(backend->log, logPath, logAttrs, logError))
            std::fprintf(stderr, "%s\n", logError.c_str());
    }
    return backend;
}

}  // namespace

std::unique_ptr<Machine> openMachineChecked(std::string& error) {
    auto m = std::make_unique<Machine>();
    m->videoMode = envIs("VANTOR_MONO", "1") ? 7 : 3;
    bool headless = !isatty(STDOUT_FILENO) || envIs("VANTOR_CONSOLE", "headless");
    if (!headless) {
        m->backend = openTerminalBackend(*m);
        if (!m->backend) headless = true;
    }
    if (headless) {
        const char* keysPath = std::getenv("VANTOR_KEYS");
        std::string scriptText;
        if (keysPath) {
            if (!readWholeFile(keysPath, scriptText, error)) return nullptr;
        }
        const char* logPath = std::getenv("VANTOR_SCREEN_LOG");
        std::string scriptError;
        auto backend = makeHeadless(scriptText, logPath ? logPath : "", envIs("VANTOR_SCREEN_LOG_ATTRS", "1"),
                                    scriptError);
        if (!backend) {
            error = "key script " + std::string(keysPath ? keysPath : "") + ": " + scriptError;
            return nullptr;
        }
        m->backend = std::move(backend);
        m->headless = true;
        m->batch = keysPath == nullptr;
    }
    return m;
}

std::unique_ptr<Machine> openMachine() {
    std::string error;
    auto m = openMachineChecked(error);
    if (!m) {
        // No program state exists yet, so the process can end here rather than through
        // exitProgram, which only runProgram may catch.
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(2);
    }
    return m;
}

std::unique_ptr<Machine> openHeadlessMachine(const std::string& script, bool hasScript, const std::string& logPath,
                                             bool logAttrs) {
    auto m = std::make_unique<Machine>();
    std::string error;
    auto backend = makeHeadless(hasScript ? script : std::string(), logPath, logAttrs, error);
    if (!backend) {
        // Tests give their scripts inline: a bad one says so, and the first read ends the run (exit 3).
        std::fprintf(stderr, "key script: %s\n", error.c_str());
        backend = std::make_unique<HeadlessBackend>(KeyScript{});
    }
    m->backend = std::move(backend);
    m->headless = true;
    m->batch = !hasScript;
    return m;
}

}  // namespace vantor
