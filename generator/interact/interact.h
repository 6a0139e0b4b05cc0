#pragma once
// The generator's interaction with the user and with other programs: ASKFOR, the EXEC family and
// language modules. Called by the directive dispatcher.
#include <array>
#include <string>
#include <string_view>

#include "uilib/ui.h"

namespace vantor {

struct GenRun;

// --- ASKFOR ---

// ASKFOR: the text after the keyword as written (case kept, the closing delimiter still on). The
// whole token as written is the run's tokenWritten.
void askForDirective(GenRun& run, const std::string& writtenArgument);

// The choices of one question: at most 256, each at most 10 characters.
constexpr int kChoiceSlots = 256;
constexpr std::size_t kChoiceLength = 10;
struct ChoiceTable {
    std::array<std::string, kChoiceSlots> entries;
    int count = 0;
};
// Adds a choice cut to 10 characters; a full table takes no more.
void addChoice(ChoiceTable& table, std::string_view choice);
void emptyChoices(ChoiceTable& table);

// An ASKFOR token taken apart: the format word and the list (upper-cased), the prompt as written
// and the name (upper-cased, its last word). False when a ";" is missing ("Bad format").
struct AskForParts {
    std::string format, list, prompt, name;
};
bool parseAskFor(std::string_view token, AskForParts& parts);

// The choices of a LIST: the delimited form (first character = last character) or the word form.
void parseChoiceList(std::string_view list, ChoiceTable& table);

// The windows of a question. In a batch run nothing is read and the default is taken (the first
// choice, the default answer, the starting text).
// The pick list: the chosen text (empty for an empty table); selection is left at the choice.
std::string pickChoice(Ui& ui, std::string_view prompt, const ChoiceTable& table, int& selection);
// The yes/no window: the answer.
bool yesNoBox(Ui& ui, bool defaultAnswer, std::string_view prompt);
// The input window's drawing and editing (the caller makes the output window current first).
std::string inputWindow(Ui& ui, std::string_view prompt, std::string text);

// --- EXEC family and language modules ---

enum class ExecKind { Exec, ExecPause, ExecSilent };
// EXEC, EXECP, EXECS with their argument as written (case kept), the closing delimiter removed: a
// macro name (looked up upper-cased) or a command, which runs with its case kept.
void execDirective(GenRun& run, ExecKind kind, const std::string& argument);

// BEGIN with a language name: starts the language module (an old compiled screen file is removed
// first). On a start failure the message file is created afresh with the command failure record
// and the run stops fatally. A module that wrote neither file stops the run with the message file
// holding only "  Cannot open the compiled screen file"; whatever else it left is for BEGIN to
// read (a missing or short compiled screen file is BEGIN's fatal error).
void runLanguageModule(GenRun& run, const std::string& language);

// Flushes the output, saves the screen, runs the program (the command interpreter with the
// command, or the language module), restores the screen and the cursor. On a real terminal a shown
// command keeps the terminal through EXECP's pause, so that its output stays in view. Does not
// return when the program could not be started.
void runCommand(GenRun& run, bool languageModule, const std::string& command, bool pause, bool silent,
                const std::string& programPath);

// Every run of backslashes reduced to one.
std::string reduceBackslashes(std::string_view command);
// The language module's program: the template directory + name (+ ".LNG" when the name holds no
// "."); the directory is left out when the name holds "\", "/" or ":".
std::string languageModulePath(std::string_view templateDir, std::string_view language);
// The reason text of a DOS error that stopped a start.
std::string dosErrorReason(int dosError);

// The marker word a language module gets as its first argument (its second is the working directory).
inline constexpr const char* kLanguageModuleMarker = "VLM";

}  // namespace vantor
