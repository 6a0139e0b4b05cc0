#pragma once
// The interface file VNTRC.GIF, the selector's hand-over to the generator.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantor {

constexpr int kGifScreenSlots = 36;  // screen-name lines of the file

struct InterfaceValues {
    // Directories end in a separator (appendSeparator rules: "\" or "/"); each at most 80
    // characters before the separator is added.
    std::string outputDir, outputName, templateDir, templateName, screenDir;
    std::array<std::string, kGifScreenSlots> screens;  // upper-cased, at most 15 characters
    int screenCount = 0;
};

enum class InterfaceRead : std::uint8_t {
    Done,
    WrongMarker,  // first line is not "VNTRC.GIF": nothing taken, values empty
    Unreadable,   // missing or a read error
};

// Reads workDir + "VNTRC.GIF" (workDir ends in a separator or is empty) into values.
InterfaceRead readInterfaceFile(std::string_view workDir, InterfaceValues& values);

// The error exit of start-up: the message file workDir + "qde$$$$$.tmp" created afresh with exactly
// the lines "< Fatal error >" and "  Error reading file VNTRC.GIF". The caller then ends the run
// (exit 66). A wrong marker is reported the same way. 0 or a DOS error.
int writeInterfaceErrorFile(std::string_view workDir);

// template path = upperCase(template directory + template name); output path likewise.
std::string templatePath(const InterfaceValues& v);
std::string outputPath(const InterfaceValues& v);

}  // namespace vantor
