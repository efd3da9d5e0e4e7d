/*
 * Paints a number and its unit directly and leaves the caption to a child label placed by hand,
 * since there is no layout. figureLineHeight is the shared measure: the size hints, heightForWidth
 * and resizeEvent build on it, so the space asked for matches where the caption lands. paintEvent
 * derives its baseline from the same ascents.
 */
#include "TALVORN/kit/DSStat.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace talvorn {

namespace {

constexpr int stackSpacing = 4;
constexpr qreal unitSpacing = 2;

} // namespace

DSStat::DSStat(const QString& value, const std::optional<QString>& unit,
               const std::optional<QString>& caption, bool small, QWidget* parent)
    : QWidget(parent)
    , m_value(value)
    , m_unit(unit)
    , m_small(small) {
    // Joins the texts into one accessible name: "42", "ms" and "Latency" become "42 ms, Latency".
    QString spoken = value;
    if (unit)
        spoken += QLatin1Char(' ') + *unit;
    if (caption) {
        m_caption = new KitText(*caption, V3Palette::detail(), KitSystemColors::secondaryLabel(), this);
        m_caption->setMaxLines(2);
        // Mouse events over the caption go to this widget, as they do over the painted figure.
        m_caption->setAttribute(Qt::WA_TransparentForMouseEvents);
        spoken += QStringLiteral(", ") + *caption;
    }
    setAccessibleName(spoken);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

const QFont& DSStat::valueFont() const {
    return m_small ? V3Palette::smallFigure() : V3Palette::figure();
}

int DSStat::figureLineHeight() const {
    const QFontMetricsF value(valueFont());
    qreal ascent = value.ascent();
    qreal descent = value.descent();
    // On a shared baseline the ascents and descents are compared separately. With 20 + 5 for the
    // value and 8 + 6 for the unit, the line needs 20 + 6 = 26, more than either font alone.
    if (m_unit) {
        const QFontMetricsF unit(V3Palette::unit());
        ascent = std::max(ascent, unit.ascent());
        descent = std::max(descent, unit.descent());
    }
    return static_cast<int>(std::ceil(ascent + descent));
}

qreal DSStat::figureLineWidth() const {
    // Code that lets the value, the unit or the small flag change must reset this cache, or the
    // size hints keep the old width.
    if (m_figureLineWidth)
        return *m_figureLineWidth;
    qreal width = QFontMetricsF(valueFont()).horizontalAdvance(m_value);
    if (m_unit)
        width += unitSpacing + QFontMetricsF(V3Palette::unit()).horizontalAdvance(*m_unit);
    m_figureLineWidth = width;
    return width;
}

QSize DSStat::sizeHint() const {
    int width = static_cast<int>(std::ceil(figureLineWidth()));
    if (m_caption)
        width = std::max(width, m_caption->sizeHint().width());
    return {width, heightForWidth(width)};
}

QSize DSStat::minimumSizeHint() const {
    const int width = static_cast<int>(std::ceil(figureLineWidth()));
    return {m_caption ? std::min(width, m_caption->minimumSizeHint().width()) : width, figureLineHeight()};
}

int DSStat::heightForWidth(int width) const {
    // A figure line of 26 with a caption 30 high at this width gives 26 + 4 + 30 = 60.
    int height = figureLineHeight();
    if (m_caption)
        height += stackSpacing + m_caption->heightForWidth(width);
    return height;
}

void DSStat::resizeEvent(QResizeEvent*) {
    // Must use the same offset and caption height as heightForWidth; otherwise the caption is cut
    // off or leaves a gap below.
    if (m_caption) {
        const int top = figureLineHeight() + stackSpacing;
        m_caption->setGeometry(0, top, width(), m_caption->heightForWidth(width()));
    }
}

void DSStat::paintEvent(QPaintEvent*) {
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    QPainter painter(this);
    const QFontMetricsF valueMetrics(valueFont());
    qreal ascent = valueMetrics.ascent();
    if (m_unit)
        ascent = std::max(ascent, QFontMetricsF(V3Palette::unit()).ascent());
    painter.setFont(valueFont());
    painter.setPen(KitSystemColors::label().resolve(appearance));
    // drawText takes the baseline, not the top, so the larger ascent puts the taller font's top at
    // 0.
    painter.drawText(QPointF(0, ascent), m_value);
    if (m_unit) {
        painter.setFont(V3Palette::unit());
        painter.setPen(KitSystemColors::secondaryLabel().resolve(appearance));
        // Same offset as in figureLineWidth: a value 40 wide puts the unit at 42.
        painter.drawText(QPointF(valueMetrics.horizontalAdvance(m_value) + unitSpacing, ascent), *m_unit);
    }
}

} // namespace talvorn
