#pragma once
// The generator's interaction with the user and with other programs: ASKFOR, the EXEC family and
// language modules. Called by the directive dispatcher.
#include <string>

namespace vantor {

struct GenRun;

// ASKFOR: the token as written (its text after the keyword, closing delimiter included as the
// dispatcher passes it).
void askForDirective(GenRun& run, const std::string& token);

enum class ExecKind { Exec, ExecPause, ExecSilent };
// EXEC, EXECP, EXECS with their argument (a macro name or a command as written).
void execDirective(GenRun& run, ExecKind kind, const std::string& argument);

// BEGIN with a language name: starts the language module; on a start failure writes the command
// failure record and stops fatally.
void runLanguageModule(GenRun& run, const std::string& language);

}  // namespace vantor
