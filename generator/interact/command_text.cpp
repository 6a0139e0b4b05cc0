// The texts of a command run: the command line as it is passed on, the language module's program
// and the reason a start failed.
#include <string>
#include <string_view>

#include "generator/interact/interact.h"
#include "platform/dos_files.h"

namespace vantor {

std::string reduceBackslashes(std::string_view command) {
    std::string out;
    out.reserve(command.size());
    for (char c : command)
        if (c != '\\' || out.empty() || out.back() != '\\') out += c;
    return out;
}

std::string languageModulePath(std::string_view templateDir, std::string_view language) {
    std::string path;
    if (language.find_first_of("\\/:") == std::string_view::npos) path = templateDir;
    path += language;
    if (!nameHasDot(language)) path += ".LNG";
    return path;
}

std::string dosErrorReason(int dosError) {
    switch (dosError) {
        case doserr::FileNotFound:
        case doserr::PathNotFound: return "File not found";
        case doserr::TooManyOpenFiles: return "Too many files open";
        case doserr::InsufficientMemory: return "Insufficient memory";
        default: return "DOS ERROR " + std::to_string(dosError);
    }
}

}  // namespace vantor
