/*
 * Paints a round dot that is visible while the clipboard controller is monitoring. The
 * controller's signal leads to refresh, which sets visibility, and paintEvent draws the dot in a
 * colour resolved anew at each paint.
 */
#include "TALVORN/shell/mainwindow/ClipboardBadge.h"

#include "TALVORN/kit/AdaptiveColor.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "platform/appearance/Appearance.h"

#include <QPainter>

namespace talvorn {

namespace {

// The Work colour of the sidebar.
const AdaptiveColor& workColor() {
    static const AdaptiveColor color{QColor(0x73, 0x57, 0xE8), QColor(0x9D, 0x88, 0xFF), QColor(0x5E, 0x43, 0xD6),
                                     QColor(0x9D, 0x88, 0xFF)};
    return color;
}

} // namespace

ClipboardBadge::ClipboardBadge(ClipboardController& clipboard, QWidget* parent)
    : QWidget(parent)
    , m_clipboard(&clipboard) {
    setObjectName(QStringLiteral("clipboardBadge"));
    setAccessibleName(QStringLiteral("History is on"));
    setFixedSize(sizeHint());
    connect(&clipboard, &ClipboardController::isMonitoringChanged, this, &ClipboardBadge::refresh);
    refresh();
}

QSize ClipboardBadge::sizeHint() const {
    return {side, side};
}

void ClipboardBadge::refresh() {
    // Without a parent, showing would open a window of its own.
    const bool shown = m_clipboard && m_clipboard->isMonitoring();
    if (!shown)
        hide();
    else if (parentWidget())
        show();
    // Records the wanted state even when the badge has no parent and so was not shown; isVisible()
    // would say false there.
    setProperty("shown", shown);
}

void ClipboardBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color = workColor().resolve(KitEnvironment::appearance(this));
    color.setAlphaF(0.7f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // The rectangle is the fixed 6 by 6 square, so the ellipse is a circle that fills it.
    painter.drawEllipse(QRectF(rect()));
}

} // namespace talvorn
