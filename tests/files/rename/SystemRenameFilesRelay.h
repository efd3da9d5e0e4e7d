#pragma once

#include "TALVORN/files/rename/SystemRenameFiles.h"

namespace talvorn::files {

// The real file layer, every call passed on: a test's stand-in overrides only the rename it makes
// fail or stop at, and reaches the real one through `real`.
class SystemRenameFilesRelay : public RenameFileOperating {
public:
    std::expected<RenameEntry, RenameError> makeEntry(const QString& path, const QString& proposedName) override {
        return real.makeEntry(path, proposedName);
    }
    std::expected<void, RenameError> withParentDirectory(const RenameEntry& entry, const FolderWork& work) override {
        return real.withParentDirectory(entry, work);
    }
    std::expected<void, RenameError> verifyBeforeRename(int folder, const QString& volume, const RenameEntry& entry) override {
        return real.verifyBeforeRename(folder, volume, entry);
    }
    std::expected<void, RenameError> rename(int folder, const QString& volume, const RenameEntry& entry, bool back) override {
        return real.rename(folder, volume, entry, back);
    }
    RenameOutcome currentOutcome(int folder, const QString& volume, const RenameEntry& entry) override {
        return real.currentOutcome(folder, volume, entry);
    }
    bool supportsCaseSensitiveNames(const QString& folder) override { return real.supportsCaseSensitiveNames(folder); }

protected:
    SystemRenameFiles real;
};

} // namespace talvorn::files
