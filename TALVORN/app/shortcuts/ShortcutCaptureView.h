#pragma once

#include "TALVORN/app/shortcuts/KeyboardShortcut.h"

#include <QWidget>
#include <functional>
#include <optional>

namespace talvorn {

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

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void capture(const std::optional<KeyboardShortcut>& shortcut);
    void cancel();

    bool m_capturing = false;
    CaptureHandler m_onCapture;
    std::function<void()> m_onCancel;
    std::function<void()> m_beep;
};

} // namespace talvorn
