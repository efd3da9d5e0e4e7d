#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace talvorn {

// Finds the desktop entry of the application that the desktop opens a type of file with, as
// freedesktop.org's MIME applications associations have it: the "Default Applications" of the
// mimeapps.list files (desktop-specific ones first, the user's before the system's), then their "Added
// Associations", then the applications' own MimeType lists gathered in each data folder's
// mimeinfo.cache. The folders are parameters, so tests run it on fixture trees. Reads files; for worker
// threads.
class DefaultApplicationLookup final {
public:
    // `configDirs` and `dataDirs` in order of precedence (the user's first); `desktopNames` as
    // XDG_CURRENT_DESKTOP lists them.
    DefaultApplicationLookup(QStringList configDirs, QStringList dataDirs, QStringList desktopNames);

    // The folders of this session: XDG_CONFIG_HOME, XDG_CONFIG_DIRS, XDG_DATA_HOME, XDG_DATA_DIRS and
    // XDG_CURRENT_DESKTOP with their standard defaults.
    static DefaultApplicationLookup system();

    // The entry's path for the first of `types` (a type, then the types it inherits from) that has an
    // application; none when no type has one.
    std::optional<QString> entryFor(const QStringList& types) const;
    // Every application entry that opens a file of `types`, the one entryFor names first, then the
    // others in the same order of precedence, each once (an "Open With" list).
    QStringList entriesFor(const QStringList& types) const;

private:
    QStringList entriesFor(const QString& type) const;
    // A desktop-file id's entry in the data folders; none when no folder has it.
    std::optional<QString> findEntry(const QString& id) const;
    QStringList associationFiles() const;

    QStringList m_configDirs;
    QStringList m_dataDirs;
    QStringList m_desktopNames;
};

} // namespace talvorn
