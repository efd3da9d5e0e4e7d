#pragma once

#include "TALVORN/shortcuts/KeyboardShortcut.h"

#include <QList>
#include <QRectF>
#include <QStringList>
#include <QWidget>
#include <limits>
#include <optional>

namespace talvorn {

// A key combination as a row of small key caps: one per modifier in the order Ctrl, Alt, Shift, Super,
// then one for the key, named as a Linux desktop names them. Where the row is narrower than the caps, they
// wrap onto further lines rather than being cut (height for width). One element for assistive
// technologies ("Shortcut Ctrl+Alt+Super+←"), with the combination as its tool tip. `onColor` is for caps
// on a strongly coloured background.
class KeyCaps final : public QWidget {
public:
    static constexpr qreal minimumCapWidth = 16;
    static constexpr qreal minimumCapHeight = 17;
    static constexpr qreal capSpacing = 2;
    static constexpr qreal wideCapPadding = 3;
    static constexpr qreal capRadius = 4;

    KeyCaps(const KeyboardShortcut& shortcut, bool onColor, QWidget* parent = nullptr);
    // Key caps for a tile's header row (V2BigChoice's accessory); null without a shortcut.
    static KeyCaps* make(const std::optional<KeyboardShortcut>& shortcut, bool onColor);

    // The cap texts in display order: the modifier glyphs present, then the key label.
    static QStringList parts(const KeyboardShortcut& shortcut);
    QStringList parts() const { return parts(m_shortcut); }
    // Each cap's rectangle, in display order, from the left edge; caps that would pass `width` start a
    // new line.
    QList<QRectF> capRects(qreal width = std::numeric_limits<qreal>::infinity()) const;

    QSize sizeHint() const override;
    // The widest cap: narrower than that a cap would be cut.
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KeyboardShortcut m_shortcut;
    bool m_onColor;
};

} // namespace talvorn
