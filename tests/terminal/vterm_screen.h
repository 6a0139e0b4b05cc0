/*
 * Runs a libvterm terminal inside a class and compares its cells with a text page of character and
 * attribute bytes. Bytes given to feed change the emulator's grid, while the settermprop callback
 * copies the cursor's visibility and shape and the alternate screen flag into public fields.
 * screenMatches walks the grid, turns each attribute byte into a Rendition and returns at the
 * first cell that differs. It reads the emulator as it stands, so the renderer's output must be
 * fed in first.
 */
#pragma once
// A terminal emulator (libvterm) of 80 x 25 to feed the renderer's bytes into, and the check that
// its screen shows what video memory holds.
#include <gtest/gtest.h>
#include <vterm.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/cp437.h"
#include "platform/term_render.h"

namespace vantor {

class VtScreen {
public:
    VtScreen() {
        vt_ = vterm_new(kScreenRows, kScreenCols);
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        // libvterm keeps pointers to callbacks_ and to this object rather than copies. So the
        // table is a member that lives as long as the terminal, and copying the class is deleted.
        callbacks_.settermprop = &VtScreen::onProp;
        vterm_screen_set_callbacks(screen_, &callbacks_, this);
        vterm_screen_enable_altscreen(screen_, 1);
        // The reset comes after the callbacks are set, so the properties it reports already reach
        // onProp.
        vterm_screen_reset(screen_, 1);
    }
    // Frees the screen and the state as well, since both belong to the VTerm.
    ~VtScreen() { vterm_free(vt_); }
    VtScreen(const VtScreen&) = delete;
    VtScreen& operator=(const VtScreen&) = delete;

    void feed(const std::string& bytes) {
        if (!bytes.empty()) vterm_input_write(vt_, bytes.data(), bytes.size());
    }
    VTermScreenCell cell(int row, int col) const {  // 0-based
        VTermScreenCell c{};
        vterm_screen_get_cell(screen_, VTermPos{row, col}, &c);
        return c;
    }
    VTermPos cursor() const {
        VTermPos pos{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
        return pos;
    }
    bool cursorVisible = true;
    int cursorShape = 0;
    bool altScreen = false;

private:
    static int onProp(VTermProp prop, VTermValue* val, void* user) {
        auto* self = static_cast<VtScreen*>(user);
        if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible = val->boolean;
        if (prop == VTERM_PROP_CURSORSHAPE) self->cursorShape = val->number;
        if (prop == VTERM_PROP_ALTSCREEN) self->altScreen = val->boolean;
        // A return of 0 would tell libvterm that the property was refused, and it would not store
        // the new value.
        return 1;
    }
    VTerm* vt_;
    VTermScreen* screen_;
    VTermScreenCallbacks callbacks_{};
};

inline int vtColour(const VTermColor& c, bool foreground) {
    // The default test comes first because a default colour also carries an RGB or indexed type.
    // Foreground and background defaults are separate flags, so the caller says which one applies.
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
    return -2;  // an RGB colour: the renderer never sends one
}

// Every cell of the emulator against video memory, shown as the renderer means to show it.
inline ::testing::AssertionResult screenMatches(const VtScreen& vt, const std::uint8_t* video, std::uint8_t mode,
                                                bool brightColours) {
    for (int r = 0; r < kScreenRows; ++r) {
        for (int c = 0; c < kScreenCols; ++c) {
            // The character byte comes first, then its attribute: 0-based row 1, column 2 lies at
            // (80 + 2) * 2 = 164 and 165.
            std::uint8_t ch = video[(r * kScreenCols + c) * 2], attr = video[(r * kScreenCols + c) * 2 + 1];
            Rendition want = renditionOf(attr, mode, brightColours);
            VTermScreenCell got = vt.cell(r, c);
            char32_t wantChar = want.blank ? U' ' : cp437ToUnicode(ch);
            // libvterm reports an erased cell as 0, which on the screen looks the same as a
            // written space.
            char32_t gotChar = got.chars[0] == 0 ? U' ' : got.chars[0];
            auto where = [&] {
                char buf[80];
                std::snprintf(buf, sizeof buf, "cell col %d row %d (char %02X attr %02X): ", c + 1, r + 1, ch, attr);
                return std::string(buf);
            };
            if (gotChar != wantChar)
                return ::testing::AssertionFailure() << where() << "shows U+" << std::hex << std::uint32_t(gotChar) << " not U+" << std::uint32_t(wantChar);
            if (vtColour(got.fg, true) != want.fg || vtColour(got.bg, false) != want.bg)
                return ::testing::AssertionFailure() << where() << "colours " << vtColour(got.fg, true) << "/"
                                                     << vtColour(got.bg, false) << " not " << want.fg << "/" << want.bg;
            if (bool(got.attrs.bold) != want.bold || bool(got.attrs.blink) != want.blink ||
                (got.attrs.underline != 0) != want.underline || bool(got.attrs.reverse) != want.reverse)
                return ::testing::AssertionFailure() << where() << "bold/blink/underline/reverse "
                                                     << got.attrs.bold << got.attrs.blink << got.attrs.underline
                                                     << got.attrs.reverse << " not " << want.bold << want.blink
                                                     << want.underline << want.reverse;
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace vantor
