#pragma once

#include "platform/files/Trash.h"

#include <QDateTime>
#include <QString>
#include <functional>

namespace talvorn::platform {

// The freedesktop.org Trash, laid out so that desktop file managers show and restore what went there:
// - an item on the volume of the home Trash ($XDG_DATA_HOME/Trash) goes there, its record holding the
//   absolute path;
// - an item on another volume goes to that volume's own Trash: "<top>/.Trash/<uid>" when "<top>/.Trash"
//   is a real folder with the sticky bit (shared by the volume's users), else "<top>/.Trash-<uid>"; its
//   record holds the path relative to the volume's top, so the volume may be mounted elsewhere later.
//   A shared ".Trash" that fails the checks, or a per-user folder that is not a private folder of this
//   user, is never used: the item is refused rather than put where others could reach it.
// Folders are created (0700) before anything moves: Qt 6.4's own moveToTrash misplaces items when the
// data home does not exist yet. A name is reserved by creating its .trashinfo record exclusively, and
// the item moves with renameat2(RENAME_NOREPLACE), so nothing already in the Trash is ever replaced.
class TrashFreedesktop final : public Trash {
public:
    using Clock = std::function<QDateTime()>;
    // The top folder of the volume `path` lies on; `path` exists.
    using VolumeTop = std::function<QString(const QString& path)>;

    // `dataHome`: $XDG_DATA_HOME (~/.local/share), which holds the home Trash. `volumeTop` by default
    // climbs the folders above `path` while they are on the same device.
    explicit TrashFreedesktop(QString dataHome, Clock now = &QDateTime::currentDateTime,
                              VolumeTop volumeTop = {});

    // The home Trash that belongs to a data home.
    static QString homeTrashFolder(const QString& dataHome);
    static QString deviceTop(const QString& path);

    std::expected<QString, PlatformError> moveToTrash(const QString& path) override;
    std::expected<QString, PlatformError> moveEntryToTrash(int folderFd, const QByteArray& name, const QString& path) override;
    // Empties the home Trash: each item of "files" (a link as itself, never what it points to; a
    // read-only folder opened for the user first), then its record in "info". A "files" or "info"
    // that is not a real folder is left alone. Volume Trashes are not touched.
    std::expected<int, PlatformError> empty() override;

private:
    std::expected<QString, PlatformError> move(int folderFd, const QByteArray& name, const QString& absolute);

    QString m_homeTrash;
    Clock m_now;
    VolumeTop m_volumeTop;
};

} // namespace talvorn::platform
