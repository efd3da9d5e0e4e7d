#include "TALVORN/kit/KitEnterKey.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QRadioButton>

namespace talvorn {

KitEnterKey::KitEnterKey(QApplication& application)
    : QObject(&application) {
    application.installEventFilter(this);
}

bool KitEnterKey::eventFilter(QObject* watched, QEvent* event) {
    if (m_delivering || event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = (key->key() == Qt::Key_Return && key->modifiers() == Qt::NoModifier) ||
                       (key->key() == Qt::Key_Enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier);
    auto* button = qobject_cast<QAbstractButton*>(watched);
    // Only the first delivery, to the focused control itself, not the key passed on to its parents.
    if (!enter || !button || button != QApplication::focusWidget() || !button->isEnabled() || key->isAutoRepeat())
        return false;
    // Qt's own check boxes and radio buttons leave Return to the dialog's default button, as Qt's
    // dialogs everywhere expect.
    if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button))
        return false;
    key->setAccepted(true);
    m_delivering = true;
    static_cast<QObject*>(button)->event(key);
    m_delivering = false;
    if (!key->isAccepted())
        button->animateClick();
    key->accept();
    return true;
}

} // namespace talvorn
