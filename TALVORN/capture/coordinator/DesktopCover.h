#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace talvorn {

namespace platform {
class ScreenCapture;
}

// Hides the icons on the desktop for a capture: one window per screen, kept below every ordinary
// window, passing every click through, showing the desktop's own background picture (black when the
// desktop set none). Main thread.
class DesktopCover final {
public:
    explicit DesktopCover(platform::ScreenCapture& screen);
    ~DesktopCover();
    DesktopCover(const DesktopCover&) = delete;
    DesktopCover& operator=(const DesktopCover&) = delete;

    // Covers every screen; nothing while the cover is up.
    void show();
    // Takes the cover down; nothing while it is down.
    void hide();
    bool isUp() const { return !m_windows.isEmpty(); }
    // The X windows of the cover, one per screen in the screens' order.
    QList<quint32> windowNumbers() const;
    const QList<QPointer<QWidget>>& windows() const { return m_windows; }

private:
    platform::ScreenCapture& m_screen;
    QList<QPointer<QWidget>> m_windows;
};

} // namespace talvorn
