#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace talvorn {

// Where an update check's answer came from.
struct AppUpdateSource {
    enum class Kind {
        // The application's own update feed (an AppImage's zsync control file); `host` names it.
        updateFeed,
        // The application's Flatpak remote.
        flatpak,
        // The system's package cache, read on this computer through PackageKit.
        packageCache,
        // A store's lookup service; `host` names it.
        appStore,
        // The Homebrew cask catalogue; `host` names it.
        catalog,
        none,
    };
    Kind kind = Kind::none;
    QString host;

    // "Update feed (host)", "Flatpak", "System package cache", "Store lookup (host)",
    // "Homebrew catalog (host)", "No update source".
    QString label() const;
    friend bool operator==(const AppUpdateSource&, const AppUpdateSource&) = default;
};

// What the answer says.
struct AppUpdateStatus {
    enum class Kind {
        // `version` is newer than the installed one.
        available,
        // The source gave no usable answer; `text` says why.
        unknown,
        // There was nothing to ask; `text` says why.
        noSource,
        upToDate,
        // `version` is newer but needs the system at `minimum` or newer.
        needsNewerSystem,
    };
    Kind kind = Kind::unknown;
    QString version;
    QString text;
    QString minimum = {};

    static AppUpdateStatus available(const QString& version) { return {Kind::available, version, {}}; }
    static AppUpdateStatus unknown(const QString& text) { return {Kind::unknown, {}, text}; }
    static AppUpdateStatus noSource(const QString& text) { return {Kind::noSource, {}, text}; }
    static AppUpdateStatus upToDate() { return {Kind::upToDate, {}, {}}; }
    static AppUpdateStatus needsNewerSystem(const QString& version, const QString& minimum) {
        return {Kind::needsNewerSystem, version, {}, minimum};
    }

    // One sentence for the row's tip.
    QString detail() const;
    // The row's chip: "2.1 available", "Couldn't tell", "No update source", "Up to date".
    QString chip() const;
    friend bool operator==(const AppUpdateStatus&, const AppUpdateStatus&) = default;
};

// The answer of one update check for one application, filed by the application's identity (its path).
struct AppUpdateResult {
    QString appID;
    AppUpdateSource source;
    AppUpdateStatus status;
    std::optional<QUrl> page;
    friend bool operator==(const AppUpdateResult&, const AppUpdateResult&) = default;
};

} // namespace talvorn
