/*
 * Holds a fixed table of colours, each with four variants for light, dark and their high-contrast
 * forms, plus the arithmetic that measures and enforces contrast. Opaque hues come from packed hex
 * values, while separator and text colours are black or white at an opacity, so their final shade
 * depends on what lies beneath. Each table entry is a function-local static, built on first call
 * and then shared by reference.
 */
#include "TALVORN/kit/KitSystemColors.h"

#include <algorithm>
#include <cmath>

namespace talvorn {

namespace {

// The top byte is ignored and the result is opaque: 0x0062CC gives 0, 98, 204.
QColor rgb(quint32 value) {
    return QColor::fromRgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

QColor gray(int level, qreal alpha) {
    QColor color = QColor::fromRgb(level, level, level);
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

AdaptiveColor fourRgb(quint32 light, quint32 dark, quint32 lightHighContrast, quint32 darkHighContrast) {
    return {rgb(light), rgb(dark), rgb(lightHighContrast), rgb(darkHighContrast)};
}

// Black on light appearances, white on dark ones, at the given opacities.
AdaptiveColor ink(qreal light, qreal dark, qreal lightHighContrast, qreal darkHighContrast) {
    return {gray(0, light), gray(255, dark), gray(0, lightHighContrast), gray(255, darkHighContrast)};
}

} // namespace

const AdaptiveColor& KitSystemColors::accent() {
    // Shares blue's object, so changing blue changes the accent too; link and accentFill hold
    // their own values and must be changed separately.
    return blue();
}

const AdaptiveColor& KitSystemColors::link() {
    static const AdaptiveColor color = fourRgb(0x0062CC, 0x5AA9FF, 0x0040DD, 0x8CC4FF);
    return color;
}

const AdaptiveColor& KitSystemColors::accentFill() {
    static const AdaptiveColor color = fourRgb(0x0062CC, 0x0A6CD8, 0x0040DD, 0x0050C0);
    return color;
}

namespace {

double luminance(const QColor& color) {
    const auto channel = [](double value) {
        // Undoes the sRGB curve, since the weights below hold only for linear light.
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

} // namespace

double KitSystemColors::contrastRatio(const QColor& a, const QColor& b) {
    const double first = luminance(a);
    const double second = luminance(b);
    // Argument order doesn't matter. White on black gives 1.05 / 0.05 = 21, equal colours give 1.
    // Alpha is not considered.
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QColor KitSystemColors::behindWhiteText(const QColor& fill) {
    QColor color = fill;
    // White reaches 4.5 once the fill's luminance is at most 1.05 / 4.5 - 0.05, about 0.183. Each
    // step divides the HSV value by 1.04, and the cap bounds the loop.
    for (int step = 0; step < 40 && contrastRatio(color, Qt::white) < 4.5; ++step)
        color = color.darker(104);
    color.setAlpha(fill.alpha());
    return color;
}

const AdaptiveColor& KitSystemColors::windowBackground() {
    static const AdaptiveColor color = fourRgb(0xECECEC, 0x323232, 0xF2F2F2, 0x262626);
    return color;
}

const AdaptiveColor& KitSystemColors::separator() {
    static const AdaptiveColor color = ink(0.10, 0.10, 0.30, 0.30);
    return color;
}

const AdaptiveColor& KitSystemColors::blue() {
    static const AdaptiveColor color = fourRgb(0x007AFF, 0x0A84FF, 0x0040DD, 0x409CFF);
    return color;
}

const AdaptiveColor& KitSystemColors::green() {
    static const AdaptiveColor color = fourRgb(0x34C759, 0x30D158, 0x248A3D, 0x30DB5B);
    return color;
}

const AdaptiveColor& KitSystemColors::orange() {
    static const AdaptiveColor color = fourRgb(0xFF9500, 0xFF9F0A, 0xC93400, 0xFFB340);
    return color;
}

const AdaptiveColor& KitSystemColors::red() {
    static const AdaptiveColor color = fourRgb(0xFF3B30, 0xFF453A, 0xD70015, 0xFF6961);
    return color;
}

const AdaptiveColor& KitSystemColors::label() {
    // Over white, 0.85 black shows as grey level 38 or so; high contrast is fully opaque.
    static const AdaptiveColor color = ink(0.85, 0.85, 1.0, 1.0);
    return color;
}

const AdaptiveColor& KitSystemColors::secondaryLabel() {
    // Light: 58 % black reads at 5:1 on the window's grey and on white; half black read at 3.8:1.
    static const AdaptiveColor color = ink(0.58, 0.55, 0.70, 0.75);
    return color;
}

const AdaptiveColor& KitSystemColors::tertiaryLabel() {
    static const AdaptiveColor color = ink(0.26, 0.25, 0.45, 0.45);
    return color;
}

} // namespace talvorn
