/*
 * Paints a rounded, bordered surface and masks the child widget to the same corner radius. The
 * constructor settles the opacity and cuts four corner regions out of one small rounded square.
 * After that paintEvent draws the surface, while resizeEvent has updateContentMask fit the
 * ready-made regions to the content's new size.
 */
#include "TALVORN/shell/entry/scenes/RoundedPanelBody.h"

#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QVBoxLayout>
#include <cmath>

namespace talvorn {

namespace {

// The popover material has no blur here; a mostly opaque window colour keeps text on it readable
// over any desktop.
constexpr int translucentAlpha = 217;
// The system separator colour: the text colour at one tenth, in light and dark palettes alike.
constexpr int separatorAlpha = 26;
constexpr qreal borderWidth = 0.5;

} // namespace

RoundedPanelBody::RoundedPanelBody(QWidget* content, qreal cornerRadius, Appearance appearance,
                                   QWidget* parent)
    : QWidget(parent)
    , m_content(content)
    , m_cornerRadius(std::max<qreal>(cornerRadius, 0))
    , m_opaque(appearance.reduceTransparency || !appearance.compositorRunning) {
    // Qt then fills no background, so paintEvent must draw the whole surface; the corners outside
    // its path stay unpainted.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_content)
        layout->addWidget(m_content);

    // An odd side leaves a middle row and column that belong to no corner. Radius 12 gives side
    // 25, half 12 and far 13, so the cuts cover pixels 0 to 11 and 13 to 24, and pixel 12 stays
    // whole.
    m_cornerSide = static_cast<int>(std::ceil(m_cornerRadius)) * 2 + 1;
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, m_cornerSide, m_cornerSide), m_cornerRadius, m_cornerRadius);
    const QRegion square(0, 0, m_cornerSide, m_cornerSide);
    const QRegion cut = square.subtracted(QRegion(rounded.toFillPolygon().toPolygon()));
    const int half = m_cornerSide / 2;
    const int far = m_cornerSide - half;
    m_cornerCuts = {
        cut.intersected(QRect(0, 0, half, half)),
        cut.intersected(QRect(far, 0, half, half)),
        cut.intersected(QRect(0, far, half, half)),
        cut.intersected(QRect(far, far, half, half)),
    };
}

void RoundedPanelBody::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the path, so an inset of half its width, 0.25, keeps the whole 0.5
    // border inside the widget.
    const qreal inset = borderWidth / 2;
    const QRectF shape = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    path.addRoundedRect(shape, m_cornerRadius, m_cornerRadius);

    QColor surface = palette().color(QPalette::Window);
    surface.setAlpha(m_opaque ? 255 : translucentAlpha);
    painter.fillPath(path, surface);

    QColor separator = palette().color(QPalette::WindowText);
    separator.setAlpha(separatorAlpha);
    painter.setPen(QPen(separator, borderWidth));
    painter.drawPath(path);
}

void RoundedPanelBody::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateContentMask();
}

void RoundedPanelBody::updateContentMask() {
    // With a radius of zero the content keeps its full rectangle and no mask is set.
    if (!m_content || m_cornerRadius <= 0)
        return;
    const int width = m_content->width();
    const int height = m_content->height();
    if (width < m_cornerSide || height < m_cornerSide) {
        // Smaller than two corners: the cuts would overlap, so shape it directly.
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(0, 0, width, height), m_cornerRadius, m_cornerRadius);
        m_content->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
        return;
    }
    // The cuts were made in the small square, so those on the far sides shift by the size
    // difference: at width 300 and side 25 by 275, which takes pixels 13 to 24 to 288 to 299.
    const int right = width - m_cornerSide;
    const int bottom = height - m_cornerSide;
    QRegion mask(0, 0, width, height);
    mask -= m_cornerCuts[0];
    mask -= m_cornerCuts[1].translated(right, 0);
    mask -= m_cornerCuts[2].translated(0, bottom);
    mask -= m_cornerCuts[3].translated(right, bottom);
    m_content->setMask(mask);
}

} // namespace talvorn
