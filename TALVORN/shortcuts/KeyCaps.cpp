/*
 * Measures, wraps and paints a shortcut as rounded key caps. The text list from parts() feeds both
 * layout and painting, and capRects() turns it into one rectangle per text; the size hints,
 * heightForWidth() and paintEvent() work from those rectangles. The hints lay the caps out on one
 * unlimited line, while heightForWidth() and painting pass a real width, so the painted wrapping
 * agrees with the height computed for that width.
 */
#include "TALVORN/shortcuts/KeyCaps.h"

#include "TALVORN/shortcuts/ShortcutKeys.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/V3Palette.h"
#include "TALVORN/shortcuts/TextLength.h"
#include "platform/appearance/Appearance.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace talvorn {

namespace {

// Shared by capRects() and paintEvent(): measuring with another font than the one drawn would let
// the text outgrow its cap. Built on first use, not at program start.
const QFont& capFont() {
    static const QFont font = KitFont::make(10.5, QFont::DemiBold, KitFont::Design::rounded);
    return font;
}

} // namespace

KeyCaps::KeyCaps(const KeyboardShortcut& shortcut, bool onColor, QWidget* parent)
    : QWidget(parent)
    , m_shortcut(shortcut)
    , m_onColor(onColor) {
    const QString combination = shortcut.displayText();
    setAccessibleName(QStringLiteral("Shortcut ") + combination);
    setToolTip(QStringLiteral("Shortcut: ") + combination);
    // As wide as one line of caps where there is room; narrower, the caps wrap and the row grows taller.
    QSizePolicy policy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The new widget has no parent, so the caller must give it one or delete it.
KeyCaps* KeyCaps::make(const std::optional<KeyboardShortcut>& shortcut, bool onColor) {
    return shortcut ? new KeyCaps(*shortcut, onColor) : nullptr;
}

QStringList KeyCaps::parts(const KeyboardShortcut& shortcut) {
    // One cap per key, named as Linux desktops name them.
    QStringList parts = shortcut.modifiers.names();
    parts << ShortcutKeys::displayLabel(shortcut.keyLabel);
    return parts;
}

QList<QRectF> KeyCaps::capRects(qreal available) const {
    const QFontMetricsF metrics(capFont());
    const qreal height = std::max(minimumCapHeight, std::ceil(metrics.height()));
    QList<QRectF> rects;
    qreal x = 0;
    qreal y = 0;
    for (const QString& part : parts()) {
        // A single character relies on the minimum width alone; only longer texts such as "Ctrl"
        // get 3 units of padding on each side.
        const qreal padding = userPerceivedLength(part) > 1 ? wideCapPadding : 0;
        const qreal width =
            std::max(minimumCapWidth, std::ceil(metrics.horizontalAdvance(part)) + 2 * padding);
        // The test on x keeps the first cap of a line in place even when it is too wide, so no
        // empty line appears above it. With two caps 30 wide and 17 high and 50 available, the
        // second would end at 32 + 30 = 62, so it moves to x 0, y 19.
        if (x > 0 && x + width > available) {
            x = 0;
            y += height + capSpacing;
        }
        rects << QRectF(x, y, width, height);
        x += width + capSpacing;
    }
    return rects;
}

namespace {

QSize bounds(const QList<QRectF>& rects) {
    // Starts as a null rectangle, which united() ignores, so an empty list gives a size of 0 by 0.
    QRectF all;
    for (const QRectF& rect : rects)
        all = all.united(rect);
    return {static_cast<int>(std::ceil(all.right())), static_cast<int>(std::ceil(all.bottom()))};
}

} // namespace

QSize KeyCaps::sizeHint() const {
    return bounds(capRects());
}

QSize KeyCaps::minimumSizeHint() const {
    QSize widest(0, 0);
    for (const QRectF& rect : capRects())
        widest = widest.expandedTo(QSize(static_cast<int>(std::ceil(rect.width())),
                                         static_cast<int>(std::ceil(rect.height()))));
    return widest;
}

int KeyCaps::heightForWidth(int width) const {
    return bounds(capRects(width)).height();
}

void KeyCaps::paintEvent(QPaintEvent*) {
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    QColor fill = m_onColor ? QColor(255, 255, 255) : V3Palette::track().resolve(appearance);
    if (m_onColor)
        fill.setAlphaF(0.18f);
    const QColor text = m_onColor ? V3Palette::white().resolve(appearance)
                                  : KitSystemColors::secondaryLabel().resolve(appearance);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(capFont());
    const QList<QRectF> rects = capRects(width());
    // Centres the wrapped block vertically when the widget is taller than it: 17 high in 40 leaves
    // 11.5 above.
    const qreal top = (height() - bounds(rects).height()) / 2.0;
    const QStringList texts = parts();
    for (qsizetype i = 0; i < rects.size(); ++i) {
        const QRectF cap = rects[i].translated(0, top);
        painter.fillPath(KitShapes::continuousRoundedRect(cap, capRadius), fill);
        painter.setPen(text);
        painter.drawText(cap, Qt::AlignCenter, texts[i]);
    }
}

} // namespace talvorn
