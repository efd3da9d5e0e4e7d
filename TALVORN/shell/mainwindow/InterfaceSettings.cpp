/*
 * Keeps the current interface record in memory and stores it again as a whole after an accepted
 * change. Loading decodes and checks the saved bytes, then sends any tile migration down the same
 * path as a user's change. The record's setters pass a small edit to update(), directly or through
 * a helper, and it runs on a copy, so a refused edit leaves memory and storage as they were. The
 * folded sidebar groups bypass all this and live under their own key.
 */
#include "TALVORN/shell/mainwindow/InterfaceSettings.h"

#include "TALVORN/shell/mainwindow/SidebarOutline.h"

#include <cmath>
#include <utility>

namespace talvorn {

InterfaceSettings::InterfaceSettings(std::shared_ptr<platform::Defaults> defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(std::move(defaults)) {
    load();
}

QString InterfaceSettings::unreadableMessage() {
    return QStringLiteral("Saved interface choices couldn't be read, so TALVORN is using its defaults. "
                          "Your tools and their data are unchanged.");
}

QString InterfaceSettings::tooLargeMessage() {
    return QStringLiteral("That change to your interface choices wasn't saved, because they would grow "
                          "too large to be read back at the next start. Remove some entries and try again.");
}

void InterfaceSettings::load() {
    const QString key = storageKey;
    const std::optional<QVariant> stored = m_defaults->value(key);
    if (!stored)
        return;

    std::optional<InterfacePreferences> decoded;
    // A value of another kind than data is as unreadable as data that does not decode.
    if (const std::optional<QByteArray> data = m_defaults->data(key);
        data && data->size() <= storedByteLimit) {
        std::expected<InterfacePreferences, QString> record = InterfacePreferences::fromJson(*data);
        if (record && record->isValid())
            decoded = std::move(*record);
    }
    // A value of the wrong kind, one over the limit, one that does not decode and one out of
    // bounds all end here, with m_preferences still holding its defaults.
    if (!decoded) {
        m_issue = unreadableMessage();
        return;
    }
    // Must be in place before the migration: update() compares against m_preferences, and this is
    // the record that stays if the migrated one is refused.
    m_preferences = *decoded;
    const InterfacePreferences migrated = decoded->migratingTiles();
    if (migrated != *decoded) {
        // Can only be refused when the added tiles push the record over the limit; then the message
        // says so and the loaded record stays in use.
        (void)replacePreferences(migrated);
    }
}

QString InterfaceSettings::collapsedGroups() const {
    return m_defaults->string(QString(SidebarOutline::collapsedGroupsKey))
        .value_or(QString(SidebarOutline::defaultCollapsedGroups));
}

void InterfaceSettings::setCollapsedGroups(const QString& groups) {
    const std::optional<QString> stored = m_defaults->string(QString(SidebarOutline::collapsedGroupsKey));
    // Compares with what is stored, not with collapsedGroups(), so choosing the default groups
    // while nothing is stored still writes them and signals.
    if (stored == groups)
        return;
    m_defaults->setValue(QString(SidebarOutline::collapsedGroupsKey), groups);
    emit collapsedGroupsChanged();
}

void InterfaceSettings::setIssue(std::optional<QString> issue) {
    m_issue = std::move(issue);
    emit issueChanged();
}

std::expected<bool, QString>
InterfaceSettings::update(const std::function<void(InterfacePreferences&)>& change) {
    InterfacePreferences copy = m_preferences;
    change(copy);
    // An invalid or unchanged copy leaves issue() alone, so an earlier message stays in sight.
    if (!copy.isValid() || copy == m_preferences)
        return false;
    const QByteArray data = copy.toJson();
    // Matches the check in load(): an encoding of exactly 16384 bytes is stored and can be read
    // back, one of 16385 is refused.
    if (data.size() > storedByteLimit) {
        setIssue(tooLargeMessage());
        return std::unexpected(tooLargeMessage());
    }
    m_defaults->setValue(QString(storageKey), data);
    // Replaced before the signal, so a listener that asks for preferences() gets the new record.
    // An earlier issue is still set at that moment and is cleared just after.
    m_preferences = std::move(copy);
    emit preferencesChanged();
    setIssue(std::nullopt);
    return true;
}

std::expected<bool, QString> InterfaceSettings::replacePreferences(const InterfacePreferences& record) {
    // The edit may borrow its argument by reference because update() calls it before returning and
    // does not keep it.
    return update([&record](InterfacePreferences& p) { p = record; });
}

std::expected<bool, QString> InterfaceSettings::setHomeTiles(const QList<ControlTile>& tiles) {
    return update([&tiles](InterfacePreferences& p) { p.homeTiles = tiles; });
}

std::expected<bool, QString> InterfaceSettings::setPanelTiles(const QList<ControlTile>& tiles) {
    return update([&tiles](InterfacePreferences& p) {
        // While homeTiles is absent the home board mirrors the panel, so the old tiles are copied
        // before the panel changes. With A, B on the panel, setting it to C leaves home on A, B;
        // in the opposite order home would turn to C as well.
        if (!p.homeTiles)
            p.homeTiles = p.panelTiles;
        p.panelTiles = tiles;
    });
}

std::expected<bool, QString> InterfaceSettings::resetPanel() {
    return update([](InterfacePreferences& p) {
        if (!p.homeTiles)
            p.homeTiles = p.panelTiles;
        p.panelTiles = defaultPanelTiles();
        // Absent reads as on, so clearing the three switches shows these parts of the panel again.
        p.panelSearch.reset();
        p.panelNow.reset();
        p.panelNowPlaying.reset();
    });
}

std::expected<bool, QString> InterfaceSettings::setPanelOption(PanelOption option, bool on) {
    return update([option, on](InterfacePreferences& p) {
        std::optional<bool>& field = option == PanelOption::search ? p.panelSearch
                                     : option == PanelOption::now  ? p.panelNow
                                                                   : p.panelNowPlaying;
        // On is stored as absent, so a switch turned off and on again leaves the record equal to
        // one that never set it.
        field = on ? std::nullopt : std::optional<bool>(false);
    });
}

std::expected<bool, QString> InterfaceSettings::setMenuBarExtraShown(MenuBarValueKind kind, bool shown) {
    return update([kind, shown](InterfacePreferences& p) {
        QList<MenuBarValueKind> extras = p.menuBarExtras.value_or(QList<MenuBarValueKind>{});
        // Removing first keeps a kind from being listed twice, and showing one again moves it to
        // the end: showing A in A, B gives B, A.
        extras.removeAll(kind);
        if (shown)
            extras.append(kind);
        p.menuBarExtras = extras.isEmpty() ? std::nullopt : std::optional(extras);
    });
}

std::expected<bool, QString> InterfaceSettings::toggleFavorite(TalvornDestination destination) {
    return update([destination](InterfacePreferences& p) {
        QList<TalvornDestination> favorites = p.favoriteDestinations.value_or(QList<TalvornDestination>{});
        if (favorites.contains(destination)) {
            favorites.removeAll(destination);
        } else if (destination != TalvornDestination::home) {
            favorites.append(destination);
        }
        // An empty list becomes absent. Toggling home with no favourites therefore changes
        // nothing, and update() returns false.
        p.favoriteDestinations = favorites.isEmpty() ? std::nullopt : std::optional(favorites);
    });
}

std::expected<bool, QString> InterfaceSettings::hideDestination(TalvornDestination destination) {
    return update([destination](InterfacePreferences& p) {
        if (!p.hiddenDestinations.contains(destination))
            p.hiddenDestinations.append(destination);
    });
}

std::expected<bool, QString> InterfaceSettings::unhideDestination(TalvornDestination destination) {
    return update([destination](InterfacePreferences& p) { p.hiddenDestinations.removeAll(destination); });
}

std::expected<bool, QString> InterfaceSettings::setHapticFeedback(bool on) {
    return update([on](InterfacePreferences& p) { p.hapticFeedback = on; });
}

std::expected<bool, QString> InterfaceSettings::setNotchEnabled(bool on) {
    return update([on](InterfacePreferences& p) { p.notchEnabled = on; });
}

std::expected<bool, QString> InterfaceSettings::turnOnNotch(bool someDisplayHasNotch) {
    return update([someDisplayHasNotch](InterfacePreferences& p) {
        p.notchEnabled = true;
        // This switch is only ever turned on here: when some display has a notch, the user's
        // earlier choice stays.
        if (!someDisplayHasNotch)
            p.notchOnDisplaysWithoutNotch = true;
    });
}

std::expected<bool, QString> InterfaceSettings::setNotchPresence(NotchPresence presence) {
    return update([presence](InterfacePreferences& p) { p.notchPresence = presence; });
}

std::expected<bool, QString> InterfaceSettings::setNotchHoverDelay(double seconds) {
    // Twentieths are rounded as whole numbers so that 0.35 stays the double closest to 0.35.
    const double rounded = std::round(seconds * 20.0) / 20.0;
    // For 0.37 the product is 7.4, which rounds to 7 and is stored as 0.35. Nothing is clamped
    // here; bounds are left to the validation in update().
    return update([rounded](InterfacePreferences& p) { p.notchHoverDelay = rounded; });
}

std::expected<bool, QString> InterfaceSettings::setNotchScreen(std::optional<NotchScreen> screen) {
    return update([screen](InterfacePreferences& p) { p.notchScreen = screen; });
}

std::expected<bool, QString> InterfaceSettings::setNotchNotifications(bool on) {
    return setNotchOption(&InterfacePreferences::notchNotifications, on);
}

std::expected<bool, QString> InterfaceSettings::setNotchReplacesIndicator(bool on) {
    return setNotchOption(&InterfacePreferences::notchReplacesIndicator, on);
}

std::expected<bool, QString> InterfaceSettings::setNotchFocus(bool on) {
    return setNotchOption(&InterfacePreferences::notchFocus, on);
}

std::expected<bool, QString> InterfaceSettings::setNotchCalendar(bool on) {
    return setNotchOption(&InterfacePreferences::notchCalendar, on);
}

std::expected<bool, QString> InterfaceSettings::setNotchMirror(bool on) {
    return setNotchOption(&InterfacePreferences::notchMirror, on);
}

std::expected<bool, QString>
InterfaceSettings::setNotchOption(std::optional<bool> InterfacePreferences::*option, bool on) {
    // Stores an explicit true or false, unlike setPanelOption(), so turning on a switch that was
    // absent counts as a change.
    return update([option, on](InterfacePreferences& p) { p.*option = on; });
}

std::expected<bool, QString> InterfaceSettings::setActivityShown(const QString& kind, bool shown) {
    return update([&kind, shown](InterfacePreferences& p) {
        QStringList hidden = p.notchHiddenActivities.value_or(QStringList{});
        hidden.removeAll(kind);
        if (!shown)
            hidden.append(kind);
        p.notchHiddenActivities = hidden.isEmpty() ? std::nullopt : std::optional(hidden);
        // Written as an explicit value, so showing calls can be stored as a change even when they
        // were never in the hidden list.
        if (kind == callActivityKind)
            p.notchCalls = shown;
    });
}

std::expected<bool, QString> InterfaceSettings::toggleNotchShortcut(const QString& name) {
    return update([&name](InterfacePreferences& p) {
        QStringList shortcuts = p.notchShortcuts.value_or(QStringList{});
        // Removal is tested first, so a chosen name can be taken out of a full list. With four
        // others chosen, a fifth name passes both branches and update() returns false without a
        // message.
        if (shortcuts.contains(name)) {
            shortcuts.removeAll(name);
            p.notchShortcuts = shortcuts.isEmpty() ? std::nullopt : std::optional(shortcuts);
        } else if (shortcuts.size() < InterfacePreferences::mostNotchShortcuts) {
            shortcuts.append(name);
            p.notchShortcuts = shortcuts;
        }
    });
}

std::expected<bool, QString> InterfaceSettings::resetNotchShortcuts() {
    return update([](InterfacePreferences& p) { p.notchShortcuts.reset(); });
}

} // namespace talvorn
