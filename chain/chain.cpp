/*
 * Runs the programs one at a time as child processes and turns each exit code into the next step
 * until a step names End. runChain prepares the directories and then loops: it shows the step's
 * notice, lets runStep fork and wait, restores the terminal and asks nextChainStep what follows.
 * That decision and chainArguments depend on their parameters alone, so the flow can be followed
 * without starting a program. Between rounds the loop keeps only the current step and a count of
 * menu failures.
 */
#include "chain/chain.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vantor {

namespace {

ChainStep menuOn(const char* choice, std::string notice = "") {
    return {ChainProgram::Menu, choice, std::move(notice)};
}

std::string crashNotice(const char* name, int code) {
    return std::string("Vantor: the ") + name + " ended unexpectedly (exit code " + std::to_string(code) +
           "); back to the menu.";
}

}  // namespace

// Codes have a meaning only together with the program that ran: 0 is a normal end for the selector
// but a crash for the menu. An unexpected code leads back to the menu with a notice instead of
// ending the chain. For example, a generator ending with 66 starts the selector with "6", while
// one killed by signal 11 arrives as 139 and brings up the menu with that number in the notice.
ChainStep nextChainStep(const ChainStep& ran, int exitCode, bool designerSet) {
    switch (ran.program) {
    case ChainProgram::Menu:
        switch (exitCode) {
        case 11:
            // 11 is an orderly menu ending even when no designer is set, so runChain does not
            // count it as a menu failure.
            if (designerSet) return {ChainProgram::Designer, "", ""};
            return menuOn("1",
                          "Vantor: no screen designer is set. Name one in VANTOR_DESIGNER (a command run in "
                          "the project directory).");
        case 22: return {ChainProgram::Selector, "2", ""};
        case 44: return {ChainProgram::End, "", ""};
        default: return menuOn("1", crashNotice("menu", exitCode));
        }
    case ChainProgram::Selector:
        switch (exitCode) {
        case 88: return {ChainProgram::Generator, "", ""};
        case 0: return menuOn("2");
        default: return menuOn("2", crashNotice("selector", exitCode));
        }
    case ChainProgram::Generator:
        switch (exitCode) {
        case 66: return {ChainProgram::Selector, "6", ""};
        case 77: return {ChainProgram::Selector, "7", ""};
        default: return menuOn("2", crashNotice("generator", exitCode));
        }
    case ChainProgram::Designer:
        if (exitCode != 0)
            return menuOn("1", "Vantor: the screen designer ended with exit code " + std::to_string(exitCode) +
                                   "; back to the menu.");
        return menuOn("1");
    case ChainProgram::End: break;
    }
    return {ChainProgram::End, "", ""};
}

std::string chainWorkDir() {
    // A variable that is set but empty counts as unset. Without HOME the path is relative to the
    // directory the chain was started in, and runChain makes it absolute before it changes
    // directory.
    if (const char* w = std::getenv("VANTOR_WORKDIR"); w && *w) return w;
    if (const char* x = std::getenv("XDG_STATE_HOME"); x && *x) return std::string(x) + "/vantor";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/state/vantor";
}

std::string chainInterpreter() {
    if (const char* s = std::getenv("SHELL"); s && *s) return s;
    return "/bin/sh";
}

// Order matters: the working directory stands second for the menu, the selector and the generator,
// and the "X" entries fill the selector's first and third places. The designer's pair is meant for
// /bin/sh, which runStep starts for it whatever cfg.interpreter says.
std::vector<std::string> chainArguments(const ChainConfig& cfg, const ChainStep& step) {
    switch (step.program) {
    case ChainProgram::Menu: return {cfg.interpreter, cfg.workDir, step.arg};
    case ChainProgram::Selector: return {"X", cfg.workDir, "X", step.arg};
    case ChainProgram::Generator: return {cfg.interpreter, cfg.workDir};
    case ChainProgram::Designer: return {"-c", cfg.designer};
    case ChainProgram::End: break;
    }
    return {};
}

namespace {

// Creates each missing level from the left: for "/a/b" it tries "/a", then "/a/b", skipping the
// empty part before the first slash. An existing level is accepted whatever it is, so the closing
// stat has to confirm that the full path is a directory.
bool makeDirs(const std::string& path) {
    std::string part;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        }
        if (i < path.size()) part += path[i];
    }
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The chain owns the terminal between programs: whatever state a program left it in (a crash in raw
// mode, say), it is put back before anything else is shown.
struct TerminalGuard {
    bool saved = false;
    termios mode{};
    // When standard input is no terminal, saved stays false and restore does nothing at all, not
    // even send the escape sequences.
    TerminalGuard() { saved = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &mode) == 0; }
    void restore() const {
        if (!saved) return;
        tcsetattr(STDIN_FILENO, TCSANOW, &mode);
        // cursor shown, alternate screen left, colours reset
        static const char reset[] = "\033[?25h\033[?1049l\033[0m";
        if (isatty(STDOUT_FILENO)) {
            ssize_t r = ::write(STDOUT_FILENO, reset, sizeof reset - 1);
            (void)r;
        }
    }
};

// Returns the program's own exit code, or a figure made here: -1 when fork or waitpid fails, 127
// when the program cannot be started, 128 plus the signal number when a signal killed it.
int runStep(const ChainConfig& cfg, const ChainStep& step) {
    std::string path;
    switch (step.program) {
    case ChainProgram::Menu: path = cfg.programDir + "/menu"; break;
    case ChainProgram::Selector: path = cfg.programDir + "/selector"; break;
    case ChainProgram::Generator: path = cfg.programDir + "/generator"; break;
    case ChainProgram::Designer: path = "/bin/sh"; break;
    case ChainProgram::End: return 0;
    }
    std::vector<std::string> args = chainArguments(cfg, step);
    std::vector<char*> argv;
    // argv only points into path and args, so both must stay unchanged and alive until execv.
    argv.push_back(path.data());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Output still buffered at the fork would exist in both processes and could appear twice.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // execv returns only on failure. The child must then leave through _exit, or it would
        // carry on as a second copy of the chain.
        execv(path.c_str(), argv.data());
        std::fprintf(stderr, "Vantor: cannot start %s: %s\n", path.c_str(), std::strerror(errno));
        _exit(127);
    }
    int status = 0;
    // A signal may interrupt the wait while the program is still running, so only other errors
    // give up.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// Waits for Enter only when someone can see the prompt and answer it; with redirected input or
// error output the chain goes on at once. End of input also ends the wait.
void showNotice(const std::string& notice) {
    std::fprintf(stderr, "%s\n", notice.c_str());
    if (isatty(STDIN_FILENO) && isatty(STDERR_FILENO)) {
        std::fprintf(stderr, "Press Enter to continue.");
        std::fflush(stderr);
        int c;
        while ((c = std::getchar()) != EOF && c != '\n') {
        }
    }
}

}  // namespace

int runChain(const ChainConfig& given) {
    ChainConfig cfg = given;
    if (!makeDirs(cfg.workDir)) {
        std::fprintf(stderr, "Vantor: cannot create the working directory %s: %s\n", cfg.workDir.c_str(),
                     std::strerror(errno));
        return 1;
    }
    // The programs get an absolute working directory: they run in the project directory.
    if (char* abs = ::realpath(cfg.workDir.c_str(), nullptr)) {
        cfg.workDir = abs;
        std::free(abs);
    }
    // Must come after realpath: a relative working directory is meant from the starting directory
    // and would name another place from here on.
    if (::chdir(cfg.projectDir.c_str()) != 0) {
        std::fprintf(stderr, "Vantor: cannot enter the project directory %s: %s\n", cfg.projectDir.c_str(),
                     std::strerror(errno));
        return 1;
    }
    TerminalGuard term;
    ChainStep step = menuOn("1");
    int menuFailures = 0;
    while (step.program != ChainProgram::End) {
        if (!step.notice.empty()) showNotice(step.notice);
        int code = runStep(cfg, step);
        term.restore();
        // A menu that cannot run at all would bring the chain back to itself for ever.
        if (step.program == ChainProgram::Menu && code != 11 && code != 22 && code != 44) {
            // The first failure still gets a restart with a notice; a second one ends the chain
            // unless the menu ended with 11, 22 or 44 in between. Failures of other programs leave
            // the count alone.
            if (++menuFailures >= 2) {
                std::fprintf(stderr, "Vantor: the menu cannot run (exit code %d); giving up.\n", code);
                return 1;
            }
        } else if (step.program == ChainProgram::Menu) {
            menuFailures = 0;
        }
        step = nextChainStep(step, code, !cfg.designer.empty());
    }
    return 0;
}

}  // namespace vantor
