#include "generator/core/interface_file.h"

#include "generator/flow/string_primitives.h"
#include "platform/dos_files.h"
#include "platform/text.h"

namespace vantor {

namespace {

constexpr std::size_t kValueLength = 80;
constexpr std::size_t kScreenNameLength = 15;

// Hands out the file's lines one by one; lines past the end read as empty.
struct LineSource {
    std::string_view data;
    std::size_t pos = 0;
    std::string_view next() {
        if (pos >= data.size()) return {};
        std::size_t end = data.find('\n', pos);
        if (end == std::string_view::npos) end = data.size();
        std::string_view line = data.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return line;
    }
};

// A directory value ends in a separator; an empty one becomes a single backslash.
std::string directoryValue(std::string_view line) {
    std::string dir = cutText(line, kValueLength);
    if (dir.empty()) return "\\";
    return appendSeparator(dir);
}

}  // namespace

InterfaceRead readInterfaceFile(std::string_view workDir, InterfaceValues& values) {
    values = InterfaceValues{};
    std::string data;
    if (readWholeFile(std::string(workDir) + "VNTRC.GIF", data) != 0) return InterfaceRead::Unreadable;
    LineSource lines{data};
    if (cutText(lines.next(), kValueLength) != "VNTRC.GIF") return InterfaceRead::WrongMarker;
    values.outputDir = directoryValue(lines.next());
    values.outputName = cutText(lines.next(), kValueLength);
    values.templateDir = directoryValue(lines.next());
    values.templateName = cutText(lines.next(), kValueLength);
    values.screenDir = directoryValue(lines.next());
    int n = 0;
    for (int slot = 0; slot < kGifScreenSlots; ++slot) {
        const std::string name = cutText(lines.next(), kScreenNameLength);
        // A slot of blanks only is an empty slot; the next name takes its entry.
        if (trimTrailing(name).empty()) continue;
        values.screens[n++] = upperCase(name);
    }
    values.screenCount = n;
    return InterfaceRead::Done;
}

int writeInterfaceErrorFile(std::string_view workDir) {
    return writeWholeFile(std::string(workDir) + "qde$$$$$.tmp",
                          "< Fatal error >\r\n  Error reading file VNTRC.GIF\r\n");
}

std::string templatePath(const InterfaceValues& v) { return upperCase(v.templateDir + v.templateName); }
std::string outputPath(const InterfaceValues& v) { return upperCase(v.outputDir + v.outputName); }

}  // namespace vantor
