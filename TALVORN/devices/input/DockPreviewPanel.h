#pragma once

#include "platform/previews/WindowPreviews.h"
#include "platform/windows/DockIcons.h"
#include "platform/windows/WindowDescription.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace talvorn {

namespace platform {
class GlobalInput;
class WindowSystem;
} // namespace platform

class KitText;

// One window offered in the previews.
struct DockPreviewWindow {
    quint32 id = 0;
    qint64 pid = 0;
    QString title;
    QRect bounds;
    friend bool operator==(const DockPreviewWindow&, const DockPreviewWindow&) = default;

    // An application's windows worth a picture, front to back: on screen, normal windows at least
    // 120 × 80 pixels.
    static QList<DockPreviewWindow> onScreenWindows(const QList<platform::WindowDescription>& windows,
                                                    const QString& applicationId);
};

// The floating panel beside a dock icon with a tile per window of its application: a picture, the
// title, and a click that brings that window forward. It follows the pointer every 0.15 s and runs
// the exit action once the pointer has left both the icon and the panel. Never takes the focus.
class DockPreviewPanel final : public QWidget {
    Q_OBJECT
public:
    static constexpr int gap = 8;
    static constexpr int screenInset = 8;
    static constexpr std::chrono::milliseconds trackInterval{150};
    static constexpr QSize tileSize{168, 110};
    static constexpr int thumbnailWidth = 400;
    static constexpr int thumbnailMaxHeight = 300;

    DockPreviewPanel(platform::WindowSystem* windows, platform::WindowPreviews* previews,
                     platform::GlobalInput* input, QWidget* parent = nullptr);
    ~DockPreviewPanel() override;

    // Where the panel of `size` goes beside `anchor` at the dock's `edge`, kept `screenInset` inside
    // `screen` (when the panel is larger, the far edge wins).
    static QPoint placement(QSize size, QRect anchor, platform::DockPanel::Edge edge, QRect screen);

    // `anchor` is the icon's rectangle in logical pixels. `onScreen` false keeps the panel off screen
    // (tests of the logic).
    void present(QList<DockPreviewWindow> windows, const QString& appName, platform::DockPanel::Edge edge,
                 std::function<void()> exit, QRect anchor, bool onScreen = true);
    void dismiss();
    // The pointer is over the shown panel, grown by 10 pixels.
    bool containsMouse() const;
    // The tile's action: hides the panel and brings the window forward.
    void pick(const DockPreviewWindow& window);

    bool isPresented() const { return m_presented; }
    const QList<DockPreviewWindow>& windows() const { return m_windows; }
    const QHash<quint32, QImage>& thumbnails() const { return m_thumbnails; }
    QRect anchor() const { return m_anchor; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild(const QString& appName);
    void track();
    void loadThumbnails();
    QPoint pointer() const;

    platform::WindowSystem* m_system;
    platform::WindowPreviews* m_previews;
    platform::GlobalInput* m_input;
    QList<DockPreviewWindow> m_windows;
    QHash<quint32, QImage> m_thumbnails;
    QHash<quint32, QWidget*> m_tiles;
    QWidget* m_row = nullptr;
    KitText* m_title = nullptr;
    QRect m_anchor;
    bool m_presented = false;
    std::function<void()> m_exit;
    QTimer m_tracking;
    std::unique_ptr<platform::WindowPreviews::Keeping> m_keeping;
};

} // namespace talvorn
