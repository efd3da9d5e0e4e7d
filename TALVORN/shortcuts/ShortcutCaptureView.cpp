#include "TALVORN/shortcuts/ShortcutCaptureView.h"

#include "TALVORN/shortcuts/ShortcutKeys.h"
#include "platform/keyboard/KeyPosition.h"

#include <QApplication>
#include <QKeyEvent>

namespace talvorn {

namespace {

constexpr quint32 deleteKey = 51;
constexpr quint32 escapeKey = 53;
constexpr quint32 forwardDeleteKey = 117;

bool holdsCommandOptionOrControl(ShortcutModifiers modifiers) {
    return modifiers.contains(ShortcutModifiers::command) || modifiers.contains(ShortcutModifiers::option) ||
           modifiers.contains(ShortcutModifiers::control);
}

} // namespace

ShortcutCaptureView::ShortcutCaptureView(QWidget* parent)
    : QWidget(parent)
    , m_beep([] { QApplication::beep(); })
    , m_keyPositionSource([]() -> std::shared_ptr<const platform::KeyPosition> {
        // Qt reports X keycodes as native scan codes only on its X11 platform.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return nullptr;
        auto keyboard = platform::KeyPosition::fromX11();
        if (!keyboard)
            return nullptr;
        return std::make_shared<const platform::KeyPosition>(std::move(*keyboard));
    }) {
    // Reachable by the recorder's request only, never by Tab.
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(1, 1);
}

ShortcutCaptureView::~ShortcutCaptureView() {
    m_onCapture = nullptr;
    m_onCancel = nullptr;
    stopCapturing();
}

void ShortcutCaptureView::setKeyPositionSource(KeyPositionSource source) {
    m_keyPositionSource = std::move(source);
    m_keyPosition.reset();
    m_keyPositionAsked = false;
}

const platform::KeyPosition* ShortcutCaptureView::keyPosition() {
    if (!m_keyPositionAsked) {
        m_keyPositionAsked = true;
        m_keyPosition = m_keyPositionSource ? m_keyPositionSource() : nullptr;
    }
    return m_keyPosition.get();
}

void ShortcutCaptureView::startCapturing() {
    if (m_capturing)
        return;
    m_capturing = true;
    // The layout may have changed since the last recording.
    m_keyPosition.reset();
    m_keyPositionAsked = false;
    grabKeyboard();
    setFocus(Qt::OtherFocusReason);
}

void ShortcutCaptureView::stopCapturing() {
    const bool wasCapturing = m_capturing;
    m_capturing = false;
    if (keyboardGrabber() == this)
        releaseKeyboard();
    if (wasCapturing && hasFocus())
        clearFocus();
}

void ShortcutCaptureView::capture(const std::optional<KeyboardShortcut>& shortcut) {
    stopCapturing();
    if (m_onCapture)
        m_onCapture(shortcut);
}

void ShortcutCaptureView::cancel() {
    stopCapturing();
    if (m_onCancel)
        m_onCancel();
}

bool ShortcutCaptureView::event(QEvent* event) {
    // While capturing, every combination is the user's answer, also those the window binds to its
    // own shortcuts (Control-F, Control-Q…).
    if (event->type() == QEvent::ShortcutOverride && m_capturing) {
        event->accept();
        return true;
    }
    // QWidget::event gives Tab and Shift+Tab held without Control or Alt to the focus chain before
    // keyPressEvent sees them, so Super+Tab would move the focus away and end the recording.
    if (event->type() == QEvent::KeyPress && m_capturing) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QWidget::event(event);
}

void ShortcutCaptureView::keyPressEvent(QKeyEvent* event) {
    // Keys that reach the view after recording ended belong to nobody here: a stray Delete must not
    // clear a shortcut, nor a combination record one.
    if (!m_capturing) {
        event->ignore();
        return;
    }
    event->accept();
    const int key = event->key();
    if (ShortcutKeys::isModifierKey(key))
        return;

    const ShortcutModifiers modifiers = ShortcutKeys::modifiers(event->modifiers());
    // By the key's position where the layout can tell it, so Shift, AltGr or a non-Latin layout do
    // not change what is recorded; by the Qt key otherwise.
    std::optional<ShortcutKeys::RecordedKey> positioned;
    if (event->nativeScanCode() != 0) {
        if (const platform::KeyPosition* keyboard = keyPosition())
            positioned = ShortcutKeys::keyAtPosition(*keyboard, event->nativeScanCode());
    }
    const std::optional<quint32> keyCode =
        positioned ? std::optional<quint32>(positioned->virtualKeyCode)
                   : ShortcutKeys::virtualKeyCode(key, event->modifiers().testFlag(Qt::KeypadModifier));
    if (keyCode == escapeKey) {
        cancel();
        return;
    }
    const bool chorded = holdsCommandOptionOrControl(modifiers);
    if ((keyCode == deleteKey || keyCode == forwardDeleteKey) && !chorded) {
        capture(std::nullopt);
        return;
    }
    if (!chorded || !keyCode) {
        m_beep();
        return;
    }
    const std::optional<QString> label =
        positioned ? std::optional<QString>(positioned->label) : ShortcutKeys::keyLabel(*keyCode, key);
    if (!label) {
        m_beep();
        return;
    }
    capture(KeyboardShortcut{*keyCode, *label, modifiers});
}

void ShortcutCaptureView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    if (m_capturing)
        cancel();
}

void ShortcutCaptureView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (m_capturing)
        cancel();
}

} // namespace talvorn
