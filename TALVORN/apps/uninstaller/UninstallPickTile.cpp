/*
 * Draws a clickable tile with an application's icon above its name. The enter and leave handlers
 * only flip the hover flag and request a repaint; paintEvent() derives the highlight and the icon
 * size from that flag, so no other visual state needs keeping in step.
 */
#include "TALVORN/apps/uninstaller/UninstallPickTile.h"

#include "TALVORN/apps/page/AppRow.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "platform/appearance/Appearance.h"

#include <QFontMetrics>
#include <QPainter>

namespace talvorn {

UninstallPickTile::UninstallPickTile(const InstalledApplication& app, QWidget* parent) : QAbstractButton(parent), m_app(app) {
    setObjectName(QStringLiteral("UninstallPickTile"));
    setFixedSize(sizeHint());
    setToolTip(QStringLiteral("Look at what %1 left on this computer").arg(app.name));
    setAccessibleName(QStringLiteral("Remove ") + app.name);
}

void UninstallPickTile::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void UninstallPickTile::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void UninstallPickTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto appearance = KitEnvironment::appearance(this);
    if (!isEnabled())
        painter.setOpacity(0.5);
    if (m_hovering && isEnabled()) {
        QColor fill = KitSystemColors::label().resolve(appearance);
        fill.setAlphaF(0.06);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(rect(), 14, 14);
    }
    // Growing by 3 while shifting by half the difference keeps the icon centred. In the 92-wide
    // tile it goes from (23, 8) at 46 to (21, 7) at 49.
    const int side = m_hovering ? 49 : 46;
    installedApplicationIcon(m_app).paint(&painter, QRect((width() - side) / 2, 8 + (46 - side) / 2, side, side));
    const QFont font = KitFont::make(11.5, QFont::Medium);
    painter.setFont(font);
    painter.setPen(KitSystemColors::label().resolve(appearance));
    // Starts below the enlarged icon, which ends at 56, and leaves 4 on each side; longer names
    // are cut with an ellipsis.
    const QRect nameRect(4, 60, width() - 8, 18);
    painter.drawText(nameRect, Qt::AlignHCenter, QFontMetrics(font).elidedText(m_app.name, Qt::ElideRight, nameRect.width()));
}

} // namespace talvorn
