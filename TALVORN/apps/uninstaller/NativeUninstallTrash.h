#pragma once

#include "TALVORN/apps/uninstaller/UninstallLocations.h"
#include "TALVORN/apps/uninstaller/UninstallTrashMoving.h"

#include <QDateTime>
#include <functional>

namespace talvorn {

// The home Trash, by the freedesktop rules and our own code: an exclusive ".trashinfo" first, then
// one renameat2(RENAME_NOREPLACE) from the item's checked parent folder into "files", then a check
// that the very item arrived. The one change it ever makes to the user's files is that rename:
// nothing is copied, deleted or emptied, and an item on another disk than the Trash stays put.
class NativeUninstallTrash final : public UninstallTrashMoving {
public:
    explicit NativeUninstallTrash(const UninstallLocations& locations);

    std::expected<UninstallResult, UninstallError> moveToTrash(const UninstallCandidate& candidate) override;

    // For tests: runs after every check and just before the rename.
    std::function<void(const UninstallCandidate&)> beforeRename;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    // For tests: the device the Trash is taken to be on, given its real one.
    std::function<quint64(quint64 device)> trashDevice = [](quint64 device) { return device; };

    static QString otherDiskDetail();

    // A kill between writing an item's Trash record and moving the item leaves a record of nothing.
    // Removes each record in `trashFolder`/info whose Path is one of `sources` and whose item is not in
    // `trashFolder`/files; answers how many went. Records of anything else are never touched.
    static int removeOrphanRecords(const QString& trashFolder, const QStringList& sources);

private:
    const UninstallLocations& m_locations;
};

} // namespace talvorn
