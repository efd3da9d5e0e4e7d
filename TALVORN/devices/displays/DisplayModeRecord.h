#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace talvorn {

// One display mode as the inventory shows it. Sizes in points are the root window's pixels (X11 has
// no per-screen scale), so `width` equals `pixelWidth`.
struct DisplayModeRecord {
    // Bits of `ioFlags`: the display prefers the mode; the mode is interlaced or double-scanned.
    static constexpr quint32 preferredFlag = 0x4;
    static constexpr quint32 interlacedFlag = 0x100;
    static constexpr quint32 doubleScanFlag = 0x200;
    // Sizes beyond this are no real mode.
    static constexpr qint64 largestSide = 131072;

    qint32 modeID = 0;
    qint64 width = 0;
    qint64 height = 0;
    qint64 pixelWidth = 0;
    qint64 pixelHeight = 0;
    std::optional<double> refreshRate = {};
    bool desktopUsable = false;
    quint32 ioFlags = 0;

    // The fields joined by ":" (the rate as its shortest text with a fraction digit, 0.0 when absent);
    // `desktopUsable` is not part of it.
    QString id() const;
    // "2×", or "2× / 1.5×" when the two factors differ; "Not Reported" without a size.
    QString scaleLabel() const;
    // "59.94 Hz".
    static QString refreshLabel(double hertz);
    // A reported rate counts only when finite, above 0 and at most 10,000 Hz.
    static std::optional<double> usableRate(std::optional<double> hertz);

    friend bool operator==(const DisplayModeRecord&, const DisplayModeRecord&) = default;
};

} // namespace talvorn
