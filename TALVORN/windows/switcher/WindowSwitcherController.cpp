// The controller's state, its stored preferences and its shortcuts; the session flow, the panel and
// the previews are in WindowSwitcherControllerSession.cpp.
#include "TALVORN/windows/switcher/WindowSwitcherController.h"

#include "TALVORN/windows/switcher/SwitcherHost.h"
#include "TALVORN/windows/switcher/SwitcherInputService.h"
#include "TALVORN/windows/switcher/SwitcherOwnWindows.h"
#include "TALVORN/windows/switcher/SwitcherPanel.h"
#include "TALVORN/windows/switcher/SwitcherWindowInventory.h"
#include "platform/defaults/Defaults.h"
#include "platform/previews/WindowPreviews.h"
#include "platform/windows/WindowSystem.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QScreen>
#include <QWindow>

namespace talvorn {

namespace {

Q_LOGGING_CATEGORY(lcSwitcher, "talvorn.WindowSwitcher")

quint64 steadyNanoseconds() {
    // A steady clock does not go back when the system time is changed, so a larger stamp is always
    // a later or equal moment. Its start is arbitrary, so stamps mean nothing outside their
    // comparison.
    return quint64(std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                       .count());
}

} // namespace

// Missing dependencies get working defaults: the steady clock, the real cursor, and this process's
// id when ownPid is 0. The order of the body matters: the preferences are loaded and the input
// callbacks set before the last line applies the shortcuts, which can start the input service.
WindowSwitcherController::WindowSwitcherController(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_host(dependencies.host)
    , m_defaults(std::move(dependencies.defaults))
    , m_windowSystem(dependencies.windowSystem)
    , m_inputFacility(dependencies.input)
    , m_previews(dependencies.previews)
    , m_uptime(dependencies.uptime ? std::move(dependencies.uptime) : std::function<quint64()>(steadyNanoseconds))
    , m_pointer(dependencies.pointer ? std::move(dependencies.pointer) : [] { return QCursor::pos(); })
    , m_ownPid(dependencies.ownPid ? dependencies.ownPid : QCoreApplication::applicationPid()) {
    // Both window sources receive the same clock, so focus times of own and foreign windows can be
    // compared with each other.
    m_inventory = std::make_unique<SwitcherWindowInventory>(m_windowSystem, m_uptime, m_ownPid);
    m_ownWindows = std::make_unique<SwitcherOwnWindows>(m_uptime, qint32(m_ownPid), std::move(dependencies.topLevels));
    m_input = std::make_unique<SwitcherInputService>(m_inputFacility);
    // Set directly, without the signal, since nobody can be connected yet.
    m_hasScreenAccess = m_previews && m_previews->canCapture();
    m_refreshTimer.setInterval(refreshInterval);
    connect(&m_refreshTimer, &QTimer::timeout, this, &WindowSwitcherController::refresh);
    m_picturesTimer.setSingleShot(true);
    m_picturesTimer.setInterval(dependencies.picturesKeptAfterSession);
    connect(&m_picturesTimer, &QTimer::timeout, this, [this] {
        // A session may have been presented again by the time the timer fires; its pictures then
        // stay.
        if (!m_isPresented)
            m_picturesKept.reset();
    });

    load();

    m_input->onStep = [this](int step, bool currentApp) { present(step, true, currentApp); };
    m_input->onModifiers = [this](quint32 modifiers) { modifiersDidChange(modifiers); };
    m_input->onCancel = [this] {
        // A session that is still loading counts as open and is ended too. With no session there
        // is still the keyboard to let go.
        if (m_isPresented || m_isLoading)
            endSession();
        else
            m_input->releaseKeyboard();
    };
    m_input->onFocus = [this](quint32 window) { focusDidChange(window); };
    m_input->onKey = [this](const platform::HeldKey& key) { handlePanelKey(key); };

    // The host is optional. Without one, applyShortcuts() returns at once, so it neither enables
    // the switcher nor starts the input service.
    if (m_host) {
        // Queued: the model's change is stored before the shortcuts are applied again.
        for (auto signal : {&SwitcherHost::moduleStatesChanged, &SwitcherHost::activeShortcutRecordersChanged,
                            &SwitcherHost::windowShortcutsChanged, &SwitcherHost::switcherShortcutConflictsChanged})
            connect(m_host, signal, this, [this] { applyShortcuts(false); }, Qt::QueuedConnection);
        // Only a refused key is tried again: a held one stays held, and an open switcher stays open.
        connect(m_host, &SwitcherHost::windowManagerChanged, this, [this] {
            applyShortcuts(m_registrationState == GlobalHotKeyRegistrationState::conflict ||
                           m_currentAppRegistrationState == GlobalHotKeyRegistrationState::conflict);
        }, Qt::QueuedConnection);
    }
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
            // The window is null when focus leaves this application, and focus changes during a
            // presented session are not stamped, so they do not disturb the recency order.
            if (window && m_isEnabled && !m_isPresented)
                m_ownWindows->markFocused();
        });
        connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            // Coming back to the front is the moment to read again what may have changed
            // elsewhere: the permission, the capture ability, the running applications and the
            // shortcuts.
            if (state != Qt::ApplicationActive)
                return;
            if (m_host)
                m_host->refreshWindowPermission();
            setHasScreenAccess(m_previews && m_previews->canCapture());
            refreshApplications();
            applyShortcuts(false);
        });
        // A change of screens ends the session rather than adjusting it.
        connect(application, &QGuiApplication::screenAdded, this, [this] { endSession(); });
        connect(application, &QGuiApplication::screenRemoved, this, [this] { endSession(); });
        connect(application, &QGuiApplication::primaryScreenChanged, this, [this] { endSession(); });
    }
    applyShortcuts(false);
}

// Whatever could still call back is silenced first: the timers are stopped, and raising the
// activation generation makes a waiting check return without reporting.
WindowSwitcherController::~WindowSwitcherController() {
    m_refreshTimer.stop();
    m_picturesTimer.stop();
    m_picturesKept.reset();
    m_inventory->cancelActivation();
    if (m_panel) {
        // Disconnected before deletion, so that signals the panel sends while it is destroyed do
        // not reach a controller that is itself being torn down.
        m_panel->disconnect(this);
        delete m_panel.data();
    }
    m_input->stop();
}

QString WindowSwitcherController::windowManagerName() const {
    return m_windowSystem.windowManagerName();
}

void WindowSwitcherController::load() {
    // Missing, oversized, undecodable or invalid data gives the defaults; the stored bytes stay until
    // the next accepted change replaces them.
    SwitcherPreferences loaded;
    if (m_defaults) {
        if (const std::optional<QByteArray> data = m_defaults->data(preferencesKey);
            data && data->size() <= preferencesSizeLimit) {
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(*data, &error);
            if (error.error == QJsonParseError::NoError) {
                // Data that decodes but fails isValid() falls back to the defaults without a log
                // line; the warning is for data that cannot be decoded.
                if (auto decoded = SwitcherPreferences::fromJson(document.object()); decoded && decoded->isValid())
                    loaded = std::move(*decoded);
                else if (!decoded)
                    qCWarning(lcSwitcher, "The stored switcher preferences are unreadable (%s); the defaults apply.",
                              qUtf8Printable(decoded.error().message));
            }
        }
    }
    m_preferences = std::move(loaded);
}

// The one path by which the setters below change the preferences. A rejected candidate leaves both
// the current and the stored preferences untouched and sets a message; an accepted one clears the
// message.
bool WindowSwitcherController::commit(const SwitcherPreferences& candidate) {
    // Tested ahead of the general validity check, so that a bad shortcut gets its own explanation.
    if (candidate.shortcut && !SwitcherPreferences::obeysShortcutRule(*candidate.shortcut)) {
        setMessage(shortcutRuleMessage);
        return false;
    }
    if (!candidate.isValid()) {
        setMessage(invalidSettingsMessage);
        return false;
    }
    // Only the signal depends on a real difference. An unchanged candidate is still written, which
    // replaces stored data that load() could not use.
    if (candidate != m_preferences) {
        m_preferences = candidate;
        emit preferencesChanged();
    }
    if (m_defaults)
        m_defaults->setValue(preferencesKey, candidate.encoded());
    setMessage(std::nullopt);
    applyShortcuts(false);
    return true;
}

// Like the other setters, it ends the session, edits a copy and hands that to commit(), so a
// refused edit never shows in m_preferences. No value removes the shortcut.
void WindowSwitcherController::setShortcut(const std::optional<KeyboardShortcut>& shortcut) {
    endSession();
    SwitcherPreferences copy = m_preferences;
    copy.shortcut = shortcut;
    commit(copy);
}

void WindowSwitcherController::resetShortcut() {
    setShortcut(SwitcherPreferences::defaultShortcut());
}

void WindowSwitcherController::setFlag(Flag flag, bool value) {
    endSession();
    SwitcherPreferences copy = m_preferences;
    switch (flag) {
    case Flag::includeMinimized:
        copy.includeMinimized = value;
        break;
    case Flag::includeHidden:
        copy.includeHidden = value;
        break;
    case Flag::showsPreviews:
        copy.showsPreviews = value;
        break;
    }
    commit(copy);
}

void WindowSwitcherController::updateOptions(const std::function<void(SwitcherOptions&)>& edit) {
    endSession();
    SwitcherPreferences copy = m_preferences;
    SwitcherOptions options = copy.options();
    edit(options);
    // The whole edited set is stored, not just the option that changed.
    copy.advanced = options;
    commit(copy);
}

void WindowSwitcherController::updatePreferences(const std::function<void(SwitcherPreferences&)>& edit) {
    endSession();
    SwitcherPreferences copy = m_preferences;
    edit(copy);
    commit(copy);
}

// Asks the host afresh instead of relying on m_isEnabled. When the module is not usable, or there
// is no host, the shortcuts are brought up to date and an open session ends before the caller gets
// false.
bool WindowSwitcherController::ensureAvailable() {
    if (m_host) {
        m_host->refreshWindowPermission();
        if (m_host->isSwitcherModuleUsable())
            return true;
    }
    applyShortcuts(false);
    endSession();
    return false;
}

// Compares the wanted configuration with the one applied last and, when they differ or `force` is
// set, ends the session and registers everything again. It is called from many signals, so the
// unchanged case must stay without side effects on an open session.
void WindowSwitcherController::applyShortcuts(bool force) {
    if (!m_host)
        return;
    setEnabledValue(m_host->isSwitcherModuleUsable());
    // While a shortcut recorder is active the keys are given up, yet m_isEnabled stays true: one
    // active recorder gives `wanted` false on a usable module.
    const bool wanted = m_isEnabled && m_host->activeShortcutRecorders() == 0;
    const std::optional<KeyboardShortcut> primary = m_preferences.shortcut;
    const std::optional<KeyboardShortcut> secondary = m_preferences.options().currentAppShortcut;
    if (primary != m_configuredShortcut || secondary != m_configuredCurrentAppShortcut)
        m_input->stop();
    // The host gets the new pair before the conflicts are read, so the answer is about these
    // shortcuts and not the previous ones.
    m_host->setSwitcherShortcuts(primary, secondary);
    const QSet<QString> conflicts = m_host->switcherShortcutConflicts();
    const bool primaryConflict = conflicts.contains(QStringLiteral("primary"));
    const bool secondaryConflict = conflicts.contains(QStringLiteral("currentApp"));
    // m_configuredOnce lets the first call through even if the wanted values equal the initial
    // members. Host signals arrive here often, and this return keeps them from closing an open
    // switcher.
    if (!force && m_configuredOnce && wanted == m_configuredEnabled && primary == m_configuredShortcut &&
        secondary == m_configuredCurrentAppShortcut && primaryConflict == m_configuredConflict &&
        secondaryConflict == m_configuredSecondaryConflict)
        return;

    endSession();
    m_configuredOnce = true;
    m_configuredEnabled = wanted;
    m_configuredShortcut = primary;
    m_configuredCurrentAppShortcut = secondary;
    m_configuredConflict = primaryConflict;
    m_configuredSecondaryConflict = secondaryConflict;
    // The input service is stopped before the host registers its shortcuts and started again only
    // after that, so the two do not hold keys from different configurations.
    m_input->stop();
    m_host->registerGlobalShortcuts();

    if (!wanted) {
        setRegistrationStates(GlobalHotKeyRegistrationState::inactive, GlobalHotKeyRegistrationState::inactive);
        // This also clears the focus history, even when only a recorder was opened: afterwards
        // windows get new identifiers and start with recency 0.
        m_inventory->forget();
        return;
    }
    // A shortcut in conflict is passed as none, so the other can still work. With a conflict on
    // the primary alone, the service starts with the secondary, and the primary's state is set to
    // conflict below.
    GlobalHotKeyRegistrationState state =
        m_input->start(primaryConflict ? std::nullopt : primary, secondaryConflict ? std::nullopt : secondary);
    GlobalHotKeyRegistrationState currentAppState =
        secondaryConflict ? GlobalHotKeyRegistrationState::conflict : m_input->currentAppRegistrationState();
    if (primaryConflict)
        state = GlobalHotKeyRegistrationState::conflict;
    setRegistrationStates(state, currentAppState);
    noteFrontmostFocus(nullptr);
}

void WindowSwitcherController::requestScreenAccess() {
    // Reads the capture ability again; without a preview service the answer is no.
    setHasScreenAccess(m_previews && m_previews->canCapture());
}

void WindowSwitcherController::refreshApplications() {
    QList<SwitcherApplication> applications = SwitcherApplication::running(m_windowSystem);
    // Sorted before it is compared, because the comparison in setApplications() depends on order:
    // the same applications listed differently would otherwise count as a change.
    SwitcherApplication::sortByName(applications);
    setApplications(std::move(applications));
}

// This and the setters below store the value before they emit, so a listener reads the new one,
// and an equal value emits nothing. Writing a member directly would leave listeners with the old
// state.
void WindowSwitcherController::setHasScreenAccess(bool access) {
    if (access == m_hasScreenAccess)
        return;
    m_hasScreenAccess = access;
    emit hasScreenAccessChanged();
}

void WindowSwitcherController::setApplications(QList<SwitcherApplication> applications) {
    if (applications == m_applications)
        return;
    m_applications = std::move(applications);
    emit applicationsChanged();
}

void WindowSwitcherController::setMessage(std::optional<QString> message) {
    if (message == m_message)
        return;
    m_message = std::move(message);
    emit messageChanged();
}

void WindowSwitcherController::setCommandMessage(std::optional<QString> message) {
    if (message == m_commandMessage)
        return;
    m_commandMessage = std::move(message);
    emit commandMessageChanged();
}

void WindowSwitcherController::setPresented(bool presented) {
    if (presented == m_isPresented)
        return;
    m_isPresented = presented;
    emit isPresentedChanged();
}

void WindowSwitcherController::setLoading(bool loading) {
    if (loading == m_isLoading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void WindowSwitcherController::setWindowsValue(QList<SwitcherWindow> windows) {
    if (windows == m_windows)
        return;
    m_windows = std::move(windows);
    emit windowsChanged();
}

void WindowSwitcherController::setSelectedID(const std::optional<QUuid>& id) {
    if (id == m_selectedID)
        return;
    m_selectedID = id;
    emit selectedIDChanged();
}

void WindowSwitcherController::setThumbnails(QHash<QUuid, QImage> thumbnails) {
    // This returns only when both sets are empty. Images are not compared, so a non-empty set is
    // always stored and announced, even with the same keys.
    if (thumbnails.keys() == m_thumbnails.keys() && thumbnails.isEmpty())
        return;
    m_thumbnails = std::move(thumbnails);
    emit thumbnailsChanged();
}

void WindowSwitcherController::setRegistrationStates(GlobalHotKeyRegistrationState primary,
                                                     GlobalHotKeyRegistrationState currentApp) {
    // The two states are stored and announced one after the other; a listener to the first signal
    // can still read the previous state of the second.
    if (primary != m_registrationState) {
        m_registrationState = primary;
        emit registrationStateChanged();
    }
    if (currentApp != m_currentAppRegistrationState) {
        m_currentAppRegistrationState = currentApp;
        emit currentAppRegistrationStateChanged();
    }
}

void WindowSwitcherController::setEnabledValue(bool enabled) {
    if (enabled == m_isEnabled)
        return;
    m_isEnabled = enabled;
    emit isEnabledChanged();
    // The first press then finds its panel made.
    if (enabled)
        QTimer::singleShot(0, this, [this] {
            // Runs from the event loop, after the current call has finished, so a switcher enabled
            // in the constructor makes its panel once construction is over. It may have been
            // disabled again by then, hence the second test.
            if (m_isEnabled)
                preparePanel();
        });
}

} // namespace talvorn
