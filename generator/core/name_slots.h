#pragma once
// Fixed name tables searched by one look: a hash of the name picks a slot, and the slot holds the
// only name of the table that can be there. The hash is chosen for its table so that no two names
// share a slot; the table built here says whether that holds, for a static_assert.
#include <array>
#include <cstddef>
#include <cstdint>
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

}  // namespace vantor
