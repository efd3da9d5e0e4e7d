/*
 * Paints one still of the notch island for the phase its loop is in. The loop's phaseChanged is
 * passed on as the scene's changed signal, and paint() then asks the loop for the phase to show
 * and look() for what it contains. Nothing moves between phases: island and pointer take their new
 * places at once. setShown() starts and stops the loop, while paint() changes no state of the
 * scene.
 */
#include "TALVORN/maintenance/onboarding/NotchScene.h"

#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/TalvornGlyph.h"

#include <QPainter>
#include <QPainterPath>

namespace talvorn {

namespace {

constexpr qreal menuBarHeight = 26;
const QSizeF openIsland(320, 170);
// As tall as the panel, so the closed island fills the panel's height and does not hang below it.
const QSizeF closedIsland(118, 26);

} // namespace

// The pointer is given from the top centre, x to the right and y down. Any phase outside 1 to 4
// gets the resting look, with the island closed and the pointer far below.
NotchScene::Look NotchScene::look(int phase) {
    switch (phase) {
    case 1:
        // The offset lies within the closed island, which reaches 59 to each side and 26 down: the
        // pointer has arrived, but the island opens only in the next phase.
        return {false, {22, 16}, true};
    case 2:
    case 3:
        // Two phases share this look, so the island stays open for 2.4 seconds. The pointer's
        // place is within the open island, 160 to each side and 170 down.
        return {true, {22, 150}, true};
    case 4:
        // The pointer is hidden at the same offset as in the resting look, so it reappears there
        // without a jump.
        return {false, {110, 250}, false};
    default:
        return {false, {110, 250}, true};
    }
}

NotchScene::NotchScene(QObject* parent)
    : TourScene(parent) {
    connect(&m_loop, &TourLoop::phaseChanged, this, &TourScene::changed);
}

void NotchScene::setShown(bool shown, bool reduceMotion) {
    if (shown)
        m_loop.start(reduceMotion);
    else
        m_loop.stop();
}

void NotchScene::paint(QPainter& painter, bool reduceMotion) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const Look shown = look(m_loop.shownPhase(reduceMotion));
    const qreal middle = drawn.width() / 2;

    // The screen's panel along the top: a menu's placeholders on the left, the tray on the right.
    painter.fillRect(QRectF(0, 0, drawn.width(), menuBarHeight), QColor(0, 0, 0, 56));
    // Holds for all the shapes below, which are filled without an outline.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 140));
    // The bars start at 14, 42 and 70, each 20 wide with a gap of 8, and lie centred in the
    // panel's height from 11 to 15.
    for (int item = 0; item < 3; ++item)
        painter.drawRoundedRect(QRectF(14 + item * 28, menuBarHeight / 2 - 2, 20, 4), 2, 2);
    // The tray is measured from the right edge, so it keeps its margin of 14 at any drawn width.
    TalvornGlyph::paintMark(painter, QRectF(drawn.width() - 14 - 48, 7.5, 7, 11), Qt::white);
    KitSymbols::paint(painter, QRectF(drawn.width() - 14 - 34, 4, 16, 18), u"wifi", 11, Qt::white);
    KitSymbols::paint(painter, QRectF(drawn.width() - 14 - 16, 4, 16, 18), u"battery.75percent", 12, Qt::white);

    // The island hangs from the top edge: square top corners, round bottom ones.
    const QSizeF size = shown.open ? openIsland : closedIsland;
    const qreal radius = shown.open ? 26 : 10;
    const QRectF island(middle - size.width() / 2, 0, size.width(), size.height());
    QPainterPath shape;
    shape.moveTo(island.topLeft());
    shape.lineTo(island.topRight());
    shape.lineTo(island.right(), island.bottom() - radius);
    // The square corner serves as the control point, which rounds the turn: on the open island the
    // curve leaves the side at y 144 and meets the bottom edge 26 further in.
    shape.quadTo(island.bottomRight(), QPointF(island.right() - radius, island.bottom()));
    shape.lineTo(island.left() + radius, island.bottom());
    shape.quadTo(island.bottomLeft(), QPointF(island.left(), island.bottom() - radius));
    shape.closeSubpath();
    painter.fillPath(shape, Qt::black);
    if (shown.open) {
        // What plays now: the artwork, its title and progress, and a pause button.
        const QRectF art(island.left() + 18, island.top() + 30, 58, 58);
        QLinearGradient cover(art.topLeft(), art.bottomRight());
        cover.setColorAt(0, QColor(255, 138, 61));
        cover.setColorAt(1, QColor(226, 70, 143));
        painter.setBrush(cover);
        painter.drawRoundedRect(art, 10, 10);
        KitSymbols::paint(painter, art, u"music.note", 24, Qt::white);
        painter.setBrush(QColor(255, 255, 255, 230));
        painter.drawRoundedRect(QRectF(art.right() + 12, art.top() + 10, 96, 8), 4, 4);
        painter.setBrush(QColor(255, 255, 255, 150));
        painter.drawRoundedRect(QRectF(art.right() + 12, art.top() + 25, 70, 6), 3, 3);
        painter.setBrush(QColor(255, 255, 255, 51));
        painter.drawRoundedRect(QRectF(art.right() + 12, art.top() + 42, 130, 4), 2, 2);
        painter.setBrush(Qt::white);
        // Drawn over the fainter track of 130, this bar of 70 shows the track a little over half
        // played.
        painter.drawRoundedRect(QRectF(art.right() + 12, art.top() + 42, 70, 4), 2, 2);
        KitSymbols::paint(painter, QRectF(island.right() - 18 - 24, art.top() + 17, 24, 24), u"pause.fill", 20, Qt::white);
        // The quick controls under it.
        const qreal rowWidth = 4 * 44 + 3 * 10;
        // Four toggles of 44 with three gaps of 10 make 206, so the row starts 103 left of the
        // middle.
        qreal x = middle - rowWidth / 2;
        for (const char16_t* symbol : {u"moon.fill", u"mic.slash.fill", u"camera.viewfinder", u"tray.full.fill"}) {
            const QRectF toggle(x, art.bottom() + 12, 44, 30);
            painter.setBrush(QColor(255, 255, 255, 33));
            painter.drawRoundedRect(toggle, 9, 9);
            KitSymbols::paint(painter, toggle, symbol, 14, Qt::white);
            // One toggle and one gap, 44 + 10; this must change together with the row width above.
            x += 54;
        }
    }
    // Painted last so that the pointer lies over the open island.
    if (shown.pointerShown) {
        const QRectF pointer(middle + shown.pointer.x(), shown.pointer.y(), 20, 22);
        KitSymbols::paint(painter, pointer.translated(0.5, 0.5), u"cursorarrow", 20, QColor(0, 0, 0, 102));
        KitSymbols::paint(painter, pointer, u"cursorarrow", 20, Qt::white);
    }
    painter.restore();
}

} // namespace talvorn
