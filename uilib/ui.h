#pragma once
// The text-mode UI library shared by the three programs: the resident screen manager interface,
// colours and cursor shapes, key reading and key lists, direct screen output, the message line,
// boxes and stored screen images. One Ui per program run; it lives on top of the Machine.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace vantor {

// One window of the in-process screen manager: what it covers, and the cells it covered.
struct ManagerWindow {
    std::string name;
    int left = 1, top = 1, width = 0, height = 0;
    std::vector<std::uint8_t> saved;  // width * height cells, 2 bytes each
    // Opened without "nowait" or "perm": the window waits for the user, and the key that
    // readManagerKey brings closes it.
    bool closeOnKey = false;
    bool perm = false;                // opened with "perm": opened again, it replaces itself
};

struct ScreenManager {
    std::vector<ManagerWindow> stack;
    // The argument of the last "~k=NN/" command (the form's field group; nothing visible).
    std::string keyGroup;
};

// Windows the manager keeps at most; the menu opens permanent windows on every pass and never
// closes them, so past this the oldest record is given up (its cells are not put back).
constexpr std::size_t kManagerStackLimit = 32;

struct Ui {
    explicit Ui(Machine& machine) : m(machine) {}
    Machine& m;
    bool messageShown = false;
    // selector: set by initVideo
    std::uint16_t videoSegment = 0xB800;
    bool colourAdapter = true;
    // generator: the shape saved by saveAndHideCursor
    std::uint8_t savedCursorStart = 6, savedCursorEnd = 7;
    ScreenManager manager;
    // The longest command sendManagerCommand passes on (80; the menu allows 255).
    std::size_t managerCommandLimit = 80;
};

// --- resident screen manager ---
void sendManagerCommand(Ui& ui, std::string_view command);
KeyCode readManagerKey(Ui& ui);
// A "press any key" pause on the manager's key source: the key is taken when one can come, and
// nothing waits when none can (a used-up key script).
void pauseManagerKey(Ui& ui);

// --- colours and cursor ---
void setColors(Ui& ui, int foreground, int background);
void showCursor(Ui& ui);
void hideCursor(Ui& ui);
void insertCursor(Ui& ui);
void normalCursor(Ui& ui);
void saveAndHideCursor(Ui& ui);
void restoreCursor(Ui& ui);

// --- keys ---
KeyCode readKey(Ui& ui);
// text := the character alone when it is not 0, else the two characters 0 and the scan code.
bool readKeyText(Ui& ui, std::string& text);
// A key list is ended by the value 0.
bool keyInList(KeyCode key, const KeyCode* list);

// --- direct screen output ---
void writeAt(Ui& ui, int col, int row, std::uint8_t attr, std::string_view text);
void showMessage(Ui& ui, std::string_view text);
void clearMessage(Ui& ui);
std::string repeatChar(int count, char c);
void trimField(std::string& text);
// Returns false (after writing "Invalid mode" and ending the program with 0) for other modes.
void initVideo(Ui& ui);
void videoOff(Ui& ui);
void videoOn(Ui& ui);
void saveScreen(Ui& ui, std::uint8_t* buffer4000);
void restoreScreen(Ui& ui, const std::uint8_t* buffer4000);
void saveRegion(Ui& ui, int col, int row, int width, int height, std::uint8_t* buffer);
void restoreRegion(Ui& ui, int col, int row, int width, int height, const std::uint8_t* buffer);
void drawBox(Ui& ui, int col, int row, int width, int height, std::string_view title);
bool showScreenImage(Ui& ui, std::string_view path);

}  // namespace vantor
