#include "TALVORN/kit/KitBorderedButton.h"

#include "TALVORN/kit/KitBezel.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFocusRing.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <cmath>

namespace talvorn {

KitBorderedButton::KitBorderedButton(const QString& title, Size size, QWidget* parent)
    : QAbstractButton(parent)
    , m_size(size) {
    setText(title);
    setAccessibleName(title);
    setFont(size == Size::regular ? V3Palette::body() : V3Palette::caption());
    setFocusPolicy(Qt::StrongFocus);
    KitFocusRing::setCornerRadius(*this, cornerRadius());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

int KitBorderedButton::horizontalPadding() const {
    return m_size == Size::regular ? 12 : 8;
}

qreal KitBorderedButton::cornerRadius() const {
    return m_size == Size::regular ? 6 : 5;
}

QSize KitBorderedButton::sizeHint() const {
    const qreal textWidth = QFontMetricsF(font()).horizontalAdvance(text());
    return {static_cast<int>(std::ceil(textWidth)) + 2 * horizontalPadding(),
            m_size == Size::regular ? 28 : 22};
}

void KitBorderedButton::setProminent(bool prominent) {
    if (m_prominent == prominent)
        return;
    m_prominent = prominent;
    update();
}

void KitBorderedButton::keyPressEvent(QKeyEvent* event) {
    // Return works a focused button as Space does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void KitBorderedButton::paintEvent(QPaintEvent*) {
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    QPainter painter(this);
    if (m_prominent) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QColor accent = KitSystemColors::accentFill().resolve(appearance);
        painter.setBrush(isDown() ? accent.darker(120) : accent);
        painter.drawRoundedRect(QRectF(rect()), cornerRadius(), cornerRadius());
    } else {
        KitBezel::paint(painter, QRectF(rect()), cornerRadius(), appearance, {isDown(), false, isEnabled()});
    }
    if (!isEnabled())
        painter.setOpacity(KitBezel::disabledOpacity);
    painter.setFont(font());
    painter.setPen(m_prominent ? QColor(Qt::white) : KitSystemColors::label().resolve(appearance));
    painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, text());
}

} // namespace talvorn
