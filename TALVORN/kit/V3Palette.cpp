/*
 * Supplies the kit's shared fonts and colours by reference. Fonts come from KitFont's cache and
 * the system colours from KitSystemColors, while the palette's own colours are function-local
 * statics built on the first call. Those colours hold one variant for each scheme and contrast
 * level, and the drawing code picks one by resolving against its current appearance.
 */
#include "TALVORN/kit/V3Palette.h"

#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"

namespace talvorn {

namespace {

// Shifts out one byte per channel, so 0x2A2A2E becomes red 42, green 42, blue 46. Bits above the
// lowest 24 are masked away and the result is opaque.
QColor fromRgb24(quint32 value) {
    return QColor::fromRgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

using Design = KitFont::Design;

} // namespace

const QFont& V3Palette::pageTitle() {
    return KitFont::cached(22, QFont::Bold, Design::rounded);
}

const QFont& V3Palette::heroFigure() {
    return KitFont::cached(30, QFont::Bold, Design::rounded);
}

const QFont& V3Palette::figure() {
    return KitFont::cached(26, QFont::Bold, Design::rounded);
}

const QFont& V3Palette::smallFigure() {
    return KitFont::cached(20, QFont::Bold, Design::rounded);
}

const QFont& V3Palette::heading() {
    return KitFont::cached(14, QFont::Bold, Design::rounded);
}

const QFont& V3Palette::emphasis() {
    return KitFont::cached(13, QFont::DemiBold);
}

const QFont& V3Palette::unit() {
    return KitFont::cached(13, QFont::Medium);
}

const QFont& V3Palette::body() {
    return KitFont::cached(13, QFont::Normal);
}

const QFont& V3Palette::detail() {
    return KitFont::cached(12, QFont::Normal);
}

const QFont& V3Palette::caption() {
    return KitFont::cached(11, QFont::Normal);
}

const AdaptiveColor& V3Palette::accent() {
    return KitSystemColors::accent();
}

const AdaptiveColor& V3Palette::white() {
    static const AdaptiveColor color = AdaptiveColor::fixed(Qt::white);
    return color;
}

const AdaptiveColor& V3Palette::window() {
    return KitSystemColors::windowBackground();
}

const AdaptiveColor& V3Palette::surface() {
    // Arguments run light, dark, light increased contrast, dark increased contrast. Here the dark
    // surface is 0x2A2A2E and goes to 0x232327 with increased contrast, while both light variants
    // stay white.
    static const AdaptiveColor color = adaptive(0xFFFFFF, 0x2A2A2E, 0xFFFFFF, 0x232327);
    return color;
}

const AdaptiveColor& V3Palette::track() {
    static const AdaptiveColor color = adaptive(0xF0F0F5, 0x3A3A40, 0xE4E4EA, 0x46464D);
    return color;
}

const AdaptiveColor& V3Palette::hover() {
    static const AdaptiveColor color = adaptive(0xF5F4FA, 0x333238, 0xEAE8F2, 0x3C3B42);
    return color;
}

const AdaptiveColor& V3Palette::separator() {
    return KitSystemColors::separator();
}

const AdaptiveColor& V3Palette::selection() {
    // Filled in by hand because adaptive() takes 24-bit values, which cannot carry the 0.12
    // opacity. The members follow the same order as adaptive()'s arguments.
    static const AdaptiveColor color = [] {
        QColor faint(Qt::white);
        faint.setAlphaF(0.12f);
        return AdaptiveColor{Qt::white, faint, Qt::white, faint};
    }();
    return color;
}

const AdaptiveColor& V3Palette::green() {
    return KitSystemColors::green();
}

const AdaptiveColor& V3Palette::orange() {
    return KitSystemColors::orange();
}

const AdaptiveColor& V3Palette::red() {
    return KitSystemColors::red();
}

const AdaptiveColor& V3Palette::blue() {
    return KitSystemColors::blue();
}

AdaptiveColor V3Palette::adaptive(quint32 light, quint32 dark, std::optional<quint32> lightHighContrast,
                                  std::optional<quint32> darkHighContrast) {
    // Each scheme falls back on its own plain value: adaptive(0x112233, 0x445566) gives 0x112233
    // for light increased contrast and 0x445566 for dark. An explicit 0 counts as black, not as
    // missing.
    return {fromRgb24(light), fromRgb24(dark), fromRgb24(lightHighContrast.value_or(light)),
            fromRgb24(darkHighContrast.value_or(dark))};
}

} // namespace talvorn
