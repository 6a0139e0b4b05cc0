/*
 * Builds warning and fatal records, gets them into the message file and ends the run after a fatal
 * one. Records pass through writeRecord, which adds them to run.pendingMessages and writes them at
 * once only in the Appending stage. Before that they wait until openMessageFileForAppend or
 * closeMessageFile writes them out. The fatal functions write their record and then call
 * fatalStop, which closes the files and leaves through exitProgram, so they do not return to their
 * caller.
 */
#include "generator/flow/messages.h"

#include <unistd.h>

#include "generator/core/gen_run.h"
#include "generator/core/generation_screen.h"
#include "generator/core/include_output.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/text.h"
#include "uilib/ui.h"

namespace vantor {

namespace {

// Only warning texts are cut to this length; fatal messages and the quoted template line are
// written whole.
constexpr std::size_t kWarningMessageMax = 80;

std::string messageFilePath(const GenRun& run) { return run.workDir + kMessageFileName; }

void copyToStderr(const GenRun& run, const std::string& text) {
    if (!run.m.batch) return;
    // stderr sees plain lines; the file keeps its CR LF.
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a CR directly before an LF is dropped; a CR standing alone is kept.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        plain += text[i];
    }
    std::size_t done = 0;
    // write may take fewer bytes than asked, so the rest is offered again. An error or a zero
    // count ends the copy quietly, since the record still goes to the message file.
    while (done < plain.size()) {
        ssize_t n = ::write(2, plain.data() + done, plain.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
}

// Kept records go to the file once it can take them: appended after what the screen
// preparation left, or into a fresh file when no preparation has run (the screen list of
// start-up is no message).
void writePending(GenRun& run) {
    // Returning before a file is opened matters: a run without messages leaves the screen list as
    // it is.
    if (run.pendingMessages.empty()) return;
    if (run.messageFile == kNoHandle) {
        std::string path = messageFilePath(run);
        // In the ScreenList stage the file is created anew, replacing the list. In other stages
        // text is added to it, and it is created only if it cannot be opened.
        bool prepared = run.messageStage != MessageStage::ScreenList;
        if (!prepared || openForAppending(path, run.messageFile) != 0) {
            if (dosCreate(path, run.messageFile) != 0) {
                // The records stay in pendingMessages here, so the next call tries again.
                run.messageFile = kNoHandle;
                return;
            }
        }
        run.messageStage = MessageStage::Appending;
    }
    // A record that cannot be written is lost; nothing more can be done about it here.
    (void)dosWrite(run.messageFile, run.pendingMessages.data(), run.pendingMessages.size());
    run.pendingMessages.clear();
}

// Each line gets its own CR LF, so an empty string gives a blank line; reportWarning ends its
// record that way.
void writeRecord(GenRun& run, std::initializer_list<std::string_view> lines) {
    std::string text;
    for (std::string_view l : lines) {
        text.append(l);
        text.append("\r\n");
    }
    copyToStderr(run, text);
    run.pendingMessages += text;
    if (run.messageStage == MessageStage::Appending) writePending(run);
}

std::string moduleLine(const GenRun& run, std::string_view head) {
    std::string s(head);
    s += "    (in module ";
    s += run.templatePath;
    s += ")";
    return s;
}

}  // namespace

// On success the handle stands where the next text belongs; on failure handle is kNoHandle and the
// file is closed. Only the last 128 bytes are searched for an end mark (byte 26), and the first
// one found there sets the cut.
int openForAppending(std::string_view path, DosHandle& handle) {
    handle = kNoHandle;
    DosHandle h = kNoHandle;
    int err = dosOpenReadWrite(path, h);
    if (err != 0) return err;
    std::int64_t size = 0;
    err = dosSeek(h, 0, 2, size);
    std::int64_t cut = size;
    if (err == 0 && size > 0) {
        // For a file of 500 bytes the tail starts at 372. A mark at tail index 127 gives cut 499,
        // the last byte, which the next write covers. A mark at index 100 gives cut 472, and the
        // file is rewritten to 472 bytes. Without a mark, cut stays 500.
        std::int64_t tailStart = size > 128 ? size - 128 : 0;
        char tail[128];
        std::size_t got = 0;
        err = dosReadAt(h, tailStart, tail, static_cast<std::size_t>(size - tailStart), got);
        for (std::size_t i = 0; err == 0 && i < got; ++i) {
            if (tail[i] == 26) {
                cut = tailStart + static_cast<std::int64_t>(i);
                break;
            }
        }
    }
    if (err == 0 && cut < size - 1) {
        // Text after the end mark would follow the new text: keep only what came before it.
        dosClose(h);
        // The contents are read before dosCreate, which empties the file. After the kept part is
        // written back, the handle already stands at its end.
        std::string data;
        err = readWholeFile(path, data);
        if (err != 0) return err;
        data.resize(static_cast<std::size_t>(cut));
        err = dosCreate(path, h);
        if (err != 0) return err;
        err = dosWrite(h, data.data(), data.size());
        if (err != 0) {
            dosClose(h);
            return err;
        }
        handle = h;
        return 0;
    }
    // The handle stands at the end already unless an end mark is to be written over.
    std::int64_t pos = 0;
    if (err == 0 && cut != size) err = dosSeek(h, cut, 0, pos);
    if (err != 0) {
        dosClose(h);
        return err;
    }
    handle = h;
    return 0;
}

std::string fatalHeader(const GenRun& run) { return moduleLine(run, "< Fatal error >"); }

// The record is the module line, the current template line, the message and a blank line. The run
// goes on, but warningWritten turns its exit code into 66.
void reportWarning(GenRun& run, std::string_view message) {
    std::string head = moduleLine(run, "< Warning >");
    std::string line = "  " + run.currentLine;
    std::string text = cutText(message, kWarningMessageMax);
    writeRecord(run, {head, line, text, ""});
    run.warningWritten = true;
}

// Unlike reportWarning, this leaves warningWritten alone, so these lines do not change the exit
// code by themselves.
void appendMessageLines(GenRun& run, std::initializer_list<std::string_view> lines) { writeRecord(run, lines); }

// Callers count on this not returning: arithmeticDirective goes on to use the parsed value without
// a further test.
void fatalError(GenRun& run, std::string_view message) {
    std::string head = fatalHeader(run);
    std::string line = "  " + run.currentLine;
    writeRecord(run, {head, line, message});
    fatalStop(run);
}

// The caller supplies the line to quote, for cases where run.currentLine is not the line being
// scanned.
void fatalSkipError(GenRun& run, std::string_view scannedLine, std::string_view message) {
    std::string head = moduleLine(run, "< FATAL ERROR >");
    std::string line = "  ";
    line += scannedLine;
    writeRecord(run, {head, line, message});
    fatalStop(run);
}

void fatalMessageLine(GenRun& run, std::string_view message) {
    writeRecord(run, {message});
    fatalStop(run);
}

void fatalRecord(GenRun& run, std::initializer_list<std::string_view> lines) {
    writeRecord(run, lines);
    fatalStop(run);
}

// Earlier records are dropped, both those in the file and those still waiting, so that this record
// stands alone. If the file cannot be created, writeRecord tries to open or create it once more.
void fatalFreshRecord(GenRun& run, std::initializer_list<std::string_view> lines) {
    if (run.messageFile != kNoHandle) dosClose(run.messageFile);
    run.messageFile = kNoHandle;
    run.pendingMessages.clear();
    if (dosCreate(messageFilePath(run), run.messageFile) != 0) run.messageFile = kNoHandle;
    run.messageStage = MessageStage::Appending;
    writeRecord(run, lines);
    fatalStop(run);
}

// Text is added after whatever the file holds, even in the ScreenList stage, where writePending
// would replace it. Waiting records are written before returning, so they come ahead of what the
// caller adds; on failure they stay waiting.
int openMessageFileForAppend(GenRun& run) {
    if (run.messageFile != kNoHandle) return 0;
    std::string path = messageFilePath(run);
    int err = openForAppending(path, run.messageFile);
    if (err != 0) err = dosCreate(path, run.messageFile);
    if (err != 0) {
        run.messageFile = kNoHandle;
        return err;
    }
    run.messageStage = MessageStage::Appending;
    writePending(run);
    return 0;
}

// fatalStop and the GenRun destructor both call this. Once everything has been written, a further
// call finds no records and no handle and does nothing.
void closeMessageFile(GenRun& run) {
    writePending(run);
    if (run.messageFile != kNoHandle) dosClose(run.messageFile);
    run.messageFile = kNoHandle;
}

// The files are closed before the wait for a key, so the message file is complete while the prompt
// is showing. The window is set back to the full screen before the prompt goes to row 25.
void fatalStop(GenRun& run) {
    syncGenerationScreen(run);
    conWindow(run.m, 1, 1, kScreenCols, kScreenRows);
    closeReader(run.reader);
    closeOutputQuietly(run);
    closeCompiledScreens(run.screens);
    closeMessageFile(run);
    // A stop by the user skips the prompt and goes straight to the exit.
    if (!run.userStop) {
        writeAt(run.ui, 1, 25, 0x07, std::string(78, ' '));
        if (run.m.cursor.visible()) saveAndHideCursor(run.ui);
        writeAt(run.ui, 8, 25, 0x70, " Generation Completed Abnormally.  Press Any Key to Continue. ");
        waitAnyKey(run.m);
        restoreCursor(run.ui);
    }
    sendManagerCommand(run.ui, "~c=all/");
    // 77 is returned only for a user stop with no warning before it; a user stop after a warning,
    // like a fatal error, gives 66.
    exitProgram(run.userStop && !run.warningWritten ? 77 : 66);
}

}  // namespace vantor
