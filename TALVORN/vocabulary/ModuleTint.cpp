/*
 * Picks the accent colour of a module from a fixed mapping in which several modules share a
 * colour. Orange and blue come from the kit, and the other five are built here as light and dark
 * pairs.
 */
#include "TALVORN/vocabulary/ModuleTint.h"

#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/V3Palette.h"

namespace talvorn {

namespace {

// The system's named colours that the kit does not carry, light and dark.
const AdaptiveColor& mint() {
    // Built on the first call and kept until the program ends, so the reference handed out stays
    // valid. The first value is the light colour, the second the dark one.
    static const AdaptiveColor color = V3Palette::adaptive(0x00C7BE, 0x63E6E2);
    return color;
}
const AdaptiveColor& purple() {
    static const AdaptiveColor color = V3Palette::adaptive(0xAF52DE, 0xBF5AF2);
    return color;
}
const AdaptiveColor& teal() {
    static const AdaptiveColor color = V3Palette::adaptive(0x30B0C7, 0x40C8E0);
    return color;
}
const AdaptiveColor& cyan() {
    static const AdaptiveColor color = V3Palette::adaptive(0x32ADE6, 0x64D2FF);
    return color;
}
const AdaptiveColor& indigo() {
    static const AdaptiveColor color = V3Palette::adaptive(0x5856D6, 0x5E5CE6);
    return color;
}

} // namespace

const AdaptiveColor& moduleTint(TalvornModule module) {
    using M = TalvornModule;
    switch (module) {
    case M::battery:
        return mint();
    case M::awake:
    case M::shelf:
        return KitSystemColors::orange();
    case M::switcher:
    case M::apps:
    case M::uninstaller:
    case M::fileRules:
    case M::textActions:
        return purple();
    case M::windows:
    case M::favorites:
    case M::displays:
        return KitSystemColors::blue();
    case M::statistics:
    case M::rename:
    case M::diskSpace:
    case M::duplicates:
        return teal();
    case M::fans:
        return cyan();
    // Modules without a case of their own, including ones added later, get indigo, so the compiler
    // will not point out a missing entry.
    default:
        return indigo();
    }
}

} // namespace talvorn
