#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

class QWidget;

namespace talvorn::testing {

// What a user who reads a window's texts would trip over, measured on the window as drawn: a text too
// faint against the pixels behind it, and a line cut at its top or bottom.
class TextLegibility final {
public:
    TextLegibility() = delete;

    // WCAG's contrast ratio of two opaque colours, 1 to 21.
    static double contrastRatio(const QColor& a, const QColor& b);
    // What a text needs: 4.5:1 for body text, 3:1 for large text (24 px, or 19 px bold).
    static double requiredRatio(const QFont& font);

    // One line per shown, enabled text of `window` (labels, kit texts, buttons with a title) whose most
    // contrasting pixel reaches less than its required ratio against the colour most of its area shows;
    // `shot` is `window` as grabbed. Disabled controls are left out, as WCAG leaves them, and so is a
    // text a scroll view shows less than a line of.
    static QStringList contrastFaults(QWidget& window, const QImage& shot, const QString& where);
    // One line per shown text of `window` that is given less height than its lines need, so the
    // painter cuts its ascenders or descenders.
    static QStringList clippingFaults(QWidget& window, const QString& where);
};

} // namespace talvorn::testing
