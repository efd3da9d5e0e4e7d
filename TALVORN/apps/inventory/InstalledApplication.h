#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace talvorn {

// How an application gets its updates.
enum class AppUpdater {
    // Updates itself from an update feed it declares (an AppImage's update information).
    sparkle,
    // Updates itself in the background while it runs.
    electron,
    // Managed by an app store: Flatpak or Snap.
    appStore,
    // A package of the system, updated by the system's updater.
    system,
    unknown,
};

QString appUpdaterRawValue(AppUpdater updater);

// The order in which applications are listed: ignoring case, runs of digits compared by their value
// ("App 9" before "app 10"), whatever the session's locale; negative, zero or positive.
int compareApplicationNames(const QString& a, const QString& b);

// One application the inventory found: a desktop entry (or a bare AppImage) and what its package says
// of it. Identity is the path where the walk found it.
struct InstalledApplication {
    // The entry (or AppImage) where the walk found it, cleaned of "." and ".." but with links kept.
    QUrl url;
    QString name;
    // "Unavailable" when nothing says.
    QString version;
    QString build;
    // The desktop-file id ("org.gnome.Nautilus"), or "Unavailable".
    QString bundleID;
    // Where the application came from: "System package (dpkg)", "Flatpak", "Snap", "AppImage",
    // "Homebrew link" or "Unknown".
    QString sourceHint;
    bool hasUpdateFeed = false;
    // "Application metadata could not be read." when the entry could not be read.
    std::optional<QString> metadataIssue;
    std::optional<QUrl> updateFeed;
    // Installed through an app store (Flatpak or Snap), which keeps it up to date.
    bool hasAppStoreReceipt = false;
    AppUpdater updater = AppUpdater::unknown;
    // A background or helper entry that menus do not show (NoDisplay).
    bool isMenuBarApp = false;
    // The entry's Icon: a name in the icon theme or an absolute path; empty for none.
    QString icon;
    // The dpkg package that installed the entry, or the Flatpak application id; empty for neither.
    QString package;

    QString id() const { return url.path(); }

    // Name, version, build, id, source evidence and path, one a line.
    QString detailsText() const;
    // How to update this application, in a sentence or two.
    QString updateAdvice() const;

    friend bool operator==(const InstalledApplication&, const InstalledApplication&) = default;

    static QString unavailable() { return QStringLiteral("Unavailable"); }
    static QString unreadable() { return QStringLiteral("Application metadata could not be read."); }
};

// One scan: the applications ordered by name, when it finished, at most 30 notes on what was skipped or
// unreadable, and whether a limit cut it short.
struct AppInventorySnapshot {
    QList<InstalledApplication> apps;
    QDateTime capturedAt;
    QStringList issues;
    bool isTruncated = false;
    // The hosts of the Flatpak remotes configured for this user and the system: an update check of a
    // Flatpak application asks them.
    QStringList flatpakRemoteHosts;

    static constexpr int maximumIssues = 30;
};

} // namespace talvorn
