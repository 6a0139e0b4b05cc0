#include "generator/core/include_output.h"

#include <cstdint>

#include "generator/core/directives.h"
#include "generator/core/gen_run.h"
#include "generator/core/generation_screen.h"
#include "generator/flow/messages.h"
#include "platform/bios.h"
#include "platform/dos_files.h"
#include "uilib/ui.h"

namespace vantor {

namespace {

constexpr std::size_t kOutputChunk = 64 * 1024;
// What one write of the line writers can add to a buffer just short of a chunk: a line (255 at
// most) with its line end, an indentation, a line number. The buffer has room for it, so that
// the append that fills a chunk never moves the chunk to a larger block.
constexpr std::size_t kOutputSpare = 1024;
constexpr std::size_t kIncludeHostsKept = 32;

[[noreturn]] void diskFull(GenRun& run) {
    run.output.buffer.clear();
    syncGenerationScreen(run);
    sendManagerCommand(run.ui, "~w=diskfull,nowait/");
    waitAnyKey(run.m);
    fatalError(run, "  Disk full or disk write error");
}

// A name that holds no directory or drive gets the directory in front.
bool hasDirectory(std::string_view name) {
    return name.find_first_of("\\/:") != std::string_view::npos;
}

// Where an include file lies on disk. A partial included again and again is looked up once; a
// file that has gone since fails to open and is reported then.
std::string includeHostPath(GenRun& run, const std::string& name) {
    for (const auto& [known, host] : run.includeHosts)
        if (known == name) return host;
    std::string host;
    if (hostPath(name, host) != 0 || !dosFileExists(host)) return {};
    if (run.includeHosts.size() < kIncludeHostsKept) run.includeHosts.emplace_back(name, host);
    return host;
}

}  // namespace

int createOutputFile(GenRun& run, std::string_view path) {
    noteFilesMayHaveChanged(run.reader);  // the file created may be one the reader holds
    run.output.buffer.clear();
    return dosCreate(path, run.output.handle);
}

void flushOutput(GenRun& run) {
    // Whoever needs the output file whole (a program about to start) needs the screen whole too.
    syncGenerationScreen(run);
    // What is written (or a program started after the flush) may change a file the reader holds.
    noteFilesMayHaveChanged(run.reader);
    OutputFile& f = run.output;
    if (f.handle == kNoHandle || f.buffer.empty()) return;
    int err = dosWrite(f.handle, f.buffer.data(), f.buffer.size());
    f.buffer.clear();
    if (err != 0) diskFull(run);
}

namespace {

// A full chunk goes to the file. Nobody waits for it: the windows are copied at their own pace
// (a failed write shows them whole).
void writeChunk(GenRun& run) {
    noteFilesMayHaveChanged(run.reader);
    OutputFile& f = run.output;
    int err = dosWrite(f.handle, f.buffer.data(), f.buffer.size());
    f.buffer.clear();
    if (err != 0) diskFull(run);
}

}  // namespace

namespace {

// The buffer is made at the first write, not when the file is created: by then the screen
// preparation of BEGIN has given back its memory, which the buffer takes again instead of
// fresh pages.
inline void makeRoom(OutputFile& f) {
    if (f.buffer.capacity() < kOutputChunk + kOutputSpare) [[unlikely]]
        f.buffer.reserve(kOutputChunk + kOutputSpare);
}

}  // namespace

void writeOutput(GenRun& run, std::string_view text) {
    OutputFile& f = run.output;
    if (f.handle == kNoHandle || text.empty()) return;
    makeRoom(f);
    f.buffer.append(text);
    if (f.buffer.size() >= kOutputChunk) writeChunk(run);
}

void writeOutputWithLineEnd(GenRun& run, std::string_view text) {
    OutputFile& f = run.output;
    if (f.handle == kNoHandle) return;
    if (f.buffer.size() + text.size() >= kOutputChunk) {
        // The text alone fills a chunk: it is written before the line end, as two writes would.
        writeOutput(run, text);
        writeOutput(run, "\r\n");
        return;
    }
    makeRoom(f);
    f.buffer.append(text).append("\r\n", 2);
    if (f.buffer.size() >= kOutputChunk) writeChunk(run);
}

std::size_t outputRoom(const GenRun& run) {
    const OutputFile& f = run.output;
    // Without a file nothing is kept, so nothing falls due.
    if (f.handle == kNoHandle) return SIZE_MAX;
    return f.buffer.size() < kOutputChunk ? kOutputChunk - 1 - f.buffer.size() : 0;
}

int closeOutputFile(GenRun& run) {
    OutputFile& f = run.output;
    if (f.handle == kNoHandle) return 0;
    f.buffer.push_back(26);
    flushOutput(run);
    int err = dosClose(f.handle);
    f.handle = kNoHandle;
    return err;
}

void closeOutputQuietly(GenRun& run) {
    OutputFile& f = run.output;
    if (f.handle == kNoHandle) return;
    if (!f.buffer.empty()) (void)dosWrite(f.handle, f.buffer.data(), f.buffer.size());
    f.buffer.clear();
    (void)dosClose(f.handle);
    f.handle = kNoHandle;
}

std::string directiveFileName(GenRun& run, std::string_view argument, std::string_view dir) {
    std::string name = macroArgument(run, argument);
    if (!hasDirectory(name)) name.insert(0, dir);
    std::string single;
    single.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 1 < name.size() && name[i + 1] == '\\') ++i;
        single += name[i];
    }
    return single;
}

void includeDirective(GenRun& run, std::string_view text, TokenPlace& place) {
    std::string name = directiveFileName(run, text, run.gif.templateDir);
    if (!nameHasDot(name)) name += ".TPL";
    std::string host = includeHostPath(run, name);
    if (host.empty()) fatalError(run, "  Cannot find include file " + name);
    if (!place.rest.empty()) {
        // The rest of this line comes back after the include file; its first line continues it.
        stepBack(run.reader, place.restBack);
        place.rest.clear();
        run.out.restOfLine = true;
    }
    if (static_cast<int>(run.includes.size()) >= kMaxIncludes)
        fatalError(run, "  Cannot nest more then " + std::to_string(kMaxIncludes) + " levels of Include files deep");
    run.includes.push_back(IncludeEntry{run.templatePath, run.templateHostPath, currentMark(run.reader), run.depths});
    closeReader(run.reader);
    if (openReader(run.reader, host) != 0) fatalError(run, "  Cannot find include file " + name);
    run.templateHostPath = host;
    run.reader.label = BarLabel::Included;
    loadBlock(run.reader);
    run.templatePath = name;
    run.depths = BlockDepths{};
    drawTemplateBar(run, "Template (Include): ", name);
}

void returnFromInclude(GenRun& run) {
    IncludeEntry entry = std::move(run.includes.back());
    run.includes.pop_back();
    run.templatePath = std::move(entry.templatePath);
    run.templateHostPath = std::move(entry.hostPath);
    run.depths = entry.depths;
    if (run.includes.empty()) run.reader.label = BarLabel::Main;
    closeReader(run.reader);
    // The including file was open a moment ago; should it have gone meanwhile, the run cannot go on.
    if (openReader(run.reader, run.templateHostPath) != 0)
        fatalError(run, "  Cannot find include file " + run.templatePath);
    loadBlock(run.reader);
    seek(run.reader, entry.resume, true);
    drawTemplateBar(run, "Template: ", run.templatePath);
}

void outFileDirective(GenRun& run, std::string_view text, bool append) {
    std::string name = directiveFileName(run, text, run.gif.outputDir);
    if (closeOutputFile(run) != 0)
        reportWarning(run, "  Could not close output file " + run.outputPath + ". It maybe incomplete.");
    OutputFile& f = run.output;
    if (append) {
        if (openForAppending(name, f.handle) != 0 && dosCreate(name, f.handle) != 0) {
            f.handle = kNoHandle;
            fatalError(run, "  Cannot append to file " + name);
        }
    } else if (createOutputFile(run, name) != 0) {
        f.handle = kNoHandle;
        fatalError(run, "  Cannot open output file " + name);
    }
    run.outputPath = name;
    drawOutputBar(run, "Output (alternate) ", name);
}

}  // namespace vantor
