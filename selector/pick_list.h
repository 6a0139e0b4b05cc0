#pragma once
// The pick list: the names of the files matching a pattern, in a framed box of rows and columns,
// with a highlight the user moves and picks with Enter; F1 views the highlighted file.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "uilib/ui.h"

namespace vantor {

constexpr int kMaxListedFiles = 256;
constexpr std::size_t kListedNameMax = 12;

struct FileListing {
    std::vector<std::string> names;  // at most 256, in directory order
    int count() const { return static_cast<int>(names.size()); }
};

// The normal files matching a path pattern (directory and wildcard pattern), at most 256.
FileListing listFiles(std::string_view pattern);

enum class ViewKind { None, TemplateInfo, ScreenPreview };

// What the list keeps between calls. The caller sets current to 1 and keepOnScreen to false before
// the first call for a new listing.
struct PickListState {
    int current = 1;          // 1-based number of the highlighted name
    bool keepOnScreen = false;
    int firstShown = 1;       // while the list stays on the screen
    bool infoShown = false;   // the template information strip is up
    std::array<std::uint8_t, 4000> underInfo{};  // the screen the strip covers
};

struct PickListCall {
    int left = 4, top = 9;
    int rows = 3, cols = 5, width = 12;
    std::string title;
    bool escAllowed = true;
    ViewKind view = ViewKind::None;
    std::string dir;  // directory of the listed files, for the views
};

// Box size for a call: (width + 2) * cols + 2 by rows + 2.
inline int pickBoxWidth(const PickListCall& c) { return (c.width + 2) * c.cols + 2; }
inline int pickBoxHeight(const PickListCall& c) { return c.rows + 2; }

// Runs the list; returns the picked name, or empty when the list ended with Esc.
std::string pickFromList(Ui& ui, PickListState& st, const FileListing& listing, const PickListCall& call);

// The template header texts the information strip shows, from a template's first two lines; false
// when the file cannot be read or does not begin with "<<LANG" or "<<DESC".
bool readTemplateInfo(std::string_view path, std::string& language, std::string& description);

}  // namespace vantor
