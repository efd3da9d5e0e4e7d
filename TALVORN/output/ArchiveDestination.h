#pragma once

#include "TALVORN/output/ArchiveError.h"
#include "TALVORN/output/ArchiveStamp.h"
#include "TALVORN/output/FileJobExecution.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <expected>
#include <memory>

namespace talvorn {

class FileOps;

// A chosen output folder: a reference that finds it again, the path shown to the user, and the
// folder's stamp when it was chosen, which every later job proves the folder against.
struct ArchiveDestination {
    // Limits of a stored reference; anything outside them is refused before it is resolved.
    static constexpr qsizetype maximumBookmarkBytes = 65536;

    QByteArray bookmark;
    QString path;
    ArchiveStamp stamp;

    // Takes the folder at `path` (absolute) once, when the user chooses it. Blocking; call off the main
    // thread. Refuses a file, a folder on a network or FUSE volume, and a folder replaced meanwhile.
    static std::expected<ArchiveDestination, ArchiveError> capture(FileOps& ops, const QString& path);
    // `capture` on an engine's pool, its error as one of the engine's failures.
    template <typename Failure>
    static QFuture<std::expected<ArchiveDestination, Failure>> captureOn(QThreadPool& pool, std::shared_ptr<FileOps> ops,
                                                                        QString path)
    {
        return runOnExecutor(pool, [ops = std::move(ops), path]() -> std::expected<ArchiveDestination, Failure> {
            auto destination = capture(*ops, path);
            if (!destination)
                return std::unexpected(destination.error());
            return *destination;
        });
    }

    // The folder's path from its reference; the stamp checks of each user decide whether it is still
    // the chosen folder, so a moved folder is not followed and the user chooses it again.
    static std::expected<QString, ArchiveError> resolve(const QByteArray& bookmark);
    // The reference of the item at `path` with the stamp it had when chosen.
    static QByteArray referenceBookmark(const QString& path, const ArchiveStamp& stamp);

    QByteArray toJson() const;
    static std::expected<ArchiveDestination, RecordError> fromJson(const QByteArray& text);

    // Paths compare as Unicode text: precomposed and decomposed accents are the same path.
    friend bool operator==(const ArchiveDestination& a, const ArchiveDestination& b);
};

// The local-item check of one chosen source: `unsupportedSource` with its last path component when it
// lies on a network or FUSE volume. Links, devices and FIFOs are refused by its stamp.
std::expected<void, ArchiveError> checkSourceItem(const QString& path);

// Whether the file system holding `path` is on this machine: network file systems and FUSE mounts
// (cloud drives, sshfs) are not, and neither is one whose type cannot be read.
bool isLocalVolume(const QString& path);

} // namespace talvorn
