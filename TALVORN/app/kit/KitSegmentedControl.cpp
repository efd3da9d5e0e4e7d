/*
 * Draws a row of titled segments in a rounded well and lets one be chosen with the mouse or the
 * arrow keys. Both inputs end in setCurrentIndex, which checks the range, repaints and emits the
 * signal. Size, painting and hit testing all take their positions from segmentRect, so they agree
 * as long as the font is the same.
 */
#include "TALVORN/app/kit/KitSegmentedControl.h"

#include "TALVORN/app/kit/KitEnvironment.h"
#include "TALVORN/app/kit/KitShapes.h"
#include "TALVORN/app/kit/KitSystemColors.h"
#include "TALVORN/app/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace talvorn {

namespace {

constexpr qreal segmentHeight = 24;
constexpr qreal segmentPadding = 12;
constexpr qreal wellInset = 2;
constexpr qreal wellRadius = 7;

} // namespace

KitSegmentedControl::KitSegmentedControl(const QStringList& titles, QWidget* parent)
    : QWidget(parent)
    , m_titles(titles) {
    setFont(V3Palette::body());
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // value(0) gives an empty string for an empty list, where indexing would be out of range.
    setAccessibleName(titles.value(0));
}

void KitSegmentedControl::setCurrentIndex(int index) {
    // The arrow keys rely on this check: with three titles, Right on the last asks for index 3 and
    // is ignored, so the selection neither wraps nor emits.
    if (index < 0 || index >= m_titles.size() || index == m_current)
        return;
    m_current = index;
    setAccessibleName(m_titles[index]);
    update();
    emit currentIndexChanged(index);
}

QRectF KitSegmentedControl::segmentRect(int index) const {
    const QFontMetricsF metrics(font());
    qreal x = wellInset;
    for (int i = 0; i < m_titles.size(); ++i) {
        // Titles 30.2 and 41 wide give widths 31 + 24 = 55 and 41 + 24 = 65, so the segments start
        // at 2 and 57 and end at 122; sizeHint adds the inset for a width of 124.
        const qreal width = std::ceil(metrics.horizontalAdvance(m_titles[i])) + 2 * segmentPadding;
        if (i == index)
            return {x, wellInset, width, segmentHeight};
        x += width;
    }
    return {};
}

QSize KitSegmentedControl::sizeHint() const {
    const QRectF last = segmentRect(static_cast<int>(m_titles.size()) - 1);
    return {static_cast<int>(std::ceil(last.right() + wellInset)),
            static_cast<int>(segmentHeight + 2 * wellInset)};
}

void KitSegmentedControl::paintEvent(QPaintEvent*) {
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF well(QPointF(0, 0), QSizeF(sizeHint()));
    painter.fillPath(KitShapes::continuousRoundedRect(well, wellRadius),
                     V3Palette::track().resolve(appearance));
    if (m_current >= 0 && m_current < m_titles.size()) {
        const QRectF selected = segmentRect(m_current);
        // The radius shrinks by the inset, 7 - 2 = 5, so the inner corners run parallel to the
        // well's.
        const QPainterPath shape = KitShapes::continuousRoundedRect(selected, wellRadius - wellInset);
        painter.fillPath(shape, V3Palette::surface().resolve(appearance));
        QPen edge(V3Palette::separator().resolve(appearance));
        edge.setWidthF(0.5);
        painter.strokePath(shape, edge);
    }
    painter.setFont(font());
    for (int i = 0; i < m_titles.size(); ++i) {
        painter.setPen(KitSystemColors::label().resolve(appearance));
        painter.drawText(segmentRect(i), Qt::AlignCenter, m_titles[i]);
    }
    if (hasFocus()) {
        QColor ring = V3Palette::accent().resolve(appearance);
        ring.setAlphaF(0.5f);
        painter.setPen(QPen(ring, 2));
        painter.setBrush(Qt::NoBrush);
        // A pen 2 wide straddles its path, so moving the path in by 1 keeps the ring inside the
        // well.
        painter.drawPath(KitShapes::continuousRoundedRect(well.adjusted(1, 1, -1, -1), wellRadius));
    }
}

void KitSegmentedControl::mousePressEvent(QMouseEvent* event) {
    for (int i = 0; i < m_titles.size(); ++i) {
        // The edge two neighbours share counts as inside both; the left one is tested first and
        // wins.
        if (segmentRect(i).contains(event->position())) {
            setCurrentIndex(i);
            return;
        }
    }
}

void KitSegmentedControl::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Left)
        setCurrentIndex(m_current - 1);
    else if (event->key() == Qt::Key_Right)
        setCurrentIndex(m_current + 1);
    else
        QWidget::keyPressEvent(event);
}

} // namespace talvorn
