/*
 * Draws a tinted area over nearly the whole widget and a card in its middle, with a title row and,
 * from two sizes up, a row of capsules and a hint. Two step values drive the capsules: m_step is
 * the target and changes at once, while m_shownStep follows it through the m_slide animation and
 * sets the widths being painted. Geometry is not stored but worked out on each call, from areaRect
 * and cardSize to cardRect and capsuleRectsAt, and paintEvent draws from those same functions. The
 * setters skip unchanged values and otherwise ask for a repaint.
 */
#include "TALVORN/windows/snapping/SnapPreviewSurface.h"

#include "TALVORN/kit/DSGlass.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitShadowPainter.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "platform/appearance/Appearance.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

namespace talvorn {

namespace {

constexpr qreal cardRowSpacing = 8;
constexpr qreal cardHorizontalPadding = 16;
constexpr qreal cardVerticalPadding = 12;
constexpr qreal titleSymbolSpacing = 8;

// Measuring and painting both take the title font from here, so the card fits the text it holds.
// The 15 is also what sideForFont gets in cardSize, capsuleRectsAt and paintEvent; change them
// together, or the symbol no longer follows the title's size.
QFont titleFont() {
    return KitFont::make(15, QFont::DemiBold);
}

QFont hintFont() {
    return KitFont::make(11, QFont::Medium);
}

} // namespace

// A sizes value below 1 counts as 1 and step is clamped to the last index: 3 sizes with step 7
// start at step 2, and 0 sizes give one size at step 0. m_shownStep starts equal to m_step, so the
// first paint shows the capsules settled.
SnapPreviewSurface::SnapPreviewSurface(WindowArrangement arrangement, std::optional<QString> regionName,
                                       int sizes, int step, bool reduceTransparency, QWidget* parent)
    : QWidget(parent)
    , m_arrangement(arrangement)
    , m_regionName(std::move(regionName))
    , m_sizes(std::max(1, sizes))
    , m_step(std::clamp(step, 0, std::max(1, sizes) - 1))
    , m_reduceTransparency(reduceTransparency)
    , m_shownStep(m_step) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The preview stands for a place on the screen, not for anything to read or press.
    setAccessibleName(QString());
    setFocusPolicy(Qt::NoFocus);
    // A spring of response 0.3 without overshoot, near enough with an eased 0.3 seconds.
    m_slide.setDuration(300);
    m_slide.setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(&m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_shownStep = value.toReal();
        update();
    });
}

QString SnapPreviewSurface::title() const {
    return m_regionName ? *m_regionName : arrangementTitle(m_arrangement);
}

QString SnapPreviewSurface::holdStillHint() {
    return QStringLiteral("Hold still for another size");
}

void SnapPreviewSurface::setReduceTransparency(bool reduce) {
    if (reduce == m_reduceTransparency)
        return;
    m_reduceTransparency = reduce;
    update();
}

// Steps out of range are clamped, not wrapped: with 3 sizes, 5 becomes 2 and -1 becomes 0.
void SnapPreviewSurface::setStep(int step) {
    step = std::clamp(step, 0, m_sizes - 1);
    if (step == m_step)
        return;
    m_step = step;
    // A running slide has to stop before m_shownStep is set directly below, or its next tick would
    // overwrite the value.
    m_slide.stop();
    if (KitEnvironment::appearance(this).reduceMotion) {
        m_shownStep = step;
        update();
        return;
    }
    // Starting from the shown position instead of the old step lets a slide cut short at 0.4 carry
    // on from there without a jump. Both ends are qreal because QVariantAnimation interpolates
    // between values of one type.
    m_slide.setStartValue(m_shownStep);
    m_slide.setEndValue(qreal(step));
    m_slide.start();
}

QRectF SnapPreviewSurface::areaRect() const {
    return QRectF(rect()).adjusted(outerPadding, outerPadding, -outerPadding, -outerPadding);
}

// Nothing here depends on the step, so the card keeps its size and place while the capsules slide.
QSizeF SnapPreviewSurface::cardSize() const {
    const QFontMetricsF titleMetrics(titleFont());
    const qreal symbolSide = KitSymbols::sideForFont(15);
    qreal width = symbolSide + titleSymbolSpacing + titleMetrics.horizontalAdvance(title());
    qreal height = std::max(symbolSide, titleMetrics.height());
    if (showsSizes()) {
        // One wide capsule, plus a narrow one and a gap for each further size: 3 sizes need 16 + 2
        // * (6 + 5) = 38 points.
        const qreal capsules = wideCapsule + (m_sizes - 1) * (narrowCapsule + capsuleSpacing);
        const QFontMetricsF hintMetrics(hintFont());
        width = std::max({width, capsules, hintMetrics.horizontalAdvance(holdStillHint())});
        height += cardRowSpacing + capsuleHeight + cardRowSpacing + hintMetrics.height();
    }
    return {std::ceil(width) + 2 * cardHorizontalPadding, std::ceil(height) + 2 * cardVerticalPadding};
}

QRectF SnapPreviewSurface::cardRect() const {
    const QSizeF size = cardSize();
    const QPointF centre = areaRect().center();
    return {centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height()};
}

QList<QRectF> SnapPreviewSurface::capsuleRectsAt(qreal position) const {
    QList<QRectF> rects;
    if (!showsSizes())
        return rects;
    const QRectF card = cardRect();
    const qreal total = wideCapsule + (m_sizes - 1) * (narrowCapsule + capsuleSpacing);
    // Repeats the title row height of cardSize and paintEvent; the three must agree for the
    // capsules to sit one row spacing below the title.
    const qreal top = card.top() + cardVerticalPadding +
                      std::max(KitSymbols::sideForFont(15), QFontMetricsF(titleFont()).height()) +
                      cardRowSpacing;
    qreal x = card.center().x() - total / 2;
    for (int index = 0; index < m_sizes; ++index) {
        // Each capsule widens as the shown step comes near its index, so the wide one slides.
        const qreal nearness = std::clamp(1.0 - std::abs(position - index), 0.0, 1.0);
        // For a position between 0 and the last index the widths add up to the same sum, so the
        // row stays centred during a slide: at 0.5 the first two capsules are 11 wide each,
        // together 22, just as 16 and 6 are.
        const qreal width = narrowCapsule + (wideCapsule - narrowCapsule) * nearness;
        rects.append(QRectF(x, top, width, capsuleHeight));
        x += width + capsuleSpacing;
    }
    return rects;
}

QList<QRectF> SnapPreviewSurface::capsuleRects() const {
    return capsuleRectsAt(m_step);
}

void SnapPreviewSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    const QColor tint = KitSystemColors::accent().resolve(appearance);
    const QRectF area = areaRect();

    if (!m_reduceTransparency) {
        // The two factors below leave 0.3 of the glass fill's own alpha, and the tint is then laid
        // over it.
        QColor material = DSGlass::styleFor(appearance).fill;
        // The ultra-thin material, at 0.6: the lightest of the surface fills.
        material.setAlphaF(material.alphaF() * 0.5 * 0.6);
        painter.fillPath(KitShapes::continuousRoundedRect(area, areaRadius), material);
    }
    QColor fill = tint;
    fill.setAlphaF(areaTintOpacity());
    painter.fillPath(KitShapes::continuousRoundedRect(area, areaRadius), fill);
    QColor border = tint;
    border.setAlphaF(0.9);
    painter.setPen(QPen(border, 2.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(KitShapes::strokeWithin(area, areaRadius, 2.5));
    // Moving in by 5 and cutting the radius by 5, from 16 to 11, keeps the corners of the inner
    // line concentric with those of the area.
    const QRectF inner = area.adjusted(5, 5, -5, -5);
    painter.setPen(QPen(QColor(255, 255, 255, qRound(255 * 0.18)), 1));
    painter.drawPath(KitShapes::strokeWithin(inner, areaRadius - 5, 1));

    const QRectF card = cardRect();
    // The shadow, shifted 3 points down, comes first so that the card is painted over it.
    KitShadowPainter::paint(painter, card.translated(0, 3).toAlignedRect(), cardRadius, 10,
                            QColor(0, 0, 0, 38));
    const QColor cardFill = m_reduceTransparency ? KitSystemColors::windowBackground().resolve(appearance)
                                                 : DSGlass::styleFor(appearance).fill;
    painter.setPen(Qt::NoPen);
    painter.fillPath(KitShapes::continuousRoundedRect(card, cardRadius), cardFill);

    const QFont font = titleFont();
    const QFontMetricsF metrics(font);
    const qreal symbolSide = KitSymbols::sideForFont(15);
    const qreal rowHeight = std::max(symbolSide, metrics.height());
    const qreal rowWidth = symbolSide + titleSymbolSpacing + metrics.horizontalAdvance(title());
    const qreal rowLeft = card.center().x() - rowWidth / 2;
    const qreal rowTop = card.top() + cardVerticalPadding;
    KitSymbols::paint(painter, QRectF(rowLeft, rowTop, symbolSide, rowHeight),
                      arrangementSymbol(m_arrangement), symbolSide, tint);
    painter.setFont(font);
    painter.setPen(KitSystemColors::label().resolve(appearance));
    painter.drawText(QRectF(rowLeft + symbolSide + titleSymbolSpacing, rowTop, rowWidth, rowHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, title());
    if (!showsSizes())
        return;

    // Widths follow the sliding position but colour follows the target step, so on a change the
    // tint moves to the new capsule at once and the width catches up.
    const QList<QRectF> capsules = capsuleRectsAt(m_shownStep);
    QColor narrow = KitSystemColors::secondaryLabel().resolve(appearance);
    narrow.setAlphaF(narrow.alphaF() * 0.4);
    for (int index = 0; index < capsules.size(); ++index) {
        const bool current = index == m_step;
        painter.fillPath(KitShapes::capsule(capsules[index]), current ? tint : narrow);
    }
    painter.setFont(hintFont());
    painter.setPen(KitSystemColors::secondaryLabel().resolve(appearance));
    // Taking the first capsule is valid because showsSizes() held above, which means at least two
    // of them.
    const qreal hintTop = capsules.first().bottom() + cardRowSpacing;
    painter.drawText(QRectF(card.left(), hintTop, card.width(), QFontMetricsF(hintFont()).height()),
                     Qt::AlignHCenter | Qt::AlignVCenter, holdStillHint());
}

} // namespace talvorn
