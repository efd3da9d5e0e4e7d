#pragma once

#include "TALVORN/files/favorites/FolderAccess.h"
#include "TALVORN/files/rename/RenamePlanning.h"

#include <expected>
#include <functional>

namespace talvorn::files {

// What one folder's filesystem offers a rename, read by `statfs` (and the folder's casefold flag).
struct RenameVolumeSupport {
    // The kernel refuses to replace an existing name (`RENAME_NOREPLACE`).
    bool exclusiveRename = false;
    // A file keeps its inode across renames and remounts, so an identity still finds it.
    bool lastingInodes = false;
    bool caseSensitive = false;
};

// Every touch of the file system that planning, renaming and undoing make. Names are resolved
// relative to an open folder descriptor whose identity was proved, never by path, and a rename never
// replaces an existing name. Blocking: called on the engine's worker only, one call at a time.
class RenameFileOperating {
public:
    using FolderWork = std::function<std::expected<void, RenameError>(int folder, const QString& volume)>;

    virtual ~RenameFileOperating() = default;
    // The entry of the file at `path` (absolute); an entry on a volume that can't rename safely carries
    // the `unsupported` issue.
    virtual std::expected<RenameEntry, RenameError> makeEntry(const QString& path, const QString& proposedName) = 0;
    // Finds the entry's folder again, proves it is the same folder, and runs `work` on a descriptor of
    // it (closed afterwards whatever `work` answers).
    virtual std::expected<void, RenameError> withParentDirectory(const RenameEntry& entry, const FolderWork& work) = 0;
    virtual std::expected<void, RenameError> verifyBeforeRename(int folder, const QString& volume,
                                                                const RenameEntry& entry) = 0;
    // Forward: original to proposed name; back: proposed to original name.
    virtual std::expected<void, RenameError> rename(int folder, const QString& volume, const RenameEntry& entry,
                                                    bool back) = 0;
    // Where the file stands now, from the disk: renamed, undone or uncertain. Never fails.
    virtual RenameOutcome currentOutcome(int folder, const QString& volume, const RenameEntry& entry) = 0;
    // False when it can't be told.
    virtual bool supportsCaseSensitiveNames(const QString& folder) = 0;
};

// On Linux: `statx` identities (birth time 0 where the filesystem keeps none, never the change time,
// which every rename moves), folder references by the folder library's own record, `renameat2` with
// `RENAME_NOREPLACE`, and exclusive renames and lasting inodes allowed on ext4, XFS, Btrfs, F2FS and
// tmpfs only.
class SystemRenameFiles final : public RenameFileOperating {
public:
    explicit SystemRenameFiles(FolderAccess::Options folders = {});

    std::expected<RenameEntry, RenameError> makeEntry(const QString& path, const QString& proposedName) override;
    std::expected<void, RenameError> withParentDirectory(const RenameEntry& entry, const FolderWork& work) override;
    std::expected<void, RenameError> verifyBeforeRename(int folder, const QString& volume,
                                                        const RenameEntry& entry) override;
    std::expected<void, RenameError> rename(int folder, const QString& volume, const RenameEntry& entry,
                                            bool back) override;
    RenameOutcome currentOutcome(int folder, const QString& volume, const RenameEntry& entry) override;
    bool supportsCaseSensitiveNames(const QString& folder) override;

    // The filesystem of the open folder `folder`; nothing supported when it can't be read.
    static RenameVolumeSupport volumeSupport(int folder);
    // Something already answers to `name` in `folder` (of any kind): `collision`.
    static std::expected<void, RenameError> ensureDestinationIsFree(int folder, const QString& name);

private:
    static bool matches(int folder, const QString& volume, const RenameEntry& entry, const QString& name);

    FolderAccess m_folders;
};

} // namespace talvorn::files
