/*
 * Draws a small desktop with two windows whose places depend only on a phase number. The loop
 * announces each new phase, which the scene passes on through `changed`; paint then asks the loop
 * which phase to show and has layout turn it into rectangles. Showing or hiding the scene starts
 * or stops the loop.
 */
#include "TALVORN/maintenance/onboarding/WindowsScene.h"

#include "TALVORN/kit/KitFont.h"

#include <QPainter>
#include <QPainterPath>

namespace talvorn {

namespace {

// The halves leave 6 units at each side and between them: 6 to 171 and 177 to 342 on a desk 348
// wide. They run from 20 to 248, which is 6 below the 14-unit strip at the top and 6 above the
// desk's lower edge.
const QRectF leftHalf(6, 20, 165, 228);
const QRectF rightHalf(177, 20, 165, 228);
const QRectF notesFloating(36, 52, 190, 140);
const QRectF browserFloating(130, 96, 190, 140);

// One window: its title bar with its title and the three buttons, a coloured heading and four lines of
// text, on white whatever the desktop's appearance.
void paintWindow(QPainter& painter, const QRectF& frame, const QColor& accent, const QString& title) {
    painter.save();
    painter.setPen(Qt::NoPen);
    // Its shadow, a little below.
    painter.setBrush(QColor(0, 0, 0, 30));
    // Moved and grown so that it shows 2 units at each side and 7 below the window.
    painter.drawRoundedRect(frame.translated(0, 4).adjusted(-2, -1, 2, 3), 10, 10);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(frame, 9, 9);
    // Minimise, maximise and close in grey at the right, as Linux window managers draw them.
    const qreal barMiddle = frame.top() + 10;
    qreal x = frame.right() - 14;
    // Runs from right to left, so button 0, the darker one, is the rightmost. Afterwards x lies
    // one step beyond the leftmost button, and the title's width is measured from it: for the left
    // half x ends at 127, the title at 131 and the leftmost button begins at 137.
    for (int button = 0; button < 3; ++button) {
        painter.setBrush(QColor(60, 60, 67, button == 0 ? 110 : 70));
        painter.drawEllipse(QRectF(x, barMiddle - 3, 6, 6));
        x -= 10;
    }
    painter.setPen(QColor(60, 60, 67, 153));
    painter.setFont(KitFont::make(9, QFont::DemiBold));
    painter.drawText(QRectF(frame.left() + 10, frame.top(), x - frame.left() - 6, 20), Qt::AlignVCenter | Qt::AlignLeft, title);
    painter.setPen(Qt::NoPen);
    QColor heading = accent;
    heading.setAlphaF(0.85f);
    painter.setBrush(heading);
    qreal y = frame.top() + 24;
    painter.drawRoundedRect(QRectF(frame.left() + 8, y, 50, 7), 3, 3);
    painter.setBrush(QColor(0, 0, 0, 26));
    const qreal lineWidth = frame.width() - 16;
    for (int line = 0; line < 4; ++line) {
        // Both steps leave a gap of 5: 12 after the heading, which is 7 high, and 9 after a line,
        // which is 4 high.
        y += line == 0 ? 12 : 9;
        // The last line is short, like the end of a paragraph, but never wider than the others in
        // a narrow window.
        const qreal width = line == 3 ? std::min<qreal>(60, lineWidth) : lineWidth;
        painter.drawRoundedRect(QRectF(frame.left() + 8, y, width, 4), 2, 2);
    }
    painter.restore();
}

} // namespace

// Notes goes to the left half in phase 1 and Browser to the right in phase 2; phase 3 keeps both
// there without a zone. Any other number, 0 included, gives the floating places.
WindowsScene::Layout WindowsScene::layout(int phase) {
    switch (phase) {
    case 1:
        return {Zone::left, leftHalf, browserFloating};
    case 2:
        return {Zone::right, leftHalf, rightHalf};
    case 3:
        return {std::nullopt, leftHalf, rightHalf};
    default:
        // Phase 4 floats both again, and the step on to phase 0 is a rest.
        return {std::nullopt, notesFloating, browserFloating};
    }
}

QRectF WindowsScene::zoneFrame(Zone zone) { return zone == Zone::left ? leftHalf : rightHalf; }

WindowsScene::WindowsScene(QObject* parent)
    : TourScene(parent) {
    connect(&m_loop, &TourLoop::phaseChanged, this, &TourScene::changed);
}

void WindowsScene::setShown(bool shown, bool reduceMotion) {
    if (shown)
        m_loop.start(reduceMotion);
    else
        m_loop.stop();
}

void WindowsScene::paint(QPainter& painter, bool reduceMotion) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The desk fills the scene's width, centred in its height.
    const qreal scale = drawn.width() / desk.width();
    // Comes before the scaling, so this offset is in the scene's units and not the desk's.
    painter.translate(0, (drawn.height() - desk.height() * scale) / 2);
    painter.scale(scale, scale);
    const QRectF area(QPointF(0, 0), desk);
    QPainterPath deskShape;
    deskShape.addRoundedRect(area, 14, 14);
    painter.fillPath(deskShape, QColor(0, 0, 0, 46));
    painter.save();
    // The clip rounds the strip's upper corners to match the desk. The restore after it lifts the
    // clip before the zone and the windows are drawn.
    painter.setClipPath(deskShape);
    painter.fillRect(QRectF(0, 0, desk.width(), 14), QColor(0, 0, 0, 51));
    painter.restore();

    const Layout shown = layout(m_loop.shownPhase(reduceMotion));
    if (shown.zone) {
        const QRectF zone = zoneFrame(*shown.zone);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 64));
        painter.drawRoundedRect(zone, 10, 10);
        painter.setPen(QPen(QColor(255, 255, 255, 179), 1.5));
        painter.setBrush(Qt::NoBrush);
        // Inset by half the 1.5 pen, so the outline stays within the zone, with the radius reduced
        // from 10 to 9.25 to match.
        painter.drawRoundedRect(zone.adjusted(0.75, 0.75, -0.75, -0.75), 9.25, 9.25);
    }
    paintWindow(painter, shown.notes, QColor(255, 138, 61), QStringLiteral("Notes"));
    // Drawn last, so Browser lies over Notes where the floating windows overlap, from 130 to 226
    // across and 96 to 192 down.
    paintWindow(painter, shown.browser, QColor(61, 139, 255), QStringLiteral("Browser"));
    painter.restore();
}

} // namespace talvorn
