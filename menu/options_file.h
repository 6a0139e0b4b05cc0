#pragma once
// The options file VNTRC.OPT: the user's ten command slots and the number of the command that was
// selected when the file was saved.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace vantor {

constexpr int kCommandSlots = 10;
constexpr std::size_t kCommandLength = 60;
// Line 1 is read as text of at most this many characters.
constexpr std::size_t kNumberLineLength = 50;
inline constexpr std::string_view kOptionsFileName = "VNTRC.OPT";

struct CommandSlots {
    std::array<std::string, kCommandSlots> slot;  // slot n is slot[n - 1]; empty: no command
    int selection = 1;                            // as read from line 1 (not yet clamped)
};

// A whole number as the system reads one: blanks around it, an optional sign, decimal digits,
// within -32768..32767. False for anything else.
bool parseWholeNumber(std::string_view text, int& value);

// A selection read from a file written by hand may lie outside the list: it is clamped into 1..10.
int clampSelection(int selection);

// Reads the options file of the working directory (which ends in a separator, or is empty).
// A file that cannot be opened gives ten empty slots and selection 1; a number line that is not a
// number gives 1. Lines end in CR LF, LF or CR; a Ctrl-Z ends the file; at most ten commands are
// read, each cut to 60 characters.
void readOptionsFile(const std::string& workDir, CommandSlots& commands);

// The number saved for the selected slot: its number less the empty slots before it, at least 1,
// so that it names the same command in the file, where empty slots are not written.
int savedNumber(const CommandSlots& commands, int selected);

enum class SaveResult { Saved, NotCreated, NotWritten };

// Writes the file afresh: the saved number, then every non-empty slot in slot order, CR LF each.
SaveResult saveOptionsFile(const std::string& workDir, const CommandSlots& commands, int selected);

}  // namespace vantor
