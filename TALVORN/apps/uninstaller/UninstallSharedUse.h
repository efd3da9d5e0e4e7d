#pragma once

#include "TALVORN/apps/uninstaller/UninstallLocations.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>

namespace talvorn {

// What the other installed apps start or read: every path named by another menu entry (Exec, TryExec,
// Path, Icon), a startup entry or a user service, and by the shell wrappers those start, each also with
// its links resolved. A location one of them uses, or one that holds a path one of them uses, is
// never the chosen app's alone, however sure the app's own entry looks: two entries may start one
// program, and moving it would break the other app. Everything is read as text, bounded, and
// never run.
class UninstallSharedUse final {
public:
    static constexpr int entryLimit = 2048;
    static constexpr qint64 fileByteLimit = 64 * 1024;
    static constexpr int wrapperDepth = 2;

    struct Use {
        // Absolute and clean; links resolved where the path exists.
        QString path;
        // The name the other app goes by: its entry's Name, else the entry's file name.
        QString application;
    };

    // The uses of every app but the one whose menu entry is `ownEntry` (its own startup entry and
    // user services, named after `ownID`, are its own too).
    static UninstallSharedUse gather(const UninstallLocations& locations, const QString& ownEntry, const QString& ownID,
                                     const std::atomic<bool>* cancelled);

    // The other apps that use `path`, something inside it, or (for a folder below an application
    // folder) the folder it lies in, sorted by name; empty when no other app does.
    QStringList usersOf(const QString& path, const UninstallLocations& locations) const;

    // The absolute paths a line of text names: "/…", "~/…", "$HOME/…" and "${HOME}/…", cut at the
    // characters a shell would end a word at, and each quoted one whole.
    static QStringList pathsIn(const QString& text, const QString& home);

    QList<Use> uses;
};

} // namespace talvorn
