/*
 * Paints a fixed-size capsule from a shared state object that it only reads. A change in that
 * state schedules a repaint, and each repaint reads the state afresh, so no content is cached
 * here. A closing note takes the whole capsule; otherwise level bars stand on the left with one or
 * two lines of text to their right. The capsule's geometry is written out once for the window mask
 * and once for painting, so the two must change together.
 */
#include "TALVORN/capture/dictation/DictationPill.h"

#include "TALVORN/capture/dictation/DictationHUDState.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace talvorn {

DictationPill::DictationPill(DictationHUDState& state, QWidget* parent)
    : QWidget(parent)
    , m_state(state) {
    setFixedSize(panelSize);
    setAttribute(Qt::WA_TranslucentBackground);
    // QWidget::update is overloaded; the empty qOverload picks the version without arguments,
    // which queues a repaint, so several quick changes can share one paint.
    connect(&m_state, &DictationHUDState::changed, this, qOverload<>(&QWidget::update));
    // Without a compositing manager the transparent corners would show black: the window is the
    // capsule's shape.
    QPainterPath capsule;
    // In the 320 × 56 panel this puts the capsule at (10, 4); the radius of 24 is half the height,
    // so both ends are half circles.
    capsule.addRoundedRect(QRectF(QPointF((panelSize.width() - 300) / 2.0, (panelSize.height() - 48) / 2.0), QSizeF(300, 48)), 24, 24);
    setMask(QRegion(capsule.toFillPolygon().toPolygon()));
}

void DictationPill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF pill(QPointF((width() - 300) / 2.0, (height() - 48) / 2.0), QSizeF(300, 48));
    // Shadow, then the capsule with its hairline border.
    QPainterPath shadow;
    shadow.addRoundedRect(pill.translated(0, 3), 24, 24);
    p.fillPath(shadow, QColor(0, 0, 0, 46));
    QPainterPath capsule;
    capsule.addRoundedRect(pill, 24, 24);
    const QColor text = palette().color(QPalette::WindowText);
    QColor background = palette().color(QPalette::Window);
    background.setAlphaF(0.94);
    p.fillPath(capsule, background);
    QColor border = text;
    border.setAlphaF(0.10);
    p.setPen(QPen(border, 1));
    p.drawPath(capsule);

    qreal x = pill.left() + 16;
    const qreal middle = pill.center().y();
    // The pill is a fixed 300 × 48 capsule over whatever the user types in, its text elided to fit:
    // its two lines keep the sizes that fit its height rather than grow with the desktop's text.
    QFont titleFont = font();
    titleFont.setPixelSize(13);
    titleFont.setWeight(QFont::DemiBold);

    // A note wins over levels, title and hint: this branch returns before they are drawn.
    if (const auto& note = m_state.note()) {
        const QRectF mark(x, middle - 8, 16, 16);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x34, 0xc7, 0x59));
        p.drawEllipse(mark);
        QPainterPath tick;
        tick.moveTo(mark.left() + 4, mark.center().y());
        tick.lineTo(mark.left() + 7, mark.bottom() - 4.5);
        tick.lineTo(mark.right() - 4, mark.top() + 5);
        p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
        p.setPen(text);
        p.setFont(titleFont);
        // The mark spans 26 to 42, so the note starts at 54 and is 240 wide, ending 16 short of
        // the capsule's right edge at 310.
        p.drawText(QRectF(mark.right() + 12, pill.top(), pill.right() - 16 - mark.right() - 12, pill.height()),
                   Qt::AlignVCenter | Qt::AlignLeft, *note);
        return;
    }

    // Fourteen bars, 3 wide and 2.5 apart, in a 70 × 28 box.
    const QColor accent = palette().color(QPalette::Highlight);
    p.setPen(Qt::NoPen);
    const QList<double>& levels = m_state.levels();
    for (int i = 0; i < levels.size(); ++i) {
        // Bars grow both ways from the middle line: level 0 still shows 4 high, 0.5 gives 15 and 1
        // gives 26.
        const qreal h = 4 + 22 * levels[i];
        const QRectF bar(x + i * 5.5, middle - h / 2, 3, h);
        QLinearGradient gradient(bar.topLeft(), bar.bottomLeft());
        gradient.setColorAt(0, accent.lighter(125));
        gradient.setColorAt(1, accent);
        p.setBrush(gradient);
        p.drawRoundedRect(bar, 1.5, 1.5);
    }
    x += 70 + 12;
    // x is now 26 + 82 = 108, which leaves 186 for the text up to 294.
    const qreal textWidth = pill.right() - 16 - x;
    QFont hintFont = font();
    hintFont.setPixelSize(11);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF hintMetrics(hintFont);
    const bool hasHint = !m_state.hint().isEmpty();
    const qreal blockHeight = titleMetrics.height() + (hasHint ? 1 + hintMetrics.height() : 0);
    qreal y = middle - blockHeight / 2;
    p.setPen(text);
    p.setFont(titleFont);
    // Elided at the front: the newest words stay visible.
    p.drawText(QRectF(x, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               titleMetrics.elidedText(m_state.title(), Qt::ElideLeft, textWidth));
    if (hasHint) {
        y += titleMetrics.height() + 1;
        p.setFont(hintFont);
        p.setPen(palette().color(QPalette::PlaceholderText));
        p.drawText(QRectF(x, y, textWidth, hintMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   hintMetrics.elidedText(m_state.hint(), Qt::ElideRight, textWidth));
    }
}

} // namespace talvorn
