#pragma once

#include "TALVORN/shortcuts/GlobalHotKeyRegistrationState.h"
#include "TALVORN/shortcuts/KeyboardShortcut.h"
#include "TALVORN/windows/switcher/SwitcherApplication.h"
#include "TALVORN/windows/switcher/SwitcherFilterContext.h"
#include "TALVORN/windows/switcher/SwitcherPreferences.h"
#include "TALVORN/windows/switcher/SwitcherWindow.h"
#include "TALVORN/windows/switcher/SwitcherWindowCommand.h"
#include "platform/previews/WindowPreviews.h"
#include "platform/switcherinput/SwitcherInput.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUuid>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn {

namespace platform {
class Defaults;
class WindowPreviews;
class WindowSystem;
} // namespace platform

class SwitcherHost;
class SwitcherInputService;
class SwitcherOwnWindows;
class SwitcherPanel;
class SwitcherWindowInventory;

// The one object behind the window switcher: its published state (the panel, the settings and the
// Windows page observe it), its stored preferences, its two global shortcuts while the Window Switcher
// module is on, and the sessions in which a held shortcut (or a page's button) opens the panel, steps
// through the windows and brings the chosen one forward.
//
// Created once at start-up with the application model (through SwitcherHost) and kept for the life of
// the process. Main thread only. The keyboard is held for the length of a session, so every key comes
// here whichever window has the focus; the session lets it go before a window is activated.
class WindowSwitcherController final : public QObject {
    Q_OBJECT

public:
    static inline const QString preferencesKey = QStringLiteral("talvorn.windowSwitcher.v1");
    static constexpr qsizetype preferencesSizeLimit = 131072;
    static constexpr std::chrono::milliseconds refreshInterval{1000};
    static constexpr std::chrono::milliseconds closeCheckDelay{700};

    static constexpr int previewWidth = 720;
    static constexpr int previewMaxHeight = 640;

    static inline const QString shortcutRuleMessage = QStringLiteral(
        "Use Option, Control, or Command. Keep Shift for switching backward and Return for confirmation.");
    static inline const QString invalidSettingsMessage = QStringLiteral("These switcher settings are invalid.");

    enum class Flag { includeMinimized, includeHidden, showsPreviews };

    struct Dependencies {
        // The application model; null leaves the switcher off.
        SwitcherHost* host = nullptr;
        std::shared_ptr<platform::Defaults> defaults;
        platform::WindowSystem& windowSystem;
        platform::SwitcherInput& input;
        // May be null: no previews.
        platform::WindowPreviews* previews = nullptr;
        // Monotonic nanoseconds; the steady clock when empty.
        std::function<quint64()> uptime;
        // The pointer in Qt's global coordinates; QCursor::pos() when empty.
        std::function<QPoint()> pointer;
        // The application's top-level windows; QApplication's when empty.
        std::function<QList<QWidget*>()> topLevels;
        // This process; QCoreApplication's when 0.
        qint64 ownPid = 0;
        // How long the window pictures stay kept after a session: keeping them makes the X server set
        // every window's picture aside and letting go has it draw every window again, work that would
        // otherwise hold up the panel of a switch made soon after.
        std::chrono::milliseconds picturesKeptAfterSession{10'000};
    };

    explicit WindowSwitcherController(Dependencies dependencies, QObject* parent = nullptr);
    ~WindowSwitcherController() override;

    // Published state.
    const SwitcherPreferences& preferences() const { return m_preferences; }
    GlobalHotKeyRegistrationState registrationState() const { return m_registrationState; }
    // The running window manager's name, for the sentence about a shortcut it may hold; empty when none
    // says.
    QString windowManagerName() const;
    GlobalHotKeyRegistrationState currentAppRegistrationState() const { return m_currentAppRegistrationState; }
    bool isEnabled() const { return m_isEnabled; }
    bool hasScreenAccess() const { return m_hasScreenAccess; }
    void setHasScreenAccess(bool access);
    const std::optional<QString>& message() const { return m_message; }
    const QList<SwitcherApplication>& applications() const { return m_applications; }
    void setApplications(QList<SwitcherApplication> applications);
    const QList<SwitcherWindow>& windows() const { return m_windows; }
    const std::optional<QUuid>& selectedID() const { return m_selectedID; }
    void setSelectedID(const std::optional<QUuid>& id);
    const QHash<QUuid, QImage>& thumbnails() const { return m_thumbnails; }
    bool isPresented() const { return m_isPresented; }
    bool isLoading() const { return m_isLoading; }
    const QString& query() const { return m_query; }
    // Narrows the list at once (the panel's search field writes it).
    void setQuery(const QString& query);
    const std::optional<QString>& commandMessage() const { return m_commandMessage; }
    int gridColumns() const { return m_gridColumns; }
    int searchFocusRequest() const { return m_searchFocusRequest; }
    // Not published: whether releasing the shortcut's modifiers confirms the selection.
    bool usesHeldModifier() const { return m_usesHeldModifier; }
    const SwitcherFilterContext& filterContext() const { return m_filterContext; }
    // The open panel; null while none is shown.
    SwitcherPanel* panel() const;
    SwitcherHost* host() const { return m_host; }
    // The application's user defaults, which also keep the settings view's page; may be null.
    const std::shared_ptr<platform::Defaults>& defaults() const { return m_defaults; }
    // The process whose windows are TALVORN's own.
    qint64 ownPid() const { return m_ownPid; }

    // Opens the switcher, or steps the selection when it is open. Pages and menus pass (0, false,
    // false); the held shortcut passes its step, true, and whether it was the current-application one.
    void present(int steps = 0, bool fromShortcut = false, bool currentApp = false);
    void moveSelection(int steps);
    // The given window, else the selected one.
    void confirm(const std::optional<QUuid>& id = std::nullopt);
    void performCommand(SwitcherWindowCommand command, const QUuid& id);
    void endSession();
    // Command-F or the footer's search button: the search field takes the keys from now on.
    void focusSearch();
    // A key pressed while the panel is open; answers whether the switcher acted on it.
    bool handlePanelKey(const platform::HeldKey& key);

    // Registers the switcher's shortcuts again when anything they depend on changed (always when
    // forced); a changed configuration ends an open session.
    void applyShortcuts(bool force);
    bool ensureAvailable();

    // Preference setters: each ends an open session, checks the whole record, then publishes, stores
    // and applies it, or publishes why it was refused.
    void setShortcut(const std::optional<KeyboardShortcut>& shortcut);
    void resetShortcut();
    void useOptionTab() { resetShortcut(); }
    void setFlag(Flag flag, bool value);
    void setShowsPreviews(bool value) { setFlag(Flag::showsPreviews, value); }
    void updateOptions(const std::function<void(SwitcherOptions&)>& edit);
    void updatePreferences(const std::function<void(SwitcherPreferences&)>& edit);

    // Window pictures need nothing to be granted on X11; this reads again whether they can be taken.
    void requestScreenAccess();
    // The running applications, sorted by name, for the settings' application lists.
    void refreshApplications();

signals:
    void preferencesChanged();
    void registrationStateChanged();
    void currentAppRegistrationStateChanged();
    void isEnabledChanged();
    void hasScreenAccessChanged();
    void messageChanged();
    void applicationsChanged();
    void windowsChanged();
    void selectedIDChanged();
    void thumbnailsChanged();
    void isPresentedChanged();
    void isLoadingChanged();
    void queryChanged();
    void commandMessageChanged();
    void gridColumnsChanged();
    void searchFocusRequestChanged();
    // The panel was shown (also again for a message after a failed activation).
    void panelShown();
    // Releasing the held modifiers switches, or no longer does (a card command or a message ended it).
    void usesHeldModifierChanged();

private:
    void load();
    bool commit(const SwitcherPreferences& candidate);
    void setMessage(std::optional<QString> message);
    void setCommandMessage(std::optional<QString> message);
    void setPresented(bool presented);
    void setUsesHeldModifier(bool uses);
    void setLoading(bool loading);
    void setWindowsValue(QList<SwitcherWindow> windows);
    void setThumbnails(QHash<QUuid, QImage> thumbnails);
    void setRegistrationStates(GlobalHotKeyRegistrationState primary, GlobalHotKeyRegistrationState currentApp);
    void setEnabledValue(bool enabled);

    QList<SwitcherWindow> collectWindows();
    void runSession(std::optional<QUuid> focused, bool currentApp);
    void refresh();
    void applyQuery();
    void queryDidChange(const QString& previous);
    void modifiersDidChange(quint32 modifiers);
    void focusDidChange(quint32 window);
    bool shortcutModifiersHeld(quint32 modifiers) const;
    void showPanel();
    // Makes the kept panel, hidden, when there is none yet.
    void preparePanel();
    // The panel's first frame of the session is painted: the previews may start.
    void panelFramed();
    void closePanel();
    void startActivation(const SwitcherWindow& window);
    void activationFinished(std::optional<QString> message);
    void schedulePreviews();
    void captureNext(quint64 generation, QUuid session, QList<SwitcherWindow> pending);
    std::optional<QUuid> noteFrontmostFocus(std::optional<qint32>* frontmostPid);

    SwitcherHost* m_host;
    std::shared_ptr<platform::Defaults> m_defaults;
    platform::WindowSystem& m_windowSystem;
    platform::SwitcherInput& m_inputFacility;
    platform::WindowPreviews* m_previews;
    // Held while a session shows previews; windows are not kept off screen otherwise.
    std::unique_ptr<platform::WindowPreviews::Keeping> m_picturesKept;
    std::function<quint64()> m_uptime;
    std::function<QPoint()> m_pointer;
    qint64 m_ownPid;
    std::unique_ptr<SwitcherWindowInventory> m_inventory;
    std::unique_ptr<SwitcherOwnWindows> m_ownWindows;
    std::unique_ptr<SwitcherInputService> m_input;

    SwitcherPreferences m_preferences;
    GlobalHotKeyRegistrationState m_registrationState = GlobalHotKeyRegistrationState::inactive;
    GlobalHotKeyRegistrationState m_currentAppRegistrationState = GlobalHotKeyRegistrationState::inactive;
    bool m_isEnabled = false;
    bool m_hasScreenAccess = false;
    std::optional<QString> m_message;
    QList<SwitcherApplication> m_applications;
    QList<SwitcherWindow> m_windows;
    std::optional<QUuid> m_selectedID;
    QHash<QUuid, QImage> m_thumbnails;
    bool m_isPresented = false;
    bool m_isLoading = false;
    QString m_query;
    std::optional<QString> m_commandMessage;
    int m_gridColumns = 1;
    int m_searchFocusRequest = 0;

    QList<SwitcherWindow> m_orderedWindows;
    SwitcherFilterContext m_filterContext;
    bool m_currentAppSession = false;
    std::optional<KeyboardShortcut> m_activeShortcut;
    QUuid m_sessionID = QUuid::createUuid();
    int m_pendingSteps = 0;
    bool m_commitWhenLoaded = false;
    bool m_usesHeldModifier = false;
    bool m_searchRowAdded = false;
    bool m_activationPending = false;
    bool m_commandRunning = false;
    QPointer<QWidget> m_presentingWindow;
    // Kept for the controller's life; shown only while `m_panelOpen`.
    QPointer<SwitcherPanel> m_panel;
    bool m_panelOpen = false;
    bool m_previewsWaitForFrame = false;
    QTimer m_refreshTimer;
    QTimer m_picturesTimer;

    quint64 m_previewGeneration = 0;
    bool m_previewRunning = false;
    QSet<QUuid> m_previewAttempts;
    QSet<QUuid> m_previewTargetIDs;

    std::optional<KeyboardShortcut> m_configuredShortcut;
    std::optional<KeyboardShortcut> m_configuredCurrentAppShortcut;
    bool m_configuredEnabled = false;
    bool m_configuredConflict = false;
    bool m_configuredSecondaryConflict = false;
    bool m_configuredOnce = false;
};

} // namespace talvorn
