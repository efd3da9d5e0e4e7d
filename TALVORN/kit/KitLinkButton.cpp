/*
 * Draws a text-only button whose look is worked out at each paint from the hover flag and the
 * button's enabled and pressed states. The enter and leave handlers only set the flag and ask for
 * a repaint. Size and drawing share one font and one padding, so the title fits the fixed size the
 * button asks for.
 */
#include "TALVORN/kit/KitLinkButton.h"

#include "TALVORN/kit/KitBezel.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFocusRing.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <cmath>

namespace talvorn {

namespace {

// Room on each side for the focus ring, which is drawn just outside the text.
constexpr int padding = 2;

} // namespace

KitLinkButton::KitLinkButton(const QString& title, QWidget* parent)
    : QAbstractButton(parent) {
    // Its accessible name is its title, also after a new one is set.
    setText(title);
    setFont(V3Palette::body());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    KitFocusRing::setCornerRadius(*this, 4);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize KitLinkButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    // Rounded up so a fractional width isn't cut: an advance of 40.3 gives 41, plus 2 on each
    // side, 45.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + 2 * padding,
            static_cast<int>(std::ceil(metrics.height())) + 2 * padding};
}

void KitLinkButton::keyPressEvent(QKeyEvent* event) {
    // Return works a focused link as Space does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        // Shows the button pressed for a moment and then clicks it, so clicked() comes after this
        // handler returns. The event stops here; other keys, Space included, go to the base class.
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void KitLinkButton::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void KitLinkButton::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void KitLinkButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!isEnabled())
        painter.setOpacity(KitBezel::disabledOpacity);
    QFont drawn = font();
    // The underline goes on a copy, leaving the widget's own font and its size hint unchanged.
    drawn.setUnderline(m_hovered && isEnabled());
    painter.setFont(drawn);
    QColor color = KitSystemColors::link().resolve(KitEnvironment::appearance(this));
    if (isDown())
        color = color.darker(120);
    painter.setPen(color);
    painter.drawText(QRectF(rect()).adjusted(padding, 0, -padding, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

} // namespace talvorn
