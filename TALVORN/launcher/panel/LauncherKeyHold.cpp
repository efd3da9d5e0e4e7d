#include "TALVORN/launcher/panel/LauncherKeyHold.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>

namespace talvorn {

LauncherKeyHold::LauncherKeyHold(platform::HotKeys& keys, QWidget& field)
    : m_keys(keys),
      m_field(&field) {
    field.installEventFilter(this);
    field.window()->installEventFilter(this);
}

LauncherKeyHold::~LauncherKeyHold() = default;

void LauncherKeyHold::begin() {
    if (!m_field || (m_field->hasFocus() && m_field->window()->isActiveWindow()))
        return;
    QPointer<LauncherKeyHold> self(this);
    m_hold = m_keys.holdKeyboard(
        [self](const platform::HoldKeyPress& key) {
            if (self)
                self->give(key);
        },
        bound);
}

void LauncherKeyHold::end() {
    m_hold.reset();
}

bool LauncherKeyHold::isHolding() const {
    return m_hold && m_hold->isHeld();
}

void LauncherKeyHold::give(const platform::HoldKeyPress& key) {
    // The panel is shown before any held key arrives, so the field takes them at once, in the order
    // pressed, through the same filter as keys typed into it.
    if (!m_field || !m_field->isVisible())
        return;
    QKeyEvent press(QEvent::KeyPress, key.key, key.modifiers, key.text);
    QCoreApplication::sendEvent(m_field, &press);
}

void LauncherKeyHold::releaseOnceFocused() {
    // The keys pressed before the release still come through the hold; later ones go to the field.
    if (m_hold && m_field && m_field->hasFocus() && m_field->window()->isActiveWindow())
        m_hold->release();
}

bool LauncherKeyHold::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::WindowActivate)
        releaseOnceFocused();
    return QObject::eventFilter(watched, event);
}

} // namespace talvorn
