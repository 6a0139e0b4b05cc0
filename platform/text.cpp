/*
 * Cuts and upper-cases texts byte by byte; a limit longer than the text leaves it whole.
 */
#include "platform/text.h"

namespace vantor {

std::string cutText(std::string_view s, std::size_t max) {
    return std::string(s.substr(0, max));
}

void cutTo(std::string& s, std::size_t max) {
    if (s.size() > max) s.resize(max);
}

std::string upperCase(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = upperChar(c);
    return r;
}

}  // namespace vantor
