#pragma once

#include "TALVORN/kit/TalvornGlyph.h"
#include "TALVORN/vocabulary/ModuleState.h"

#include <QElapsedTimer>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QMenu;

namespace talvorn {

class AppModel;
class FloatingPanel;
class SceneBridge;

namespace platform {
class Appearance;
class StatusItem;
class StatusItems;
struct StatusItemClick;
} // namespace platform

// What the tray glyph sums up, read afresh at every refresh. Each feature that shows in the glyph
// fills its own field once it exists.
struct StatusGlyphInputs {
    bool recording = false;
    // The microphone's mute state; none while nothing reports one.
    std::optional<bool> microphoneMuted;
    // The running paste sequence's (item, total).
    std::optional<std::pair<int, int>> pasteSequencePosition;
    bool keepAwakeSessionsRunning = false;
    QList<ModuleState> moduleStates;
};

// The application's own item in the desktop's tray. Its glyph sums up what the application is doing;
// a plain left click opens or closes the quick-controls panel under the item; a right click, or a click
// with Ctrl or Alt held, closes the panel and opens the status menu, rebuilt from the current state at
// every opening.
//
// Exactly one per process, built by the start-up step "Tray" with the model and the scene bridge
// (both must outlive it) and kept by the application delegate for the whole run, in safe mode too.
// Without a tray the item shows nothing: the main window is the way in, and the panel opens from it
// through the scene bridge. When the tray that showed the item goes away (its host ended or crashed)
// while no window is shown, the main window comes back, so TALVORN is never running out of reach.
// Main thread only.
class StatusItemController final : public QObject {
    Q_OBJECT

public:
    // One entry of the status menu: an action, a submenu (non-empty `submenu`) or a separator (empty
    // title). Each entry's enabled flag and check mark are decided when the menu opens.
    struct MenuRow {
        QString title;
        QString symbol;
        QKeySequence shortcut;
        bool enabled = true;
        std::optional<bool> checked;
        std::function<void()> choose;
        std::vector<MenuRow> submenu;

        bool isSeparator() const { return title.isEmpty(); }
    };

    // `items` and `appearance` may be null (no tray, no appearance to follow); both must outlive the
    // controller.
    StatusItemController(AppModel& model, SceneBridge& bridge, platform::StatusItems* items,
                         platform::Appearance* appearance, QObject* parent = nullptr);
    ~StatusItemController() override;

    // The glyph for these inputs: recording, then a muted microphone, then a paste sequence, then
    // keep-awake, then a switched-on module that failed, else idle.
    static TalvornGlyphState glyphState(const StatusGlyphInputs& inputs);
    // The glyph for the application's state now.
    TalvornGlyphState glyphState() const;
    // Draws the glyph when its state or the panel's darkness changed since the last drawing.
    void refreshGlyph();
    // The state and darkness last drawn; none before the first drawing.
    const std::optional<std::pair<TalvornGlyphState, bool>>& shown() const { return m_shown; }

    // A click the tray reported, with the keyboard modifiers held at that moment.
    void pressed(const platform::StatusItemClick& click, Qt::KeyboardModifiers modifiers);
    // Opens the quick-controls panel under `anchor` (a rectangle in screen coordinates; at the mouse
    // pointer when none).
    void openPanel(const std::optional<QRect>& anchor = std::nullopt);
    void closePanel();
    FloatingPanel* panel() const;
    // Whether the item shows its panel as open. Trays here draw no pressed state, so this is only kept.
    bool isHighlighted() const { return m_highlighted; }

    // The status menu's entries for this moment.
    std::vector<MenuRow> menuRows();
    // The Keep Awake submenu's entries; none without keep-awake.
    std::vector<MenuRow> keepAwakeItems();
    // Replaces the menu's entries by menuRows().
    void rebuildMenu(QMenu& menu);
    // Rebuilds the menu and opens it at `position` (screen coordinates).
    void popUpMenu(const QPoint& position);
    QMenu& menu() const { return *m_menu; }

    // Whether a tray shows the item.
    bool isShown() const;
    // How long after the item is made TrayPresence is first told whether a tray shows it.
    static constexpr int presenceSettle = 1000;

    // Whether a window or dialog of the application is on screen (not minimised) that the window manager
    // manages: panels, menus, tool tips and the tray's icon window do not count.
    static bool anyWindowShown();

private:
    void trayLost();
    bool isDark() const;
    void observeState();
    void panelClosed(FloatingPanel* panel);

    AppModel& m_model;
    SceneBridge& m_bridge;
    platform::Appearance* m_appearance;
    std::unique_ptr<platform::StatusItem> m_item;
    std::unique_ptr<QMenu> m_menu;
    QPointer<FloatingPanel> m_panel;
    bool m_highlighted = false;
    std::optional<std::pair<TalvornGlyphState, bool>> m_shown;
    QTimer m_refreshDebounce;
    QTimer m_presenceSettle;
    // When the panel last closed by itself. Clicking the tray can take the keyboard from the panel a
    // moment before the click arrives; that click must not open the panel it just closed.
    QElapsedTimer m_panelClosedItself;
};

} // namespace talvorn
