#pragma once
// The generator's run state: one record for the whole process, passed by reference to every
// operation of the run (no global state, so tests can run the generator in-process).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "generator/core/builtin_macros.h"
#include "generator/core/conditions.h"
#include "generator/core/directives.h"
#include "generator/core/interface_file.h"
#include "generator/flow/skip_scan.h"
#include "generator/flow/template_reader.h"
#include "generator/flow/user_macros.h"
#include "generator/screendata/screen_tables.h"
#include "platform/dos_files.h"
#include "platform/machine.h"
#include "uilib/ui.h"

namespace vantor {

constexpr int kMaxIncludes = 16;
constexpr int kMaxLoops = 16;
constexpr int kMaxIfLevels = 255;
constexpr std::size_t kMaxLine = 255;
constexpr std::size_t kMaxPath = 80;

// The exit of a run stopped by its line budget (see GenRun::lineBudget); no other exit uses it.
constexpr int kLineBudgetExit = 125;

// An output file written in large pieces; every write result is still checked (disk full).
struct OutputFile {
    DosHandle handle = kNoHandle;
    std::string buffer;  // bytes not yet written
};

// The three block counters of one template file.
struct BlockDepths {
    int ifDepth = 0;
    int forDepth = 0;
    int repeatDepth = 0;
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

// One open FOR EACH or REPEAT loop (a blank kind: a placeholder pushed while skipping).
struct LoopRecord {
    ReaderMark mark;              // where each pass begins
    int remaining = 0;            // screens or fields still to visit
    char kind = ' ';              // 'S' screens, 'F' fields, 'R' repeat, ' ' placeholder
    int pass = 1;                 // counts on past 255
    int fieldIndex = 0;
    int screenIndex = 0;
    int ifDepthAtStart = 0;
    std::string condition;        // "TRUE?" when there is none (at most 80)
    int savedScreen = 0;
    int savedField = 0;
    std::string templatePath;     // the file in which the loop began
    int includeLevel = 0;         // include depth of that file: IF depths are counted per file
};

struct ForEachStack {
    LoopRecord records[kMaxLoops];
    int depth = 0;  // 0 to 16; records[depth - 1] is the top
};

struct IncludeEntry {
    std::string templatePath;
    std::string hostPath;  // the same file as found on disk, so that returning costs no search
    ReaderMark resume;
    BlockDepths depths;
};

// How far the message file has come: the screen list of start-up, rewritten by the screen
// preparation or a language module, then open for appending.
enum class MessageStage : std::uint8_t { ScreenList, Prepared, Appending };

// One window of the generation screen (template or output), kept here and copied to video memory
// when the screen may be looked at, so that a line costs no scrolling of video memory. It writes
// what console output at the cursor would write: CR, LF, BS and BEL act, other bytes are shown,
// lines wrap at column 80 and the window scrolls up at its bottom.
struct TextPane {
    static constexpr int kMaxRows = 11;
    int top = 1;        // screen row of the pane's first row
    int height = 1;
    std::uint8_t attr = 0x07;
    int col = 1, row = 1;  // cursor, 1-based within the pane
    int first = 0;         // ring index of the row shown at the top
    bool dirty = false;
    bool freshBottom = false;  // the cursor starts the bottom row, which scrolling has just blanked
    std::uint8_t cells[kMaxRows * 160] = {};
    // Whole lines written onto a fresh bottom row are kept as text until the pane is copied: only
    // the last `height` of them can still be seen.
    char pending[kMaxRows][80] = {};
    std::uint8_t pendingLength[kMaxRows] = {};
    int pendingCount = 0;
    int pendingNext = 0;
};

struct GenScreen {
    bool inOutputWindow = false;
    TextPane templatePane, outputPane;
    std::int64_t lastSync = 0;  // steady clock, milliseconds
    unsigned linesSinceClock = 0;
};

// The screen design read for SCRTEXT (rows 1..24 of 80 cells of character and attribute).
struct ScreenDesign {
    bool loaded = false;
    int screen = 0;
    std::string cells;  // 3840 bytes when loaded
};

struct GenRun {
    explicit GenRun(Machine& machine) : m(machine), ui(machine) {}
    // A run that ends outside its own stops (the key script ran out) still leaves what it wrote.
    ~GenRun();
    GenRun(const GenRun&) = delete;
    GenRun& operator=(const GenRun&) = delete;
    Machine& m;
    Ui ui;

    // command line
    std::string interpreter;      // first parameter, passed on to EXEC
    std::string workDir;          // second parameter, ends in a separator

    InterfaceValues gif;          // the values of VNTRC.GIF
    std::string templatePath;     // the current template (the include file while one runs)
    std::string templateHostPath; // where it was found on disk
    std::string outputPath;
    OutputFile output;

    // message file
    DosHandle messageFile = kNoHandle;
    MessageStage messageStage = MessageStage::ScreenList;
    std::string pendingMessages;  // records written before the file was open for appending

    TemplateReader reader;
    UserMacroTables userMacros;
    ScreenData screens;
    int currentField = 0;                 // current field number (0: none set)
    std::int16_t fieldCursor = kNoNode;   // the current field's node (none: a blank field)

    std::string currentLine;      // the current template line (at most 255)
    BlockDepths depths;           // of the current template file
    std::vector<IncludeEntry> includes;  // at most 16
    std::vector<std::pair<std::string, std::string>> includeHosts;  // include name -> host path
    ForEachStack loops;
    std::uint8_t elseSeen[kMaxIfLevels + 1] = {};  // ELSE-seen flags of IF levels 1..255

    // run flags
    bool singleStep = false;
    bool displayOff = false;
    bool userStop = false;
    bool warningWritten = false;
    bool beginDone = false;
    bool yesAnswer = false;       // the last yes/no answer of ASKFOR (YES?)

    OutputState out;
    int rowOffset = 0;            // UPPERLEFT: 1 - R
    int colOffset = 0;            // UPPERLEFT: 1 - C
    ScreenDesign design;          // SCRTEXT's copy of the current screen's design
    GenScreen screen;

    // Template lines the run may still execute, -1 for no bound. The programs never set it; the fuzz
    // targets do, so that a template whose own loop never ends (REPEAT ... UNTIL FALSE) stops with
    // kLineBudgetExit instead of running forever.
    long lineBudget = -1;

    // work strings of the line processing, kept so that the hot path does not allocate
    std::string lineToken, lineRest, tokenWritten, tokenUpper, tokenTight;
    std::string skipLine, skipWork;  // the skip scanners' lines
    SkipMemo skipMemo;  // skips done before, to be done again without the scan
    std::string shownLine;   // what the output window gets for one write
    MacroTokenMemo macroMemo;  // the macro tables' generation the token memo was filled for
    std::string builtinValue;  // plainMacroValue's answer for a built-in macro
    BuiltinValueMemo builtinValues;  // keptBuiltinValue's texts
    ConditionMemo conditionMemo;     // evaluateCondition's recent comparisons
    DirectiveTokenMemo directiveMemo;  // recent tokens of either kind, as dispatchToken and plainMacroValue found them
    std::string lineNumber;  // AUTO's number, written ahead of the next output text
};

// Writes what the output file holds in memory; a failed write is the disk-full fatal error.
// Callers that start another program call it first, so that the program sees the file whole.
void flushOutput(GenRun& run);

}  // namespace vantor
