#pragma once
// The menu bar: four two-line items on rows 2 and 3, the current one's description on row 5.
#include <string_view>

#include "menu/menu_run.h"
#include "platform/keys.h"

namespace vantor {

struct MenuItem {
    std::string_view firstLine, secondLine;
    int column;
    std::string_view description;
    char hotLetter;
    int exitCode;  // 0: handled inside the menu (the command list)
};

constexpr int kMenuItems = 4;
extern const MenuItem kMenuBar[kMenuItems];

// Keypad digits with NumLock on, which move like the arrows they carry.
namespace keypad {
constexpr KeyCode Left = 0x4B34;
constexpr KeyCode Right = 0x4D36;
constexpr KeyCode End = 0x4F31;
constexpr KeyCode Home = 0x4737;
}  // namespace keypad

// Runs the bar from menu.choice; menu.choice is the item it ends on. Returns Enter when that item
// was chosen (with Enter or its hot letter), Esc when the user backed out.
KeyCode runMenuBar(Menu& menu);

}  // namespace vantor
