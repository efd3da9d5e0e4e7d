/*
 * Maps an activity kind to its colour: some kinds take a shared system colour, one a fixed colour,
 * the others four shades written out here.
 */
#include "TALVORN/island/views/IslandActivityTint.h"

#include "TALVORN/kit/KitSystemColors.h"

namespace talvorn {

namespace {

// The arguments go in as light, dark, then the high-contrast pair. QColor takes a QRgb as opaque,
// so the six-digit values need no alpha byte.
AdaptiveColor fourHex(QRgb light, QRgb dark, QRgb lightHighContrast, QRgb darkHighContrast) {
    return AdaptiveColor{QColor(light), QColor(dark), QColor(lightHighContrast), QColor(darkHighContrast)};
}

} // namespace

AdaptiveColor islandActivityTint(IslandActivityKind kind) {
    using K = IslandActivityKind;
    switch (kind) {
    case K::recording:
        return KitSystemColors::red();
    case K::agent:
        return AdaptiveColor::fixed(QColor::fromRgbF(1, 0.45f, 0.75f));
    case K::call:
    case K::camera:
        return KitSystemColors::green();
    case K::microphone:
        return KitSystemColors::orange();
    case K::download:
        return fourHex(0x2F7FEA, 0x4BA3FF, 0x1F68CC, 0x4BA3FF);
    case K::awake:
        return fourHex(0xD46F00, 0xFF9F0A, 0xB45E00, 0xFF9F0A);
    case K::nowPlaying:
    case K::dimming:
        return fourHex(0x0E8C80, 0x2CC7B6, 0x0A7369, 0x2CC7B6);
    case K::profile:
        return fourHex(0xE23E78, 0xFF6B9A, 0xC42A62, 0xFF6B9A);
    case K::meeting:
    case K::timer:
    case K::sequence:
        return fourHex(0x7357E8, 0x9D88FF, 0x5E43D6, 0x9D88FF);
    }
    // With no default in the switch, a compiler can warn of a kind left out; a value that matches
    // no case ends here.
    return KitSystemColors::secondaryLabel();
}

} // namespace talvorn
