/*
 * Draws the desktop as a small plan: one rounded tile per display, placed and sized in proportion
 * to the real arrangement. Each new list triggers a repaint, and painting works everything out
 * afresh from that list and the widget's present size, so no geometry is stored that could go
 * stale. Displays without a desktop frame get no tile.
 */
#include "TALVORN/devices/devicepages/DisplayArrangementMap.h"

#include "TALVORN/devices/devicepages/DevicePageColors.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "platform/appearance/Appearance.h"

#include <QPainter>
#include <QPainterPath>

namespace talvorn {

using DevicePageColors::accentMark;
using DevicePageColors::neutralFill;

DisplayArrangementMap::DisplayArrangementMap(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("displayArrangementMap"));
}

void DisplayArrangementMap::setDisplays(QList<DisplayInventoryRecord> displays) {
    // An equal list ends here, so a caller may pass the same displays again without causing a
    // repaint.
    if (displays == m_displays)
        return;
    m_displays = std::move(displays);
    update();
}

void DisplayArrangementMap::paintEvent(QPaintEvent*) {
    QRectF bounds;
    // The union starts from a null rectangle, which adds nothing to it, so the desktop's origin is
    // not drawn in by mistake and screens at negative coordinates work.
    for (const DisplayInventoryRecord& record : std::as_const(m_displays)) {
        if (record.desktopFrame)
            bounds = bounds.united(*record.desktopFrame);
    }
    // Covers an empty list and one without frames, and keeps the divisions below from dividing by
    // zero.
    if (bounds.isEmpty())
        return;
    const QRectF area = QRectF(rect()).adjusted(8, 8, -8, -8);
    // The smaller ratio fits both directions without distortion. Two 1920 × 1080 screens side by
    // side give bounds of 3840 × 1080; in a 400 × 200 widget the area is 384 × 184, the scale
    // min(0.1, 0.17) = 0.1 and the origin (8, 46), so the second tile's frame starts at x = 200.
    const double scale = std::min(area.width() / bounds.width(), area.height() / bounds.height());
    const QPointF origin(area.center().x() - bounds.width() * scale / 2,
                         area.center().y() - bounds.height() * scale / 2);
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    int number = 0;
    for (const DisplayInventoryRecord& record : std::as_const(m_displays)) {
        // Counted before the skip, so a number is the display's place in the list: if the second
        // of three has no frame, the tiles read 1 and 3.
        ++number;
        if (!record.desktopFrame)
            continue;
        const QRectF frame((record.desktopFrame->x() - bounds.x()) * scale + origin.x(),
                           (record.desktopFrame->y() - bounds.y()) * scale + origin.y(),
                           record.desktopFrame->width() * scale, record.desktopFrame->height() * scale);
        // The inset leaves 4 points between neighbours, enough for two 2.5-point outlines, which
        // reach 1.25 points outward each.
        const QRectF tile = frame.adjusted(2, 2, -2, -2);
        QPainterPath path;
        path.addRoundedRect(tile, 8, 8);
        painter.fillPath(path, neutralFill.resolve(appearance));
        painter.setPen(QPen(record.main ? accentMark.resolve(appearance)
                                        : KitSystemColors::separator().resolve(appearance),
                            record.main ? 2.5 : 1));
        painter.drawPath(path);
        painter.setPen(KitSystemColors::label().resolve(appearance));
        painter.setFont(KitFont::make(13, QFont::DemiBold));
        painter.drawText(tile, Qt::AlignCenter | Qt::TextWordWrap,
                         QStringLiteral("%1\n%2").arg(number).arg(record.name));
    }
}

} // namespace talvorn
