#pragma once
// The generator's messages (qde$$$$$.tmp in the working directory), shown page by page in a window
// or sent to the printer; the screen is as it was afterwards.
#include <string>
#include <string_view>

namespace vantor {

struct Selector;

constexpr int kMessagePageLines = 9;
constexpr std::size_t kMessageLineMax = 255;
constexpr std::size_t kMessageShownMax = 76;

// A line as the viewer shows it: over 76 characters, its first 76 and "+".
std::string shownMessageLine(std::string_view line);

void showMessages(Selector& s);

}  // namespace vantor
