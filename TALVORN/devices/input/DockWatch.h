#pragma once

#include "TALVORN/devices/input/InputTweaksPreferences.h"
#include "platform/windows/DockIcons.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>

namespace talvorn {

namespace platform {
class GlobalInput;
class InputMonitor;
class WindowPreviews;
class WindowSystem;
} // namespace platform

class DockPreviewPanel;

// Follows the pointer over the desktop's dock or taskbar through the icon rectangles it publishes for
// each window: resting on a running application's icon shows its windows beside it, and a click on the
// icon of the application in front minimises its windows when asked. Where no dock publishes icons,
// neither can work, and problem() says so. Main thread.
class DockWatch final : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        platform::DockIcons* icons = nullptr;
        platform::WindowSystem* windows = nullptr;
        platform::GlobalInput* input = nullptr;
        platform::WindowPreviews* previews = nullptr;
        // Whether the previews are put on screen (tests of the logic leave them off).
        bool showPanel = true;
    };

    // One running application's icon under the pointer: the windows its icons stand for.
    struct Item {
        QString applicationId;
        QString name;
        // The icon under the pointer, root pixels.
        QRect frame;
        platform::DockPanel::Edge edge = platform::DockPanel::Edge::bottom;
        friend bool operator==(const Item&, const Item&) = default;
    };

    static constexpr std::chrono::milliseconds heartbeatInterval{5000};
    static constexpr std::chrono::milliseconds pollInterval{100};
    static constexpr std::chrono::milliseconds firstHoverDelay{350};
    static constexpr std::chrono::milliseconds nextHoverDelay{60};
    static constexpr std::chrono::milliseconds leaveDelay{250};
    static constexpr int maxWindows = 6;
    static constexpr int maxMinimized = 30;

    explicit DockWatch(Dependencies dependencies, QObject* parent = nullptr);
    ~DockWatch() override;

    DockClickAction clickAction = DockClickAction::off;
    bool previews = false;
    void applyClickAction();
    void applyPreviews();

    // Why the dock can't be followed on this desktop; nothing when a dock publishes its icons.
    std::optional<QString> problem() const;
    // The application icon at a root-window point, if any.
    std::optional<Item> itemAt(QPoint point) const;
    const std::optional<Item>& shownItem() const { return m_shown; }
    DockPreviewPanel* panel() const { return m_panel.get(); }
    // The pointer moved over the dock (the 10 Hz poll calls it; public for tests).
    void pointerAt(QPoint point);
    // The left button went down, and came up at `point` (the global monitor calls them).
    void noteMouseDown();
    void handleClick(QPoint point);

signals:
    void previewsShown(const QString& applicationId);

private:
    void refreshDocks();
    void settleHover(std::optional<Item> item);
    void showPreviews(const Item& item);
    void dismissPreviews();
    DockPreviewPanel& ensurePanel();

    Dependencies m_deps;
    QList<platform::DockPanel> m_docks;
    QTimer m_heartbeat;
    QTimer m_poll;
    QTimer m_pending;
    std::optional<Item> m_hovered;
    std::optional<Item> m_pendingItem;
    std::optional<Item> m_shown;
    std::optional<QString> m_frontAtMouseDown;
    std::unique_ptr<platform::InputMonitor> m_monitor;
    std::unique_ptr<DockPreviewPanel> m_panel;
};

} // namespace talvorn
