#include "TALVORN/shortcuts/KeyCaps.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <cmath>

namespace talvorn {

namespace {

const QFont& capFont() {
    static const QFont font = KitFont::make(10.5, QFont::DemiBold, KitFont::Design::rounded);
    return font;
}

int graphemeCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

} // namespace

KeyCaps::KeyCaps(const KeyboardShortcut& shortcut, bool onColor, QWidget* parent)
    : QWidget(parent)
    , m_shortcut(shortcut)
    , m_onColor(onColor) {
    const QString combination = shortcut.displayText();
    setAccessibleName(QStringLiteral("Shortcut ") + combination);
    setToolTip(QStringLiteral("Shortcut: ") + combination);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

KeyCaps* KeyCaps::make(const std::optional<KeyboardShortcut>& shortcut, bool onColor) {
    return shortcut ? new KeyCaps(*shortcut, onColor) : nullptr;
}

QStringList KeyCaps::parts(const KeyboardShortcut& shortcut) {
    // One cap per key, named as Linux desktops name them.
    QStringList parts = shortcut.modifiers.names();
    parts << shortcut.keyLabel;
    return parts;
}

QList<QRectF> KeyCaps::capRects() const {
    const QFontMetricsF metrics(capFont());
    QList<QRectF> rects;
    qreal x = 0;
    for (const QString& part : parts()) {
        const qreal padding = graphemeCount(part) > 1 ? wideCapPadding : 0;
        const qreal width =
            std::max(minimumCapWidth, std::ceil(metrics.horizontalAdvance(part)) + 2 * padding);
        const qreal height = std::max(minimumCapHeight, std::ceil(metrics.height()));
        rects << QRectF(x, 0, width, height);
        x += width + capSpacing;
    }
    return rects;
}

QSize KeyCaps::sizeHint() const {
    const QList<QRectF> rects = capRects();
    if (rects.isEmpty())
        return {0, 0};
    return {static_cast<int>(std::ceil(rects.last().right())),
            static_cast<int>(std::ceil(rects.last().height()))};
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
    const qreal top = (height() - sizeHint().height()) / 2.0;
    const QStringList texts = parts();
    const QList<QRectF> rects = capRects();
    for (qsizetype i = 0; i < rects.size(); ++i) {
        const QRectF cap = rects[i].translated(0, top);
        painter.fillPath(KitShapes::continuousRoundedRect(cap, capRadius), fill);
        painter.setPen(text);
        painter.drawText(cap, Qt::AlignCenter, texts[i]);
    }
}

} // namespace talvorn
