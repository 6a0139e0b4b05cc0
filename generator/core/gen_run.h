#pragma once
// The generator's run state: one record for the whole process, passed by reference to every
// operation of the run (no global state, so tests can run the generator in-process).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos_files.h"
#include "platform/machine.h"
#include "uilib/ui.h"
// #include "generator/flow/template_reader.h"   // TemplateReader, ReaderMark (VALUES)
// #include "generator/flow/user_macros.h"       // UserMacroTables (VALUES)
// #include "generator/screendata/...h"          // screen/field tables, compiled screen file (SCREENDATA)

namespace vantor {

constexpr int kMaxScreens = 36;
constexpr int kMaxIncludes = 16;
constexpr int kMaxLoops = 16;
constexpr int kMaxIfLevels = 255;
constexpr std::size_t kMaxLine = 255;
constexpr std::size_t kMaxPath = 80;

// An output file written in large pieces; every write result is still checked (disk full).
struct OutputFile {
    DosHandle handle = kNoHandle;
    std::string buffer;  // bytes not yet written
};

// The three block counters of one template file.
struct BlockDepths {
    std::int16_t ifDepth = 0;
    std::int16_t forDepth = 0;
    std::int16_t repeatDepth = 0;
};

// Output-control state of the line writers (reset when the run starts).
struct OutputState {
    bool directiveFlag = false;   // last handled token of the line was a built-in or a directive
    bool lineEndFlag = false;     // a directive line ends the output line
    bool noFeed = false;
    bool join = false;
    bool continuation = false;
    bool atLineStart = true;
    std::string indentation;      // 0 to 80 blanks
    bool indentTrimming = false;
    std::string delimiter;        // at most 25 characters
    bool delimiterArmed = false;
    bool disarmRequest = false;
    bool commentPending = false;
    bool inComment = false;
    bool numbering = false;
    double lineCounter = 0;
    double lineStep = 10;
    bool restOfLine = false;      // the rest of the line is to come from the next template line
};

struct GenRun {
    GenRun(Machine& machine) : m(machine), ui(machine) {}
    Machine& m;
    Ui ui;

    // command line
    std::string interpreter;      // first parameter, passed on to EXEC
    std::string workDir;          // second parameter, ends in a separator

    // interface file values (filled by readInterfaceFile)
    // -> member of the interface file record once published by VALUES

    std::string templatePath;     // the current template (the include file while one runs)
    std::string outputPath;
    OutputFile output;
    DosHandle messageFile = kNoHandle;

    std::string currentLine;      // the current template line (at most 255)
    BlockDepths depths;

    // include stack: including file, resume mark, its depths
    // -> entries hold a ReaderMark (VALUES)

    // run flags
    bool singleStep = false;
    bool displayOff = false;
    bool userStop = false;
    bool warningWritten = false;
    bool beginDone = false;

    OutputState out;
    // ELSE-seen flags for IF levels 1..255 (index 0 unused)
    std::uint8_t elseSeen[kMaxIfLevels + 1] = {};
};

}  // namespace vantor
