/*
 * Draws a push button whose fixed size follows from its title, font, size class and optional
 * accessory. The size hint, the accessory's placement and the painting of the title all rely on
 * the same padding, so a change to one must be carried into the others or the title and accessory
 * collide. Painting fills with the accent or delegates to KitBezel, then draws the title over
 * either. Mouse and Space handling stay with QAbstractButton; Return is added here.
 */
#include "TALVORN/kit/KitBorderedButton.h"

#include "TALVORN/kit/KitBezel.h"
#include "TALVORN/kit/KitButtonTitle.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFocusRing.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QResizeEvent>
#include <cmath>

namespace talvorn {

KitBorderedButton* KitBorderedButton::acting(const QString& title, QObject* context, std::function<void()> action,
                                             Size size) {
    // Made without a parent: the caller must place it in a layout or parent, or delete it.
    auto* made = new KitBorderedButton(title, size);
    QObject::connect(made, &QAbstractButton::clicked, context, [action = std::move(action)] { action(); });
    return made;
}

KitBorderedButton::KitBorderedButton(const QString& title, Size size, QWidget* parent)
    : QAbstractButton(parent)
    , m_size(size) {
    setText(title);
    setFont(size == Size::regular ? V3Palette::body() : V3Palette::caption());
    setFocusPolicy(Qt::StrongFocus);
    KitFocusRing::setCornerRadius(*this, cornerRadius());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void KitBorderedButton::setText(const QString& text) {
    setButtonTitle(*this, text);
}

int KitBorderedButton::horizontalPadding() const {
    return m_size == Size::regular ? 12 : 8;
}

qreal KitBorderedButton::cornerRadius() const {
    return m_size == Size::regular ? 6 : 5;
}

qreal KitBorderedButton::titleWidth() const {
    return QFontMetricsF(font()).horizontalAdvance(text());
}

QSize KitBorderedButton::sizeHint() const {
    // Rounded up so a fractional title is not cut: a regular title 50.3 wide gives 51 + 24 = 75,
    // and a 20-wide accessory makes it 103.
    int width = static_cast<int>(std::ceil(titleWidth())) + 2 * horizontalPadding();
    // Asks isHidden rather than isVisible, which is false until the window shows and would leave
    // the accessory out of the first layout.
    if (m_accessory && !m_accessory->isHidden())
        width += accessorySpacing + accessorySize().width();
    return {width, m_size == Size::regular ? 28 : 22};
}

// Needs an accessory: callers check for null first.
QSize KitBorderedButton::accessorySize() const {
    // A widget of fixed size may give no hint of its own.
    return m_accessory->sizeHint().expandedTo(m_accessory->minimumSize()).boundedTo(m_accessory->maximumSize());
}

void KitBorderedButton::setAccessory(QWidget* accessory) {
    // Without this return, setting the same widget again would delete it and then keep the
    // dangling pointer.
    if (m_accessory == accessory)
        return;
    delete m_accessory;
    m_accessory = accessory;
    if (m_accessory) {
        m_accessory->setParent(this);
        // A click on the caps is a click on the button.
        m_accessory->setAttribute(Qt::WA_TransparentForMouseEvents);
        // setParent hides a widget, so it has to be shown again.
        m_accessory->show();
    }
    placeAccessory();
    // The size policy is fixed, so the layout must be told to read the new size hint.
    updateGeometry();
    update();
}

void KitBorderedButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    placeAccessory();
}

void KitBorderedButton::placeAccessory() {
    if (!m_accessory)
        return;
    const QSize size = accessorySize().boundedTo(QSize(width(), height()));
    // Placed from the right end: at width 103 with a 20-wide accessory, x is 71, which is 8 past a
    // title running from 12 to 63.
    const int x = width() - horizontalPadding() - size.width();
    m_accessory->setGeometry(x, (height() - size.height()) / 2, size.width(), size.height());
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
        // Shows the button pressed for a moment before clicked() is emitted, so the click arrives
        // after this handler returns.
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void KitBorderedButton::paintEvent(QPaintEvent*) {
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    QPainter painter(this);
    if (m_prominent) {
        // A disabled prominent button fades whole, fill too, or it reads as pressable.
        if (!isEnabled())
            painter.setOpacity(KitBezel::disabledOpacity);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QColor accent = KitSystemColors::accentFill().resolve(appearance);
        painter.setBrush(isDown() ? accent.darker(120) : accent);
        painter.drawRoundedRect(QRectF(rect()), cornerRadius(), cornerRadius());
    } else {
        // Focus is passed as false, so KitBezel adds no ring here; the corner radius was given to
        // KitFocusRing in the constructor.
        KitBezel::paint(painter, QRectF(rect()), cornerRadius(), appearance, {isDown(), false, isEnabled()});
    }
    // KitBezel restored the painter, so its fade no longer applies to the title. setOpacity
    // replaces the value, so a prominent button is not faded twice.
    if (!isEnabled())
        painter.setOpacity(KitBezel::disabledOpacity);
    painter.setFont(font());
    painter.setPen(m_prominent ? QColor(Qt::white) : KitSystemColors::label().resolve(appearance));
    if (m_accessory && !m_accessory->isHidden())
        // The title leads and the accessory follows it at the right end.
        painter.drawText(QRectF(horizontalPadding(), 0, std::ceil(titleWidth()) + 1, height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    else
        painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, text());
}

} // namespace talvorn
