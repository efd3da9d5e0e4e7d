/*
 * Builds a scroll area around a horizontal layout and returns both, so the caller can place the
 * one and fill the other with chips.
 */
#include "TALVORN/island/views/IslandChipRow.h"

#include <QScrollBar>
#include <QWheelEvent>

namespace talvorn {

namespace {

// The row has no other direction to go, so the wheel's vertical turn moves it sideways.
class SidewaysScroll final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    void wheelEvent(QWheelEvent* event) override {
        const QPoint delta = event->angleDelta();
        // A wheel turned down reports a negative angle, so subtracting moves right: -120 adds 120
        // to the value, which the bar keeps within its range.
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - (delta.x() != 0 ? delta.x() : delta.y()));
        event->accept();
    }
};

} // namespace

// The scroll area has no parent yet, so the caller must give it one.
IslandChipRow makeIslandChipRow(int trailingMargin) {
    auto* scroll = new SidewaysScroll;
    scroll->setFixedHeight(104);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* rowWidget = new QWidget;
    auto* row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 2, trailingMargin, 2);
    row->setSpacing(8);
    scroll->setWidget(rowWidget);
    return {scroll, row};
}

} // namespace talvorn
