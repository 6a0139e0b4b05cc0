#pragma once
// Fixed name tables searched by one look: a hash of the name picks a slot, and the slot holds the
// only name of the table that can be there. The hash is chosen for its table so that no two names
// share a slot; the table built here says whether that holds, for a static_assert.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace vantor {

template <std::size_t Slots>
struct NameSlots {
    std::array<std::uint8_t, Slots> index{};  // 1-based place of the name in its table, 0: none
    bool distinct = true;                     // no two names share a slot, every length fits
};

// names: the table (at most 255 entries); nameOf gives an entry's name; slot is the hash, which
// may look at the bytes of names of shortest to longest characters.
template <std::size_t Slots, class Names, class NameOf, class Slot>
constexpr NameSlots<Slots> nameSlots(const Names& names, NameOf nameOf, Slot slot, std::size_t shortest,
                                     std::size_t longest) {
    NameSlots<Slots> t{};
    std::size_t place = 0;
    for (const auto& entry : names) {
        ++place;
        const std::string_view name = nameOf(entry);
        if (place > 255 || name.size() < shortest || name.size() > longest) {
            t.distinct = false;
            continue;
        }
        std::uint8_t& at = t.index[slot(name) % Slots];
        if (at != 0) t.distinct = false;
        at = static_cast<std::uint8_t>(place);
    }
    return t;
}

// Whether the n bytes (at most 16) at a and b are the same: two loads from each end that may
// overlap, never a byte past the n.
inline bool sameBytes(const char* a, const char* b, std::size_t n) {
    if (n >= 8) {
        std::uint64_t x0, y0, x1, y1;
        std::memcpy(&x0, a, 8), std::memcpy(&y0, b, 8);
        std::memcpy(&x1, a + n - 8, 8), std::memcpy(&y1, b + n - 8, 8);
        return ((x0 ^ y0) | (x1 ^ y1)) == 0;
    }
    if (n >= 4) {
        std::uint32_t x0, y0, x1, y1;
        std::memcpy(&x0, a, 4), std::memcpy(&y0, b, 4);
        std::memcpy(&x1, a + n - 4, 4), std::memcpy(&y1, b + n - 4, 4);
        return ((x0 ^ y0) | (x1 ^ y1)) == 0;
    }
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// The same for a text of any length: sixteen bytes at a time, the last step overlapping.
inline bool sameText(const char* a, const char* b, std::size_t n) {
    for (; n > 16; a += 16, b += 16, n -= 16)
        if (!sameBytes(a, b, 16)) return false;
    return sameBytes(a, b, n);
}

// A hash of a short text (the memos of recent tokens and conditions): its length and the bytes
// at both ends, which tell apart the texts a loop body gives (they differ in a value between).
inline std::uint32_t endsHash(std::string_view t) {
    const std::size_t n = t.size();
    std::uint64_t a = 0, b = 0;
    if (n >= 8) {
        std::memcpy(&a, t.data(), 8);
        std::memcpy(&b, t.data() + n - 8, 8);
    } else if (n >= 4) {
        // (Short texts, " S=S>>" and the like: two loads that may overlap, no loop.)
        std::uint32_t x = 0, y = 0;
        std::memcpy(&x, t.data(), 4);
        std::memcpy(&y, t.data() + n - 4, 4);
        a = x, b = y;
    } else {
        for (std::size_t i = 0; i < n; ++i) a = a << 8 | static_cast<unsigned char>(t[i]);
    }
    return static_cast<std::uint32_t>(((a * 0x9E3779B97F4A7C15ull) ^ (b * 0xC2B2AE3D27D4EB4Full) ^ n) >> 32);
}

}  // namespace vantor
