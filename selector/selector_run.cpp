/*
 * Turns the command line into run state, runs the form for modes 2, 6 and 7, and answers with an
 * exit code. Modes 6 and 7 delete temporary files before the form opens, 6 sparing the message
 * file. An ending by F10 deletes both afterwards; another ending leaves them in place.
 */
#include "selector/selector_run.h"

#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/text.h"

namespace vantor {

namespace {

constexpr std::size_t kWorkDirMax = 80;

void deleteTemporaryFiles(const Selector& s, bool messageFileToo) {
    if (messageFileToo) dosDelete(s.workDir + std::string(kMessageFileName));
    dosDelete(s.workDir + std::string(kScreenFileName));
}

}  // namespace

std::string directoryPrefix(std::string_view dir) {
    if (dir.empty()) return "\\";
    return appendSeparator(dir);
}

int runSelector(Machine& m, const std::vector<std::string>& args) {
    Selector s(m);
    if (args.size() > 1 && !args[1].empty()) s.workDir = cutText(appendSeparator(args[1]), kWorkDirMax);
    if (args.size() > 3) s.mode = args[3];
    s.ui.messageShown = false;

    // With F10 as the starting value, an unknown mode skips the form and still returns 0.
    KeyCode ending = key::F10;
    if (s.mode == "2" || s.mode == "6" || s.mode == "7") {
        if (s.mode == "6") deleteTemporaryFiles(s, false);
        if (s.mode == "7") deleteTemporaryFiles(s, true);
        ending = runForm(s);
    }
    setColors(s.ui, 15, 0);
    conClrScr(m);
    sendManagerCommand(s.ui, "~k=00/");
    if (ending != key::F10) return 88;
    // A mode that ran no form touches no files.
    if (s.mode == "2" || s.mode == "6" || s.mode == "7") deleteTemporaryFiles(s, true);
    return 0;
}

}  // namespace vantor
