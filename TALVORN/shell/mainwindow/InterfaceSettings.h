#pragma once

#include "TALVORN/shell/mainwindow/InterfacePreferences.h"
#include "platform/defaults/Defaults.h"

#include <QLatin1StringView>
#include <QObject>
#include <QString>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn {

// The interface choices as the application uses them: loaded once, validated, published, and
// stored again as one whole record after every accepted change. Every writer goes through update().
//
// Stored data that cannot be read is reported in issue() and left as it is until the first
// accepted change stores a whole new record over it. Main thread only.
class InterfaceSettings final : public QObject {
    Q_OBJECT

public:
    static constexpr QLatin1StringView storageKey{"talvorn.interface.v1"};
    // The reader decodes nothing longer, so no change may store more.
    static constexpr qsizetype storedByteLimit = 16'384;

    // The switches of the menu-bar panel; absent reads as on.
    enum class PanelOption { search, now, nowPlaying };

    // Loads the record; never fails.
    explicit InterfaceSettings(std::shared_ptr<platform::Defaults> defaults, QObject* parent = nullptr);

    // Always a record that passed validation.
    const InterfacePreferences& preferences() const { return m_preferences; }
    // A sentence for the user about the stored record, or none.
    const std::optional<QString>& issue() const { return m_issue; }
    // A page dismisses the message with none.
    void setIssue(std::optional<QString> issue);
    const std::shared_ptr<platform::Defaults>& defaults() const { return m_defaults; }

    // Applies `change` to a copy; stores and publishes it when it is valid, differs from the current
    // record and fits the reader's limit. True when stored, false when the change was invalid or
    // changed nothing (the caller's control just shows the current record again). A change whose
    // encoding would not fit is refused with a sentence, which also goes to issue() so the user
    // learns why it did not stick.
    std::expected<bool, QString> update(const std::function<void(InterfacePreferences&)>& change);

    std::expected<bool, QString> replacePreferences(const InterfacePreferences& record);
    std::expected<bool, QString> setHomeTiles(const QList<ControlTile>& tiles);
    // A home board that follows the panel keeps the panel's current tiles.
    std::expected<bool, QString> setPanelTiles(const QList<ControlTile>& tiles);
    std::expected<bool, QString> resetPanel();
    std::expected<bool, QString> setPanelOption(PanelOption option, bool on);
    std::expected<bool, QString> setMenuBarExtraShown(MenuBarValueKind kind, bool shown);
    // Home is never a favourite.
    std::expected<bool, QString> toggleFavorite(TalvornDestination destination);
    // A page already hidden stays hidden once.
    std::expected<bool, QString> hideDestination(TalvornDestination destination);
    std::expected<bool, QString> unhideDestination(TalvornDestination destination);
    std::expected<bool, QString> setHapticFeedback(bool on);
    std::expected<bool, QString> setNotchEnabled(bool on);
    // Turns the island on, also for displays without a notch when none of the connected ones has one.
    std::expected<bool, QString> turnOnNotch(bool someDisplayHasNotch);
    std::expected<bool, QString> setNotchPresence(NotchPresence presence);
    // Rounded to the nearest 0.05 second, halves away from zero.
    std::expected<bool, QString> setNotchHoverDelay(double seconds);
    std::expected<bool, QString> setNotchScreen(std::optional<NotchScreen> screen);
    std::expected<bool, QString> setNotchNotifications(bool on);
    std::expected<bool, QString> setNotchReplacesIndicator(bool on);
    std::expected<bool, QString> setNotchFocus(bool on);
    std::expected<bool, QString> setNotchCalendar(bool on);
    std::expected<bool, QString> setNotchMirror(bool on);
    // Writes one of the island's switches, chosen by the caller.
    std::expected<bool, QString> setNotchOption(std::optional<bool> InterfacePreferences::*option, bool on);
    // Shows or hides one kind of island activity, named as the island stores it; showing or hiding
    // calls also switches the island's call option to match.
    std::expected<bool, QString> setActivityShown(const QString& kind, bool shown);
    // Adds the name while fewer than four are chosen; removes it when present.
    std::expected<bool, QString> toggleNotchShortcut(const QString& name);
    std::expected<bool, QString> resetNotchShortcuts();

    static constexpr QLatin1StringView callActivityKind{"call"};

    // The folded sidebar groups, comma-joined, as stored in the defaults under
    // SidebarOutline::collapsedGroupsKey (not part of the record above), or the default while none are
    // stored. Every main window's sidebar shows the same folds, so they change only here and
    // collapsedGroupsChanged tells every sidebar at once.
    QString collapsedGroups() const;
    void setCollapsedGroups(const QString& groups);

    static QString unreadableMessage();
    static QString tooLargeMessage();

signals:
    void preferencesChanged();
    void issueChanged();
    void collapsedGroupsChanged();

private:
    void load();

    std::shared_ptr<platform::Defaults> m_defaults;
    InterfacePreferences m_preferences;
    std::optional<QString> m_issue;
};

} // namespace talvorn
