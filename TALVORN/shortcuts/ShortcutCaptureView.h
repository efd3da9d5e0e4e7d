#pragma once

#include "TALVORN/shortcuts/KeyboardShortcut.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn {

namespace platform {
class KeyPosition;
} // namespace platform

// The invisible one-point view behind a shortcut recorder that reads the keys while it records. While
// capturing it holds the keyboard grab and the focus, so combinations that the window manager or
// another program would take still reach it; when capturing ends, however it ends, it lets go of both
// and ignores every later key. Main thread only.
class ShortcutCaptureView final : public QWidget {
public:
    using CaptureHandler = std::function<void(const std::optional<KeyboardShortcut>& shortcut)>;

    explicit ShortcutCaptureView(QWidget* parent = nullptr);
    ~ShortcutCaptureView() override;

    bool isCapturing() const { return m_capturing; }
    // Takes the keyboard and the focus. Keys then end in one call of the capture handler (a recorded
    // combination, or none for Delete) or of the cancel handler (Escape, focus lost).
    void startCapturing();
    // Lets go of the keyboard and the focus without calling a handler.
    void stopCapturing();

    void setCaptureHandler(CaptureHandler handler) { m_onCapture = std::move(handler); }
    void setCancelHandler(std::function<void()> handler) { m_onCancel = std::move(handler); }
    // What sounds for a key that cannot be recorded; the system bell unless replaced.
    void setBeep(std::function<void()> beep) { m_beep = std::move(beep); }
    // Where the keyboard's layout comes from, asked once per recording at its first key that carries
    // a native keycode, so keys are recorded by position. On X11 the default reads the X server's
    // keymap; elsewhere, or when it answers none, keys are recorded by the Qt key they produce.
    using KeyPositionSource = std::function<std::shared_ptr<const platform::KeyPosition>()>;
    void setKeyPositionSource(KeyPositionSource source);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void capture(const std::optional<KeyboardShortcut>& shortcut);
    void cancel();

    const platform::KeyPosition* keyPosition();

    bool m_capturing = false;
    CaptureHandler m_onCapture;
    std::function<void()> m_onCancel;
    std::function<void()> m_beep;
    KeyPositionSource m_keyPositionSource;
    std::shared_ptr<const platform::KeyPosition> m_keyPosition;
    bool m_keyPositionAsked = false;
};

} // namespace talvorn
