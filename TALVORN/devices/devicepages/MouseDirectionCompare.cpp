/*
 * Draws one or two cards that compare scroll directions, each with a badge, two texts and a small
 * animation. DirectionCompare chooses cards and texts once, in its constructor, so a changed
 * direction needs a new widget. card() lays out one card and passes its direction to a ScrollHint.
 * That widget runs its animation from show to hide; each step stores the travel and asks for a
 * repaint, and paintEvent() turns the travel into an offset.
 */
#include "TALVORN/devices/devicepages/MouseDirectionCompare.h"

#include "TALVORN/devices/devicepages/DevicePageColors.h"
#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace talvorn {
namespace {

using DevicePageColors::withAlpha;

// The card's symbol on a tinted square.
class SymbolBadge final : public QWidget {
public:
    SymbolBadge(QString symbol, QWidget* parent) : QWidget(parent), m_symbol(std::move(symbol)) { setFixedSize(46, 46); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Resolved at each paint, so a repaint after an appearance change picks up the new colour.
        const QColor tint = DevicePageColors::accentMark.resolve(KitEnvironment::appearance(this));
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(tint, 0.14));
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
        KitSymbols::paint(painter, QRectF(rect()), m_symbol, 20, tint);
    }

private:
    QString m_symbol;
};

// `down` reaches only the ScrollHint; the caller has to pass a `text` that agrees with it.
QWidget* card(const QString& symbol, const QString& title, const QString& text, bool down, QWidget* parent) {
    auto* card = new V3Card(16, parent);
    auto* row = new QWidget(card);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new SymbolBadge(symbol, row), 0, Qt::AlignVCenter);
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    words->addWidget(new KitText(title, V3Palette::emphasis(), KitSystemColors::label(), row));
    auto* line = new KitText(text, V3Palette::detail(), KitSystemColors::secondaryLabel(), row);
    line->setMaxLines(0);
    words->addWidget(line);
    layout->addLayout(words, 1);
    layout->addWidget(new ScrollHint(down, row), 0, Qt::AlignVCenter);
    card->addContent(row);
    return card;
}

} // namespace

ScrollHint::ScrollHint(bool down, QWidget* parent) : QWidget(parent), m_down(down) {
    setFixedSize(30, 40);
    // Out and back again, eased both ways, forever.
    m_swing.setStartValue(0.0);
    // The peak at the halfway mark makes one loop go 0, 1, 0: with 1800 ms that is 900 ms out and
    // 900 ms back.
    m_swing.setKeyValueAt(0.5, 1.0);
    m_swing.setEndValue(0.0);
    m_swing.setDuration(1800);
    m_swing.setLoopCount(-1);
    connect(&m_swing, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double t = value.toDouble();
        // The curve is applied to the value, not to the animation's time, so each half slows down
        // at both of its ends. A value of 0.25 becomes 0.125, and 0.75 becomes 0.875.
        m_travel = QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(t);
        update();
    });
}

void ScrollHint::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Reduce motion is read when the widget is shown; with it on, the travel stays 0 and the bars
    // rest in the middle.
    if (!KitEnvironment::appearance(this).reduceMotion && m_swing.state() != QAbstractAnimation::Running)
        m_swing.start();
}

void ScrollHint::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_swing.stop();
    // Back to rest, so the next show doesn't open with the bars displaced.
    m_travel = 0;
}

void ScrollHint::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = KitSystemColors::label().resolve(KitEnvironment::appearance(this));
    QPainterPath frame;
    frame.addRoundedRect(QRectF(rect()), 6, 6);
    painter.setClipPath(frame);
    painter.fillPath(frame, withAlpha(primary, 0.06));
    // y grows downward, so `down` moves the bars up, by 8 pixels at full travel.
    const double offset = (m_down ? -8.0 : 8.0) * m_travel;
    // Five bars of 3 and four gaps of 3 make 27, so in a height of 40 the rest position starts at
    // 6.5. At full offset the column starts at -1.5 or ends at 41.5, and the clip path cuts off
    // what leaves the frame.
    const double columnHeight = 5 * 3 + 4 * 3;
    const double top = (height() - columnHeight) / 2 + offset;
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(primary, 0.35));
    for (int i = 0; i < 5; ++i)
        painter.drawRoundedRect(QRectF((width() - 18) / 2.0, top + i * 6, 18, 3), 1.5, 1.5);
}

QString DirectionCompare::touchpadText(bool natural) {
    return natural ? QStringLiteral("Natural: the content follows your fingers")
                   : QStringLiteral("Standard, as the touchpad is set");
}

QString DirectionCompare::wheelText() { return QStringLiteral("Turned around: wheel down goes up the page"); }

DirectionCompare::DirectionCompare(std::optional<bool> touchpadNatural, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DirectionCompare"));
    auto* grid = new EqualGrid(220, 12, 2, this);
    // Tests whether there is a touchpad, not its direction: a touchpad with natural scrolling off
    // still gets its card.
    if (touchpadNatural)
        grid->addWidget(card(QStringLiteral("hand.tap"), QStringLiteral("Touchpad"), touchpadText(*touchpadNatural),
                             *touchpadNatural, this));
    // The wheel is turned around: natural, whichever way the touchpad goes.
    grid->addWidget(card(QStringLiteral("computermouse"), QStringLiteral("Mouse wheel"), wheelText(), true, this));
}

} // namespace talvorn
