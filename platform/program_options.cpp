/*
 * Answers the two standard options on stdout from the first argument alone, and leaves ending the
 * program to the caller. Help is the program's own text followed by the shared environment
 * settings.
 */
#include "platform/program_options.h"

#include <cstdio>
#include <cstring>

namespace vantor {

// The extern declaration in the header gives this const array external linkage; without it the
// name would be local to this source.
const char kConsoleSettingsHelp[] =
    "Environment:\n"
    "  VANTOR_CONSOLE=headless   no terminal: video memory in memory only, keys from VANTOR_KEYS\n"
    "                            (also chosen when stdout is not a terminal)\n"
    "  VANTOR_KEYS=FILE          key script for the headless console\n"
    "  VANTOR_SCREEN_LOG=FILE    headless: a frame of the screen before every key read and at exit\n"
    "  VANTOR_SCREEN_LOG_ATTRS=1 add the attribute bytes to every frame\n"
    "  VANTOR_MONO=1             monochrome display\n"
    "  VANTOR_DRIVE_X=DIR        host directory for the drive letter X: in path names\n";

bool answerStandardOptions(int argc, char** argv, const char* name, const char* help) {
    if (argc < 2) return false;
    if (std::strcmp(argv[1], "--help") == 0) {
        std::fputs(help, stdout);
        std::fputs(kConsoleSettingsHelp, stdout);
        return true;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s %s\n", name, VANTOR_VERSION);
        return true;
    }
    // Any other first argument, such as "--help=x", prints nothing and stays for the caller to
    // handle.
    return false;
}

}  // namespace vantor
