#pragma once

#include "TALVORN/shortcuts/KeyboardShortcut.h"
#include "TALVORN/vocabulary/WindowArrangement.h"
#include "platform/input/GlobalInput.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QPropertyAnimation;
class QWidget;

namespace talvorn {

// While the user holds the modifiers that most window shortcuts share, a floating panel near the
// bottom of the screen under the pointer lists the window shortcuts. It waits 0.6 seconds before it
// shows, goes at once on any key press or change of modifiers, and hides itself after 8 seconds.
// The panel never takes focus or clicks. Main thread only.
class ArrangeHintService final : public QObject {
    Q_OBJECT
public:
    struct Entry {
        WindowArrangement arrangement;
        KeyboardShortcut shortcut;
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    struct Delays {
        std::chrono::milliseconds beforeShowing{600};
        std::chrono::milliseconds beforeHiding{8000};
        std::chrono::milliseconds fadeIn{160};
    };
    // The usable areas of the screens, in root pixels, the screen of the first entry being the one to
    // use when no screen holds the pointer.
    using ScreenAreas = std::function<QList<QRect>()>;

    static constexpr int mostEntries = 12;
    static constexpr int bottomMargin = 28;

    // The desktop's screens and the standard delays.
    explicit ArrangeHintService(platform::GlobalInput& input);
    ArrangeHintService(platform::GlobalInput& input, Delays delays, ScreenAreas screens);
    ~ArrangeHintService() override;

    // Takes the current window shortcuts: lists them and arms the panel on their commonest modifiers,
    // or stops everything when there is nothing to list. A panel on screen stays until the next
    // showing rebuilds it.
    void update(const QHash<WindowArrangement, KeyboardShortcut>& shortcuts);

    // Declaration order, at most 12; not filtered by their modifiers.
    static QList<Entry> makeEntries(const QHash<WindowArrangement, KeyboardShortcut>& shortcuts);
    // The modifier set that most shortcuts carry; on a tie the smaller raw number. Empty for no shortcuts.
    static ShortcutModifiers holdModifiers(const QHash<WindowArrangement, KeyboardShortcut>& shortcuts);
    // The shortcut modifiers an event's held keys stand for (Super is command, Alt is option).
    static ShortcutModifiers shortcutModifiers(platform::InputModifiers modifiers);

    QList<Entry> entries() const { return m_entries; }
    ShortcutModifiers hold() const { return m_hold; }
    bool isWatching() const { return m_monitor != nullptr; }
    bool isWaiting() const { return m_pending.isActive(); }
    bool isPanelVisible() const;
    // Created at the first showing and kept.
    QWidget* panel() const { return m_panel; }

    // Where the panel of `size` goes: centred on the area under `pointer`, its bottom edge 28 points
    // above the area's bottom; the first area when none holds the pointer, (0, 0, 1440, 900) with none.
    static QPoint panelOrigin(const QSize& size, QPointF pointer, const QList<QRect>& areas);
    // The area under `pointer`, with the same fallbacks; the panel's columns are as many as its width holds.
    static QRect areaUnder(QPointF pointer, const QList<QRect>& areas);
    // An area in root pixels in the points of the screen that holds it (unchanged on no screen).
    static QRect logicalArea(const QRect& area);

    void handle(const platform::InputEvent& event);

private:
    void startMonitoring();
    void stop();
    void showPanel();
    void hidePanel();
    QList<QRect> screenAreas() const;

    platform::GlobalInput& m_input;
    Delays m_delays;
    ScreenAreas m_screens;
    QList<Entry> m_entries;
    ShortcutModifiers m_hold;
    std::unique_ptr<platform::InputMonitor> m_monitor;
    QTimer m_pending;
    QTimer m_hideTask;
    QPointer<QWidget> m_panel;
    QPointer<QPropertyAnimation> m_fade;
};

} // namespace talvorn
