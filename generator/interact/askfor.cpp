// ASKFOR: a question to the person running the generation, answered into a user macro; the SCR and
// FLD forms also make the chosen screen or field current.
#include <string>
#include <string_view>

#include "generator/core/gen_run.h"
#include "generator/core/generation_screen.h"
#include "generator/flow/block_stacks.h"
#include "generator/flow/messages.h"
#include "generator/flow/string_primitives.h"
#include "generator/flow/user_macros.h"
#include "generator/interact/interact.h"
#include "generator/screendata/screen_run.h"
#include "platform/bios.h"
#include "platform/text.h"

namespace vantor {

namespace {

constexpr std::uint8_t kStatusAttr = 0x0F;

[[noreturn]] void askForFatal(GenRun& run, const std::string& token, std::string_view message) {
    std::string head = fatalHeader(run);
    std::string line = "  " + token;
    fatalRecord(run, {head, line, message});
}

// Opens the select window, asks, closes it, puts the cursor back.
std::string askFromList(GenRun& run, std::string_view prompt, const ChoiceTable& table, int& selection) {
    int col = 1, row = 1;
    biosGetCursorPos(run.m, col, row);
    sendManagerCommand(run.ui, "~w=select,nowait,row14,bor0/");
    std::string chosen = pickChoice(run.ui, prompt, table, selection);
    sendManagerCommand(run.ui, "~c=last/");
    biosSetCursorPos(run.m, col, row);
    return chosen;
}

void askScreen(GenRun& run, const AskForParts& q, ChoiceTable& table) {
    const ScreenTable& screens = run.screens.table;
    if (screens.count == 0) {
        reportWarning(run, "No screens in the system.  Statement ignored");
        return;
    }
    for (int s = 1; s <= screens.count; ++s) addChoice(table, screens.entry[static_cast<std::size_t>(s)].name);
    int selection = 1;
    askFromList(run, q.prompt, table, selection);
    makeScreenCurrent(run, selection);
    firstField(run);
    if (!q.name.empty()) setStringMacro(run, q.name, screens.entry[static_cast<std::size_t>(selection)].name);
}

void askList(GenRun& run, const AskForParts& q, ChoiceTable& table) {
    if (q.list.empty()) {
        reportWarning(run, "List is missing.  Statement ignored");
        return;
    }
    parseChoiceList(q.list, table);
    int selection = 1;
    std::string chosen = askFromList(run, q.prompt, table, selection);
    if (!q.name.empty()) setStringMacro(run, q.name, chosen);
}

void askField(GenRun& run, const AskForParts& q, ChoiceTable& table) {
    ScreenData& sd = run.screens;
    if (sd.current.index == 0 && sd.table.count > 0) makeScreenCurrent(run, 1);
    if (sd.table.count == 0) {
        reportWarning(run, "No screens in the system.  Statement ignored");
        return;
    }
    int screen = sd.current.index;
    int declared = sd.table.entry[static_cast<std::size_t>(screen)].fieldCount;
    if (declared == 0) {
        reportWarning(run, "No fields on screen " + sd.current.name + ". Statement ignored");
        return;
    }
    // The names come from the compiled screen file; the current field record is left as it was.
    FieldRecord current = sd.record;
    for (int f = 1; f <= declared; ++f) {
        if (readFieldRecord(sd, fieldRecordNumber(sd, screen, f)))
            addChoice(table, sd.record.name);
        else
            addChoice(table, "");
    }
    sd.record = current;
    int selection = 1;
    std::string chosen = askFromList(run, q.prompt, table, selection);
    moveToField(run, selection);
    if (run.fieldCursor != kNoNode) {
        run.currentField = sd.fields.node[static_cast<std::size_t>(run.fieldCursor)].number;
        readCurrentFieldRecord(run, run.currentField);
    }
    if (!q.name.empty()) setStringMacro(run, q.name, chosen);
}

// An INPUT or YESNO answer needs a name to go into: an empty name would make a macro that no
// token can reach, in the entry that marks a free slot.
void askInput(GenRun& run, const AskForParts& q) {
    const std::string* start = q.name.empty() ? nullptr : stringMacroValue(run.userMacros, q.name);
    enterOutputWindow(run);
    syncGenerationScreen(run);
    std::string text = inputWindow(run.ui, q.prompt, start ? *start : std::string());
    if (!q.name.empty()) setStringMacro(run, q.name, text);
}

void askYesNoQuestion(GenRun& run, const AskForParts& q) {
    bool answer = true;
    bool defined = false;
    if (!q.name.empty()) defined = booleanMacroValue(run.userMacros, q.name, answer);
    if (!defined) answer = true;
    answer = yesNoBox(run.ui, answer, q.prompt);
    run.yesAnswer = answer;
    if (!q.name.empty()) setBooleanMacro(run, q.name, answer);
}

}  // namespace

void askForDirective(GenRun& run, const std::string& writtenArgument) {
    // The record of a bad directive shows the whole token as written.
    std::string token = run.tokenWritten;
    if (token.size() < writtenArgument.size() ||
        token.compare(token.size() - writtenArgument.size(), std::string::npos, writtenArgument) != 0)
        token = "<<ASKFOR" + writtenArgument;
    // The question opens over the screen as it stands, every line written so far included.
    syncGenerationScreen(run);
    writeAt(run.ui, 1, 24, kStatusAttr, std::string(80, ' '));
    AskForParts q;
    if (!parseAskFor(token, q)) askForFatal(run, token, "  Bad format of the ASKFOR");
    if (findReservedName("{{" + q.name + "}}") != 0)
        askForFatal(run, token, "  System variables cannot be redefined with an ASKFOR directive");
    beep(run.m);

    ChoiceTable table;
    if (q.format == "SCR")
        askScreen(run, q, table);
    else if (q.format == "FLD")
        askField(run, q, table);
    else if (q.format == "LIST")
        askList(run, q, table);
    else if (q.format == "INPUT")
        askInput(run, q);
    else if (q.format == "YESNO")
        askYesNoQuestion(run, q);
    else
        askForFatal(run, token, "  Bad format of the ASKFOR");

    showStatusLine(run, run.singleStep);
    saveAndHideCursor(run.ui);
}

}  // namespace vantor
