#pragma once

#include "TALVORN/launcher/search/LauncherEntry.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

namespace talvorn {

// What TALVORN itself offers the launcher: its pages, the session's commands and the user's scripts.
// Built on the main thread at every opening, so everything here is cheap and bounded.

// One entry per main-window page but home, in the pages' order.
QList<LauncherEntry> pageEntries();
// One entry per session command, found by its extra words too.
QList<LauncherEntry> systemCommandEntries();

// One of TALVORN's own commands (those the radial menu runs), as the application describes it.
struct LauncherCommand {
    // The stored name ("leftHalf"), which the row hands back to be run.
    QString name;
    QString title;
    QString symbol;
    // One word the command is also found by ("Window", "Capture").
    QString label;
    // The row's subtitle ("Windows", "Media").
    QString group;
};
LauncherEntry commandEntry(const LauncherCommand& command);

// A script of the scripts folder: the file, its title and the emoji it asks to be shown with.
struct LauncherScript {
    QUrl url;
    QString title;
    std::optional<QString> icon;
    bool operator==(const LauncherScript&) const = default;
};

inline constexpr qsizetype mostScripts = 200;
inline constexpr qsizetype scriptCharacters = 4000;

// "$XDG_DATA_HOME/TALVORN/Scripts".
QString launcherScriptsFolder();
// The value of the first metadata line "@raycast.<key>" or "@talvorn.<key>" that has one, trimmed.
std::optional<QString> scriptValue(const QString& key, const QString& text);
// The folder's first 200 items, in listing order, whose names do not start with a dot. Only regular
// files are opened, without waiting and at most their first 4000 characters: a FIFO, a device or a
// folder is listed under its name but never read. An unreadable folder lists nothing.
QList<LauncherScript> loadScripts(const QString& folder);
LauncherEntry scriptEntry(const LauncherScript& script);

} // namespace talvorn
