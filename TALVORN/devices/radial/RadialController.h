#pragma once

#include "TALVORN/devices/radial/RadialActionRunner.h"
#include "TALVORN/devices/radial/RadialPreferences.h"
#include "TALVORN/devices/radial/RadialRingView.h"
#include "TALVORN/shortcuts/GlobalHotKeyRegistrationState.h"
#include "TALVORN/shortcuts/GlobalShortcutRegistering.h"
#include "platform/input/GlobalInput.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace talvorn {

namespace platform {
class Defaults;
class HotKeys;
class KeyboardHold;
class OverlayWindowing;
} // namespace platform


// The live state of the ring on screen, shared with the ring view.
struct RadialState {
    // The slices of the level on screen, in ring order.
    std::vector<RadialItem> items;
    std::optional<int> hovered;
    // 0 for the top ring, one more for each child level.
    int depth = 0;
    // Counts the openings, so the view replays its appearing on each one.
    quint64 openings = 0;
    // The item lists of the enclosing levels, innermost last.
    std::vector<std::vector<RadialItem>> parents;
};

// The one radial-menu controller: it keeps the radial settings and stores them, listens for the chosen
// trigger (a held key, a global shortcut), opens the ring at the pointer with the ring of the
// application in front, follows the pointer to light a slice, opens smaller rings on a dwell and hands
// a chosen slice's steps to the runner. Main thread only.
class RadialController final : public QObject {
    Q_OBJECT

public:
    struct Timing {
        std::chrono::milliseconds holdDelay{220};
        std::chrono::milliseconds trackerInterval{11};
        std::chrono::milliseconds dwell{450};
        std::chrono::milliseconds shortcutReleaseChooses{350};
        // A mouse button let go this long after it opened the ring chooses the lit slice.
        std::chrono::milliseconds mouseReleaseChooses{300};
        RadialActionRunner::Timing runner;
    };
    struct Dependencies {
        platform::Defaults& defaults;
        platform::GlobalInput* input = nullptr;
        // The controller's own hot-key registry; none leaves the shortcut trigger without keys.
        std::unique_ptr<GlobalShortcutRegistering> registry;
        // The desktop-file id of the application in front; none when unknown.
        std::function<std::optional<QString>()> frontApplication;
        // The usable area of the screen holding `point`; the primary screen's when none is found.
        std::function<QRect(QPoint point)> visibleFrame;
        platform::OverlayWindowing* overlay = nullptr;
        // Holds the keyboard while a ring opened by its shortcut or a click is up, so that its arrows,
        // Return and Escape work the ring instead of the window in front; none leaves it to the pointer.
        platform::HotKeys* keys = nullptr;
        RadialActionSteps steps;
        // The icon of the installed application a desktop entry names (path or file name); null when none.
        std::function<QIcon(const QString& desktopEntry)> applicationIcon;
        // The name of the installed application a desktop entry (path, file name or id) names; none when
        // no installed application has that entry.
        std::function<std::optional<QString>(const QString& desktopEntry)> applicationName;
        // Whether the ring is drawn at all: tests of the logic leave it out.
        bool showsPanel = true;
    };

    static constexpr double deadZone = 34;
    static constexpr double panelMargin = 70;
    // The key under which the stored record is kept when it could not be read, before a save replaces it.
    static inline const QString recoveryKey = RadialPreferences::defaultsKey + QStringLiteral(".recovery");
    static inline const QString emptyMenuMessage =
        QStringLiteral("The menu has no slices yet. Add some on the Radial page.");

    explicit RadialController(Dependencies dependencies, QObject* parent = nullptr);
    ~RadialController() override;

    void setTiming(Timing timing) { m_timing = timing; }

    const RadialPreferences& preferences() const { return m_preferences; }
    GlobalHotKeyRegistrationState shortcutState() const { return m_shortcutState; }
    bool isShown() const { return m_isShown; }
    // The ring shown now is worked with the arrow keys too: it was opened by the shortcut or a click,
    // not by a held key.
    bool takesKeys() const { return m_isShown && !m_holding && m_deps.keys; }
    const std::optional<QString>& message() const { return m_message; }
    const RadialState& state() const { return m_state; }
    QPointF ringCenter() const { return m_ringCenter; }
    RadialPanel* panel() const { return m_panel; }
    // The icon a slice that opens the application of `desktopEntry` shows; null when none is known.
    QIcon applicationIcon(const QString& desktopEntry) const {
        return m_deps.applicationIcon ? m_deps.applicationIcon(desktopEntry) : QIcon();
    }
    std::optional<QString> applicationName(const QString& desktopEntry) const {
        return m_deps.applicationName ? m_deps.applicationName(desktopEntry) : std::nullopt;
    }
    // Whether the chosen hold key can be watched on this desktop (Fn and Left Ctrl cannot).
    static bool isHoldKeyAvailable(RadialHoldKey key);
    // The X button of a stored mouse button (2 to 6); 0 for any other number.
    static quint8 xButtonOf(int mouseButton);

    // Runs a built-in command; set by the application model.
    std::function<void(RadialCommand command)> perform;
    // Called after a change of the trigger settings.
    std::function<void()> onShortcutConfigurationChanged;

    void setEnabled(bool enabled);
    void setShortcut(const std::optional<KeyboardShortcut>& shortcut);
    void assignShortcut(const std::optional<KeyboardShortcut>& shortcut);
    void update(const std::function<void(RadialPreferences&)>& change);
    // "open" → the shortcut while the shortcut trigger is on and a shortcut is set.
    QMap<QString, KeyboardShortcut> shortcutAssignments() const;
    void applyShortcutContext(bool recording, bool conflict);
    // The application model lets the controller listen (once, at launch).
    void setListening(bool listening);
    void applyTriggers();

    // Opens the ring; a menu handed in is a preview whose choice runs nothing.
    void show(bool holding, const std::optional<RadialMenu>& menu = std::nullopt);
    void hide();
    void choose(std::optional<int> index);
    void back(std::vector<RadialItem> items);
    // The ring view's centre: back one level, or close at the top.
    void middle();
    void runActions(const QList<RadialAction>& actions);
    // One step of the pointer tracking, with the pointer where it is now.
    void track(QPointF pointer);
    // A key pressed while the ring holds the keyboard: Right and Down light the next slice clockwise,
    // Left and Up the one before, Return, Enter or Space choose the lit one, Escape closes, Backspace
    // goes back a level. The lit slice stays until the pointer moves. False for any other key.
    bool key(int qtKey);
    // How long the keyboard is held at most while the ring is up; the pointer still works after.
    static constexpr std::chrono::seconds keyboardBound{60};

signals:
    void preferencesChanged();
    void shownChanged();
    void messageChanged();
    void stateChanged();
    void shortcutStateChanged();

private:
    void setPreferences(RadialPreferences preferences);
    void keepUnreadableRecord();
    void setMessage(std::optional<QString> message);
    void handleInput(const platform::InputEvent& event);
    void handleShortcutPressed();
    void handleShortcutReleased();
    void handleMouseButton(const platform::InputEvent& event);
    void descend(std::vector<RadialItem> children);
    void ensurePanel();

    Dependencies m_deps;
    Timing m_timing;
    RadialPreferences m_preferences;
    // The stored bytes could not be read: they are kept aside before the first save.
    bool m_storedRecordUnreadable = false;
    GlobalHotKeyRegistrationState m_shortcutState = GlobalHotKeyRegistrationState::inactive;
    bool m_isShown = false;
    std::optional<QString> m_message;
    RadialState m_state;
    QPointer<RadialPanel> m_panel;
    std::unique_ptr<platform::InputMonitor> m_monitor;
    std::unique_ptr<platform::InputMonitor> m_shownMonitor;
    QTimer m_holdTimer;
    QTimer m_tracker;
    QElapsedTimer m_opened;
    bool m_holding = false;
    bool m_previewing = false;
    QPointF m_ringCenter;
    std::optional<std::pair<int, QElapsedTimer>> m_dwell;
    std::unique_ptr<platform::KeyboardHold> m_keyboard;
    // Where the pointer was when a key lit a slice: the tracking leaves that slice lit until it moves.
    std::optional<QPointF> m_keyedAt;
    bool m_listening = false;
    bool m_recording = false;
    bool m_conflict = false;
    bool m_contextApplied = false;
};

} // namespace talvorn
