#pragma once

#include "TALVORN/launcher/teleprompter/TeleprompterListener.h"

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <memory>
#include <optional>

namespace talvorn {

namespace platform {
class WindowSystem;
} // namespace platform

class TeleprompterController;
class TeleprompterStrip;

// The strip's window: borderless, above other windows and on every desktop, shown without taking the
// focus; a click makes it take the keys. Space, Escape and the arrows drive playback, the wheel moves
// the script, and dragging the background moves the window.
class StripPanel final : public QWidget {
    Q_OBJECT

public:
    explicit StripPanel(TeleprompterController& controller);

    TeleprompterStrip& strip() const { return *m_strip; }

    static constexpr QSize defaultSize{640, 210};
    static constexpr QSize minimumSize{380, 120};
    static constexpr QSize maximumSize{1400, 700};
    static constexpr int gap = 4;
    // The home frame in a screen's work area: centred, 4 below the top, at most 640 wide.
    static QRect homeFrame(const QRect& workArea);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QPointer<TeleprompterController> m_controller;
    TeleprompterStrip* m_strip = nullptr;
    std::optional<QPointF> m_pressedAt;
};

// The controller's holder of the strip window: builds it at the first show and keeps it.
class TeleprompterPanel final : public TeleprompterStripHost {
public:
    // `windows` sets the window manager's states; null leaves them to Qt's hints.
    TeleprompterPanel(TeleprompterController& controller, platform::WindowSystem* windows);
    ~TeleprompterPanel() override;

    void show() override;
    void hide() override;
    void setVisibleWhenSharing(bool visible) override;

    StripPanel* window() const { return m_panel.get(); }

private:
    void place();
    void map();

    QPointer<TeleprompterController> m_controller;
    platform::WindowSystem* m_windows;
    std::unique_ptr<StripPanel> m_panel;
};

} // namespace talvorn
