#include "TALVORN/kit/V2Ring.h"

#include "TALVORN/kit/FittingText.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

namespace talvorn {

V2Ring::V2Ring(std::optional<double> progress, const QString& value, const std::optional<QString>& caption,
               const AdaptiveColor& tint, QWidget* parent)
    : QWidget(parent)
    , m_progress(progress)
    , m_shownFraction(arcFraction(progress))
    , m_tint(tint) {
    m_value = new FittingText(value, KitFont::make(28, QFont::Bold, KitFont::Design::rounded),
                              KitSystemColors::label(), 1, 0.5, this);
    m_value->setAlignment(Qt::AlignCenter);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(textPadding, textPadding, textPadding, textPadding);
    stack->setSpacing(0);
    stack->addStretch(1);
    stack->addWidget(m_value);
    QString spoken = value;
    if (caption) {
        m_caption = new KitText(*caption, V3Palette::caption(), KitSystemColors::secondaryLabel(), this);
        m_caption->setMaxLines(1);
        m_caption->setAlignment(Qt::AlignHCenter);
        stack->addWidget(m_caption, 0, Qt::AlignHCenter);
        spoken += QStringLiteral(", ") + *caption;
    }
    stack->addStretch(1);
    setAccessibleName(spoken);
    setFixedSize(side, side);
}

void V2Ring::setReading(std::optional<double> progress, const QString& value) {
    m_progress = progress;
    if (value != m_value->text()) {
        m_value->setText(value);
        setAccessibleName(m_caption ? value + QStringLiteral(", ") + m_caption->text() : value);
    }
    // A live page sets a reading every second, mostly one that moves the arc's end by less than a pixel
    // or not at all: the drawn arc stays as it is, so nothing is painted, and whatever paints the ring
    // for another reason draws the same arc as before rather than one a fraction of a pixel off.
    const std::optional<double> fraction = arcFraction(progress);
    if (fraction.has_value() == m_shownFraction.has_value() &&
        (!fraction || std::abs(*fraction - *m_shownFraction) * arcLength * devicePixelRatioF() < 0.5))
        return;
    m_shownFraction = fraction;
    update();
}

std::optional<double> V2Ring::arcFraction(std::optional<double> progress) {
    if (!progress)
        return std::nullopt;
    if (std::isnan(*progress))
        return 1.0;
    return std::max(0.02, std::min(1.0, *progress));
}

void V2Ring::paintEvent(QPaintEvent*) {
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Qt clips painting to the widget, so the stroke lies within the 112-point square instead of
    // straddling its edge.
    const QRectF circle =
        QRectF(0, 0, side, side).adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    QPen track(V3Palette::track().resolve(appearance));
    track.setWidthF(lineWidth);
    painter.setPen(track);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);

    const std::optional<double> fraction = m_shownFraction;
    if (!fraction)
        return;
    QPainterPath arc;
    arc.arcMoveTo(circle, 90);
    arc.arcTo(circle, 90, -*fraction * 360);
    QPen pen(m_tint.resolve(appearance));
    pen.setWidthF(lineWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter.strokePath(arc, pen);
}

} // namespace talvorn
