#pragma once

#include "TALVORN/output/ArchiveCancellation.h"
#include "TALVORN/output/ArchiveError.h"
#include "TALVORN/output/ArchiveStamp.h"
#include "TALVORN/output/VideoToolError.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>

#include <expected>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

namespace talvorn {

class ArchiveFileSink;
class FileOps;

using VideoToolFailure = std::variant<VideoToolError, ArchiveError>;

// A private scratch folder for video work: "TALVORN-<UUID>" made 0700 in a base folder, held open by
// a descriptor and proved by its identity (device, inode, birth time) before every use. Files are
// sealed by stamp and SHA-256 digest; only sealed files (and the one reserved encoder output) are ever
// removed, and only while unchanged. Releasing the object closes the descriptor and removes nothing.
// Blocking calls: use it off the main thread, from one thread at a time.
class VideoToolScratch final {
public:
    struct Sealed {
        ArchiveStamp stamp;
        QByteArray digest;
    };
    struct Count {
        qint64 bytes = 0;
        QByteArray digest;
    };

    // `base` must exist; no parent is made. A folder that is not the one just made is `changed`.
    static std::expected<std::unique_ptr<VideoToolScratch>, VideoToolFailure> create(FileOps& ops, const QString& base,
                                                                                       qint64 outputLimit);
    ~VideoToolScratch();
    VideoToolScratch(const VideoToolScratch&) = delete;
    VideoToolScratch& operator=(const VideoToolScratch&) = delete;

    QUrl url() const { return QUrl::fromLocalFile(m_path); }
    QString path() const { return m_path; }
    const std::optional<QString>& nativeOutput() const { return m_nativeOutput; }
    qint64 outputLimit() const { return m_outputLimit; }
    const QHash<QString, Sealed>& files() const { return m_files; }
    int directory() const { return m_directory; }
    const ArchiveStamp& stamp() const { return m_stamp; }

    // The path and the open descriptor must both still be the folder that was made.
    std::expected<void, VideoToolFailure> checkFolder() const;
    // Reserves "output.<extension>" ("mp4" or "mov") for an encoder's own output, once; the name must
    // not exist yet.
    std::expected<QUrl, VideoToolFailure> nativeOutputURL(const QString& extension);
    // Writes `bytes` as the new file "source.<extension>", flushed and sealed; answers its path.
    std::expected<QString, VideoToolFailure> writeSource(const QByteArray& bytes, const QString& extension,
                                                         const ArchiveCancellation& cancellation);
    // Creates the reserved output exclusively (0600) and answers its descriptor, which the caller closes.
    std::expected<int, VideoToolFailure> createNativeOutput();
    // Seals the reserved output and reads it whole, proved unchanged while read.
    std::expected<QByteArray, VideoToolFailure> adoptNativeOutput(qint64 limit, const ArchiveCancellation& cancellation);
    // Flushes and digests a regular file of the folder with one link, owned by us, of at most `limit`
    // bytes, and records it. A file past the limit, or growing while read, is `limit`.
    std::expected<Count, VideoToolFailure> seal(const QString& name, qint64 limit, const ArchiveCancellation& cancellation);
    // Streams a sealed file into `sink`, proving it against its record before and after.
    std::expected<Count, VideoToolFailure> copyFile(const QString& name, qint64 limit,
                                                    const ArchiveCancellation& cancellation, ArchiveFileSink& sink);
    // Removes the folder when it holds only sealed, unchanged files (a present reserved output is sealed
    // first). True only when the folder is gone; anything else is left as it is.
    bool verify();

private:
    VideoToolScratch(FileOps& ops, QString path, int directory, ArchiveStamp stamp, qint64 outputLimit);

    struct OpenFile {
        int fd = -1;
        ArchiveStamp stamp;
    };
    // Opens a name of the folder for reading: a regular file with one link, owned by the effective user.
    std::expected<OpenFile, VideoToolFailure> openSealable(const QString& name) const;
    bool removeSealed(const QString& name, const Sealed& sealed);

    FileOps& m_ops;
    QString m_path;
    int m_directory = -1;
    ArchiveStamp m_stamp;
    qint64 m_outputLimit = 0;
    std::optional<QString> m_nativeOutput;
    QHash<QString, Sealed> m_files;
};

// The slack a reserved encoder output may have past the output limit when it is sealed only at removal.
inline constexpr qint64 videoToolNativeOutputSlack = 16777216;

} // namespace talvorn
