/*
 * Shows an idea as one large button: an icon and an action pill in the top row, then a title and a
 * text. Entering or leaving with the pointer starts an animation of a single progress value
 * between 0 and 1, kept by the card. The card's border opacity and the pill's colours are both
 * computed from that value when they paint, so a change to it has to be followed by a repaint of
 * both. The pill is only a picture of a button; the card itself takes the click.
 */
#include "TALVORN/kit/V3Idea.h"

#include "TALVORN/kit/KitFocusRing.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace talvorn {

namespace {

// Blends each channel, alpha included, in a straight line: amount 0 gives `from`, 1 gives `to`,
// and 0.2 to 1.0 at 0.25 gives 0.4.
QColor mix(const QColor& from, const QColor& to, qreal amount) {
    const auto blend = [amount](float a, float b) {
        return a + (b - a) * static_cast<float>(amount);
    };
    QColor color;
    color.setRgbF(blend(from.redF(), to.redF()), blend(from.greenF(), to.greenF()),
                  blend(from.blueF(), to.blueF()), blend(from.alphaF(), to.alphaF()));
    return color;
}

// The action pill: a plus and the button title on a capsule; plain or filled by the card's hover progress.
class ActionPill final : public QWidget {
public:
    ActionPill(const QString& title, const AdaptiveColor& tint, const V3Idea& card, QWidget* parent)
        : QWidget(parent)
        , m_title(title)
        , m_tint(tint)
        , m_card(card) {
        // Lets the pointer through to the card, so pressing the pill presses the card.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // Measuring and painting both take this font, so the text fits the width that the size hint
    // worked out.
    static const QFont& pillFont() {
        return KitFont::cached(11.5, QFont::DemiBold);
    }

    QSize sizeHint() const override {
        const QFontMetricsF metrics(pillFont());
        const qreal side = KitSymbols::sideForFont(pillFont().pixelSize());
        // Left inset, plus symbol, gap, title, right inset. With a symbol side of 12 and a title
        // 50 wide this is 9 + 12 + 4 + 50 + 9 = 84. Painting repeats these offsets, so change them
        // together.
        const qreal width = 9 + side + 4 + metrics.horizontalAdvance(m_title) + 9;
        const qreal height = 4 + std::max(metrics.height(), side) + 4;
        return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const platform::AppearanceState appearance = KitEnvironment::appearance(this);
        const qreal progress = m_card.hoverProgress();
        const QColor tint = m_tint.resolve(appearance);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // At progress 0 this is the faint tint under tinted content; at 1 it is the full tint
        // under white content.
        painter.fillPath(KitShapes::capsule(QRectF(rect())),
                         mix(m_tint.withOpacity(0.12).resolve(appearance), tint, progress));
        const QColor content = mix(tint, V3Palette::white().resolve(appearance), progress);
        const QFontMetricsF metrics(pillFont());
        const qreal side = KitSymbols::sideForFont(pillFont().pixelSize());
        KitSymbols::paint(painter, QRectF(9, 0, side, height()), QStringLiteral("plus"), side, content);
        painter.setFont(pillFont());
        painter.setPen(content);
        // Drawing at a point places the text's baseline, so the ascent is added to the top of the
        // centred line.
        painter.drawText(QPointF(9 + side + 4, (height() - metrics.height()) / 2 + metrics.ascent()),
                         m_title);
    }

private:
    QString m_title;
    AdaptiveColor m_tint;
    // Read at each paint instead of being copied; the card is also the pill's parent, which ties
    // their lifetimes together.
    const V3Idea& m_card;
};

} // namespace

V3Idea::V3Idea(const QString& symbol, const QString& title, const QString& text, const AdaptiveColor& tint,
               const QString& button, QWidget* parent)
    : QAbstractButton(parent)
    , m_button(button)
    , m_tint(tint) {
    auto* icon = new SymbolTile(symbol, 15, tint, QSizeF(34, 34), this);
    icon->setBackground(SymbolTile::Shape::circle, tint.withOpacity(0.14));
    m_pill = new ActionPill(button, tint, *this, this);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(8);
    top->addWidget(icon, 0, Qt::AlignTop);
    // Keeps at least 4 between icon and pill and takes up the spare width, which pushes the pill
    // to the far edge.
    top->addSpacerItem(new QSpacerItem(4, 0, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
    top->addWidget(m_pill, 0, Qt::AlignTop);

    m_title = new KitText(title, KitFont::make(14, QFont::DemiBold), KitSystemColors::label(), this);
    m_title->setMaxLines(1);
    m_text = new KitText(text, V3Palette::caption(), KitSystemColors::secondaryLabel(), this);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(8);
    stack->addLayout(top);
    stack->addWidget(m_title);
    stack->addWidget(m_text);
    // Spare height goes below the text, so the content stays at the top when the card is
    // stretched.
    stack->addStretch(1);

    // The button's own text isn't drawn by the paint handler; the visible title is the label
    // above.
    setText(title);
    setAccessibleName(title + QStringLiteral(", ") + text);
    setAccessibleDescription(button);
    // Keyboard focus comes by Tab only; a click doesn't move it here.
    setFocusPolicy(Qt::TabFocus);
    KitFocusRing::setCornerRadius(*this, cornerRadius);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toReal();
        update();
        m_pill->update();
    });
}

// Sends the progress towards 1 or 0. A repeated call with the same state returns early, so it
// doesn't restart a running animation.
void V3Idea::setHovering(bool hovering) {
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    const qreal target = hovering ? 1.0 : 0.0;
    m_animation.stop();
    // With reduced motion, or while the card isn't visible, the end state is set at once. The
    // animation's handler doesn't run on this path, so both repaints are requested here.
    if (KitEnvironment::appearance(this).reduceMotion || !isVisible()) {
        m_progress = target;
        update();
        m_pill->update();
        return;
    }
    m_animation.setDuration(hoverDurationMs);
    // Starts from the current progress, so a reversal midway doesn't jump: leaving at 0.6 runs
    // from 0.6 to 0, over the full duration.
    m_animation.setStartValue(m_progress);
    m_animation.setEndValue(target);
    m_animation.start();
}

void V3Idea::enterEvent(QEnterEvent* event) {
    setHovering(true);
    QAbstractButton::enterEvent(event);
}

void V3Idea::leaveEvent(QEvent* event) {
    setHovering(false);
    QAbstractButton::leaveEvent(event);
}

bool V3Idea::hitButton(const QPoint& position) const {
    // Tests the pixel's centre against the same rounded shape that is painted, so the cut-off
    // corners don't react to a press.
    return KitShapes::continuousRoundedRect(QRectF(rect()), cornerRadius)
        .contains(QPointF(position) + QPointF(0.5, 0.5));
}

void V3Idea::paintEvent(QPaintEvent*) {
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    painter.fillPath(KitShapes::continuousRoundedRect(area, cornerRadius),
                     V3Palette::surface().resolve(appearance));
    // No border is drawn at rest; it fades in with the hover, with opacity 0.225 at half progress
    // and 0.45 at the end.
    if (m_progress > 0) {
        QPen border(m_tint.withOpacity(0.45 * m_progress).resolve(appearance));
        border.setWidthF(borderWidth);
        painter.setPen(border);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(KitShapes::strokeWithin(area, cornerRadius, borderWidth));
    }
}

} // namespace talvorn
