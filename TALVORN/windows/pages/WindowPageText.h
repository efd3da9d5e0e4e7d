#pragma once

#include <QString>

class QLabel;

namespace talvorn {

// The few text styles the window pages repeat: sheet titles, secondary notes and captions.
struct WindowPageText final {
    WindowPageText() = delete;

    // Bold, the size of a sheet's title.
    static QLabel* title(const QString& text);
    // Wrapping text in the secondary colour.
    static QLabel* secondary(const QString& text, int pixels = 13);
    static QLabel* caption(const QString& text);
};

} // namespace talvorn
