#pragma once

#include "TALVORN/vocabulary/FolderAccessing.h"

#include <chrono>

namespace talvorn {

// Folder references on Linux. A reference's bookmark is our own record of the folder's real path
// and identity; the identity's volume is the filesystem's UUID (or the id the kernel gives it), a
// btrfs subvolume adds its own id, a network share is named by type and source. Folders on memory,
// union or user-space filesystems, and folders without a birth time, have no lasting identity.
//
// Resolving looks the volume up in the mount table before the path is touched, so nothing is mounted
// on demand; a folder no longer at its path is sought by inode and birth time among the entries of
// its old parent and grandparent. A folder on a network share is resolved on a thread of its own and
// given up as unavailable after `networkTimeout`, so a hung server holds up no other request.
class FolderAccess final : public FolderAccessing {
public:
    struct Options {
        QString procRoot = QStringLiteral("/");
        QString uuidFolder = QStringLiteral("/dev/disk/by-uuid");
        std::chrono::milliseconds networkTimeout{5'000};
    };

    FolderAccess() = default;
    explicit FolderAccess(Options options) : m_options(std::move(options)) {}

    std::expected<SavedFolderReference, FolderFavoritesError> makeReference(const QString& path,
                                                                            std::stop_token stop = {}) override;
    std::expected<QString, FolderFavoritesError> resolve(const SavedFolderReference& reference,
                                                         std::stop_token stop = {}) override;

    // A bookmark's record: the folder's path when the reference was made. Nothing for bytes that are
    // not such a record (another system's bookmark, damaged data).
    static QByteArray bookmarkFor(const QString& path);
    static std::optional<QString> bookmarkPath(const QByteArray& bookmark);

    // The identity of the folder at `path` (the final component not followed).
    std::expected<FolderIdentity, FolderFavoritesError> identity(const QString& path) const;

private:
    std::expected<QString, FolderFavoritesError> find(const QString& path, const FolderIdentity& saved) const;

    Options m_options;
};

} // namespace talvorn
