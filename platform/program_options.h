#pragma once
// --help and --version, answered alike by every program before anything else happens.

namespace vantor {

// The settings of the headless console and the display, for the programs' help texts.
extern const char kConsoleSettingsHelp[];

// True when argv[1] is --help (help printed) or --version ("name VERSION" printed): the
// program then ends with exit code 0.
bool answerStandardOptions(int argc, char** argv, const char* name, const char* help);

}  // namespace vantor
