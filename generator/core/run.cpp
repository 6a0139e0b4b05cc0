/*
 * Takes a generator run from the command line to its exit code. runGenerator reads the interface
 * file, writes the screen list, resets the state held in GenRun and calls runGeneration. That
 * opens the template and the output, skips to the start line, then passes lines through
 * processLine and writeProcessedLine, or through copyPlainLines in groups, until the main template
 * and its includes have ended. Warnings do not stop this flow; they only change the exit code.
 */
#include "generator/core/run.h"

#include <cstdio>

#include "generator/core/gen_run.h"
#include "generator/core/generation_screen.h"
#include "generator/core/include_output.h"
#include "generator/core/line_processing.h"
#include "generator/flow/messages.h"
#include "generator/screendata/screen_run.h"
#include "platform/machine.h"
#include "platform/text.h"
#include "uilib/ui.h"

namespace vantor {

namespace {

// An I/O error where the run cannot even report it ends the program with that error.
[[noreturn]] void ioErrorExit(const char* what, const std::string& path, int err) {
    std::fprintf(stderr, "generator: %s %s: DOS error %d\n", what, path.c_str(), err);
    // The DOS error number itself becomes the exit code, in place of the 66 or 77 of a completed
    // run.
    exitProgram(err);
}

// The file holds the count, the screen directory and one name per line, then the end mark, so two
// screens give four lines. The ScreenList stage tells writePending that the file holds no messages
// yet, and the first message written from that stage replaces the list.
void writeScreenList(GenRun& run) {
    std::string text = std::to_string(run.gif.screenCount) + "\r\n" + run.gif.screenDir + "\r\n";
    for (int i = 0; i < run.gif.screenCount; ++i) text += run.gif.screens[std::size_t(i)] + "\r\n";
    text += '\x1a';
    std::string path = run.workDir + kMessageFileName;
    if (int err = rewriteWholeFile(path, text); err != 0) ioErrorExit("cannot create", path, err);
    run.messageStage = MessageStage::ScreenList;
}

void resetRunFlags(GenRun& run) {
    run.singleStep = false;
    run.displayOff = false;
    run.warningWritten = false;
    run.userStop = false;
    run.out = OutputState{};
    run.reader.label = BarLabel::Main;
    // The reader keeps a pointer into this GenRun, so the object has to stay in place while the
    // reader is in use.
    run.reader.machine = &run.m;
}

// Lines before the start line are the template's header (LANGUAGE, DESCRIPTION): never run.
bool skipToStartLine(GenRun& run) {
    TemplateReader& r = run.reader;
    while (!atEnd(r)) {
        // The mark is taken before the read so that seek can go back to the start line, which the
        // main loop then processes like any other line.
        ReaderMark mark = currentMark(r);
        readLine(r, run.currentLine);
        if (isStartLine(run.currentLine)) {
            seek(r, mark, true);
            return true;
        }
    }
    // The warning that follows quotes run.currentLine; without this it would show the last line of
    // the template.
    run.currentLine.clear();
    return false;
}

// Each template file must close the blocks it opens.
void checkFileBlocks(GenRun& run) {
    // Only the first kind found open is reported, in the order IF, FOR, REPEAT: with two IFs and
    // one FOR open, the record names the two IFs.
    const BlockDepths& d = run.depths;
    const char* what = nullptr;
    int n = 0;
    if (d.ifDepth > 0) {
        what = " non-terminated IF(s)";
        n = d.ifDepth;
    } else if (d.forDepth > 0) {
        what = " non-terminated FOR(s)";
        n = d.forDepth;
    } else if (d.repeatDepth > 0) {
        what = " non-terminated REPEAT(s)";
        n = d.repeatDepth;
    }
    if (what) fatalRecord(run, {fatalHeader(run), "  " + std::to_string(n) + what});
}

}  // namespace

// The output handle chooses how the screen is brought up to date, so it is tested before
// closeOutputQuietly. closeMessageFile comes last and still writes any records that are waiting.
GenRun::~GenRun() {
    if (beginDone) trustHostFiles(nullptr);  // (the count goes with the run)
    if (output.handle != kNoHandle)
        syncGenerationScreen(*this);
    else
        showProgressBar(reader);  // (a run that could not create its output file has drawn it)
    closeOutputQuietly(*this);
    closeMessageFile(*this);
}

// Case is ignored, and a missing delimiter leaves its side open. In "<<BEGIN>>" the word starts at
// 2 and ends at 7, where ">>" stands, so it fits. The first ">>" counts from the start of the
// line, so one standing before "<<" makes the answer false.
bool isStartLine(const std::string& line) {
    std::string upper = upperCase(line);
    std::size_t open = upper.find("<<");
    std::size_t from = open == std::string::npos ? 0 : open + 2;
    std::size_t close = upper.find(">>");
    std::size_t begin = upper.find("BEGIN", from);
    if (begin == std::string::npos) return false;
    return close == std::string::npos || begin + 5 <= close;
}

// The template is opened before the output file is created, so a template that cannot be opened
// ends the run without touching the output.
void runGeneration(GenRun& run) {
    resetRunFlags(run);
    drawGenerationScreen(run);
    int err = hostPath(run.templatePath, run.templateHostPath);
    if (err == 0) err = openReader(run.reader, run.templateHostPath);
    if (err != 0) ioErrorExit("cannot open", run.templatePath, err);
    loadBlock(run.reader);
    if ((err = createOutputFile(run, run.outputPath)) != 0) ioErrorExit("cannot create", run.outputPath, err);

    if (skipToStartLine(run)) {
        // After a line without tokens the lines that follow are tried as a run of such lines.
        bool tryRun = true;
        for (;;) {
            // After a line that held a token the next one is taken singly without trying
            // copyPlainLines; a result of 0 from it also falls through to the single-line way.
            if (!tryRun || copyPlainLines(run) == 0) {
                // A negative budget means no limit. With 1 left this pass still runs and leaves 0,
                // and the next pass through here exits before reading a line.
                if (run.lineBudget == 0) exitProgram(kLineBudgetExit);
                if (run.lineBudget > 0) --run.lineBudget;
                // (A batch run has no keys to look for.)
                if (!run.singleStep && !run.m.batch) pollRunKeys(run);
                readLine(run.reader, run.currentLine);
                showTemplateLine(run, run.currentLine);
                // Cleared before processLine so that a value from an earlier line does not carry
                // over.
                run.out.directiveFlag = false;
                tryRun = !processLine(run);
                selectOutputWindow(run);
                writeProcessedLine(run);
            }
            bool mainEnded = false;
            // A file that ends right where its includer resumes ends that one too.
            while (!mainEnded && atEnd(run.reader)) {
                // Runs at the end of the main template and of each include, before
                // returnFromInclude moves the reader back.
                checkFileBlocks(run);
                if (run.includes.empty())
                    mainEnded = true;
                else
                    returnFromInclude(run);
            }
            if (mainEnded) break;
        }
    } else {
        reportWarning(run, "  No BEGIN directive found");
    }

    closeReader(run.reader);
    // The result is kept so that the other files are closed first, yet the warning is written
    // before closeMessageFile, the last point where waiting records reach the file.
    int closeErr = closeOutputFile(run);
    closeCompiledScreens(run.screens);
    if (closeErr != 0)
        reportWarning(run, "  Could not close the output file " + run.outputPath + ".  It maybe incomplete.");
    closeMessageFile(run);
    showClosingMessage(run);
}

int runGenerator(GenRun& run, const std::vector<std::string>& args) {
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: generator INTERPRETER WORKDIR\n");
        return 2;
    }
    run.interpreter = cutText(args[0], kMaxPath);
    // With the separator in place, file names can simply be appended to workDir, as the message
    // file path does.
    run.workDir = appendSeparator(cutText(args[1], kMaxPath));
    if (readInterfaceFile(run.workDir, run.gif) != InterfaceRead::Done) {
        // A foreign marker names no template either: reported as an unreadable file.
        writeInterfaceErrorFile(run.workDir);
        if (run.m.batch) std::fputs("< Fatal error >\n  Error reading file VNTRC.GIF\n", stderr);
        // From here the message file is one to append to; left at ScreenList, a later record would
        // replace it.
        run.messageStage = MessageStage::Appending;
        fatalStop(run);
    }
    writeScreenList(run);
    run.templatePath = templatePath(run.gif);
    run.outputPath = outputPath(run.gif);
    startScreenTables(run);
    run.loops.depth = 0;
    run.includes.clear();
    // Reserved at once, so that adding up to kMaxIncludes records does not move those already
    // there.
    run.includes.reserve(kMaxIncludes);
    run.depths = BlockDepths{};
    run.beginDone = false;
    clearUserMacros(run.userMacros);
    runGeneration(run);
    sendManagerCommand(run.ui, "~c=all/");
    // warningWritten alone decides between the two codes; reportWarning sets it.
    return run.warningWritten ? 66 : 77;
}

}  // namespace vantor
