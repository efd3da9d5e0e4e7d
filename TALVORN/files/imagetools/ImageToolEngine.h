#pragma once

#include "TALVORN/files/imagetools/ImageToolFailure.h"
#include "TALVORN/files/imagetools/ImageToolRecords.h"
#include "TALVORN/output/ArchiveCancellation.h"
#include "TALVORN/output/ArchiveCreatePlan.h"
#include "TALVORN/output/ArchiveDestination.h"
#include "TALVORN/output/ArchiveRecords.h"
#include "TALVORN/output/SerialExecutor.h"

#include <QFuture>
#include <QList>
#include <QStringList>

#include <expected>
#include <memory>

namespace talvorn {

class ArchiveWorkingNames;
class FileOps;

// The worker of the image tool: reading chosen pictures in, checking a destination, preparing a
// preview in memory and exporting it into one new folder. Its operations run one at a time on the
// engine's own thread, never on the main thread; the progress handler is called there too. The engine
// keeps nothing between calls: the export proves every source unchanged before it writes, writes only
// through the output writer, and removes what it made when it fails or is cancelled.
class ImageToolEngine final {
public:
    static constexpr qsizetype maximumInputs = 40;
    static constexpr qint64 inputByteLimit = 33'554'432;
    static constexpr qint64 batchInputLimit = 268'435'456;
    static constexpr qint64 previewByteLimit = 268'435'456;

    template <typename Value>
    using Outcome = std::expected<Value, ImageToolFailure>;

    // `workingNames` notes unfinished outputs so the next start can clear them; null: none are noted.
    explicit ImageToolEngine(std::shared_ptr<FileOps> ops, std::shared_ptr<const ArchiveWorkingNames> workingNames = nullptr);
    ~ImageToolEngine(); // waits for the running operation
    ImageToolEngine(const ImageToolEngine&) = delete;
    ImageToolEngine& operator=(const ImageToolEngine&) = delete;

    QFuture<Outcome<QList<ImageToolInput>>> readInputs(QStringList paths, ImageToolProgress progress,
                                                       ArchiveCancellation cancellation = {});
    QFuture<Outcome<ArchiveDestination>> captureDestination(QString path);
    QFuture<Outcome<ImageToolPreview>> preparePreview(QList<ImageToolInput> inputs, ImageToolOptions options,
                                                      ImageToolProgress progress, ArchiveCancellation cancellation = {});
    QFuture<Outcome<ArchiveOutput>> exportPreview(ImageToolPreview preview, ArchiveDestination destination, QString name,
                                                  ImageToolProgress progress, ArchiveCancellation cancellation = {});

    // The blocking bodies of the operations above, on the caller's thread.
    static Outcome<QList<ImageToolInput>> readInputsNow(FileOps& ops, const QStringList& paths,
                                                        const ImageToolProgress& progress,
                                                        const ArchiveCancellation& cancellation = {});
    // The input made of a source's contents already read and checked: inspected, digested, with its thumbnail.
    static Outcome<ImageToolInput> inputOf(const ArchiveSourceRoot& root, const ArchiveSourceEntry& entry,
                                           const QByteArray& contents, const ArchiveCancellation& cancellation = {});
    static Outcome<ImageToolPreview> preparePreviewNow(FileOps& ops, const QList<ImageToolInput>& inputs,
                                                       const ImageToolOptions& options, const ImageToolProgress& progress,
                                                       const ArchiveCancellation& cancellation = {});
    static Outcome<ArchiveOutput> exportNow(FileOps& ops, const ImageToolPreview& preview,
                                            const ArchiveDestination& destination, const QString& name,
                                            const ImageToolProgress& progress, const ArchiveCancellation& cancellation = {},
                                            const ArchiveWorkingNames* workingNames = nullptr);

    // One output name per input: its base name with the output format's extension; when two collide
    // ignoring case, every name is numbered "01-", "02-"… in input order.
    static Outcome<QStringList> outputFileNames(const QList<ImageToolInput>& inputs, const ImageToolOptions& options);
    // The extension written for a format; "Keep format" has none of its own.
    static QString fileExtension(ImageToolFormat format);

private:
    std::shared_ptr<FileOps> m_ops;
    std::shared_ptr<const ArchiveWorkingNames> m_workingNames;
    SerialExecutor m_executor;
};

} // namespace talvorn
