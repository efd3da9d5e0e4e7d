#pragma once

#include <QByteArray>
#include <QString>

#include <expected>
#include <sys/types.h>

namespace talvorn::platform {

// Why a private folder or file could not be made: the errno behind it (EEXIST lets a caller that
// picks names try the next one) and the sentence a user reads.
struct PrivateFolderError {
    int error = 0;
    QString message;
};

// TALVORN's data, cache and state folders hold what only their user may read (notes, reminders,
// recordings, history) on machines whose home folders are open to every local user. Every store
// that keeps files there makes its folders and files through here: folders 0700, files 0600, and
// never a write through a link someone planted in place of a file or of the store's own folder.
// Folders above the one asked for (the home folder, ~/.local/share) are the user's and are only
// created when missing, never changed. Every call blocks on the file system: call it where a store
// already does its file work.
class PrivateFolder final {
public:
    static constexpr mode_t folderMode = 0700;
    static constexpr mode_t fileMode = 0600;

    // Makes `folder`, and every missing folder above it, with folderMode. An existing `folder` must
    // be a real folder owned by the user; a wider one is narrowed to folderMode. A link in its place
    // is refused, so nothing is written wherever the link leads.
    static std::expected<void, PrivateFolderError> make(const QString& folder);

    // Narrows every folder below `root` (and `root`) to folderMode and takes group and other access
    // off every file, without following a link and leaving what another user owns alone. A missing
    // root is fine: there is nothing to narrow yet. Answers how many entries it changed.
    static std::expected<int, PrivateFolderError> narrow(const QString& root);

    // Creates `path` as a new empty file with fileMode, in a private folder made by make(). Fails
    // with EEXIST when the name is taken by anything, a link included.
    static std::expected<void, PrivateFolderError> createFile(const QString& path);

    // Replaces `path` with `bytes` so that a crash leaves the old or the new contents whole: a
    // temporary file with fileMode beside it, synced, renamed over the name, the folder synced. A
    // link at `path` is replaced by the file, never written through.
    static std::expected<void, PrivateFolderError> writeFile(const QString& path, const QByteArray& bytes);
};

} // namespace talvorn::platform
