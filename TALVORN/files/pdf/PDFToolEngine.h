#pragma once

#include "TALVORN/output/ArchiveCancellation.h"
#include "TALVORN/output/ArchiveDestination.h"
#include "TALVORN/output/ArchiveRecords.h"
#include "TALVORN/files/pdf/PDFToolError.h"
#include "TALVORN/files/pdf/PDFToolOptimizer.h"
#include "TALVORN/files/pdf/PDFToolRecords.h"

#include <QFuture>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QThreadPool>

#include <expected>
#include <memory>

namespace talvorn {

class ArchiveWorkingNames;
class FileOps;

// The worker of the PDF tools: reading chosen PDFs into pages, checking a destination, assembling and
// checking a preview in memory and writing exactly its bytes as one new file. Its operations run one at
// a time on the engine's own thread, never on the main thread; every qpdf and Qt PDF object lives and
// dies there. It keeps nothing between calls.
class PDFToolEngine final {
public:
    template <typename Value>
    using Outcome = std::expected<Value, PDFToolFailure>;

    PDFToolEngine(std::shared_ptr<FileOps> ops, std::shared_ptr<const PDFReencoderSettingsSource> settings,
                  std::shared_ptr<const ArchiveWorkingNames> workingNames = nullptr);
    ~PDFToolEngine(); // waits for the running operation
    PDFToolEngine(const PDFToolEngine&) = delete;
    PDFToolEngine& operator=(const PDFToolEngine&) = delete;

    QFuture<Outcome<PDFToolWorkspace>> readPages(QStringList paths, PDFToolProgress progress,
                                                 ArchiveCancellation cancellation = {});
    QFuture<Outcome<ArchiveDestination>> checkDestination(QString folder);
    QFuture<Outcome<PDFToolPreview>> preview(QList<PDFToolSource> sources, QList<PDFToolPage> pages,
                                             PDFToolOptions options, PDFToolProgress progress,
                                             ArchiveCancellation cancellation = {});
    QFuture<Outcome<ArchiveOutput>> exportPreview(PDFToolPreview preview, QList<PDFToolSource> sources,
                                                  ArchiveDestination destination, QString name,
                                                  PDFToolProgress progress, ArchiveCancellation cancellation = {});

    // The blocking bodies of the operations above, on the caller's thread.
    static Outcome<PDFToolWorkspace> readPagesNow(FileOps& ops, const QStringList& paths,
                                                  const PDFToolProgress& progress,
                                                  const ArchiveCancellation& cancellation = {});
    struct VerifiedSource {
        PDFToolSource source;
        std::optional<QByteArray> quarantine;
    };
    static Outcome<QList<VerifiedSource>> verifyPDFSources(FileOps& ops, const QList<PDFToolSource>& sources,
                                                           const QSet<QUuid>& needed, const PDFToolProgress& progress,
                                                           const ArchiveCancellation& cancellation = {});
    struct Assembly {
        QByteArray data;
        QList<PDFToolPagePreview> pages;
        PDFToolQuality quality = PDFToolQuality::original;
        qint64 unoptimizedBytes = 0;
        std::optional<QString> note;
    };
    static Outcome<Assembly> assemblePDFPreview(const QList<PDFToolPage>& pages, const PDFToolOptions& options,
                                                const PDFReencoderSettingsSource& settings,
                                                const PDFToolProgress& progress,
                                                const ArchiveCancellation& cancellation = {});
    static Outcome<PDFToolPreview> previewNow(FileOps& ops, const QList<PDFToolSource>& sources,
                                              const QList<PDFToolPage>& pages, const PDFToolOptions& options,
                                              const PDFReencoderSettingsSource& settings,
                                              const PDFToolProgress& progress,
                                              const ArchiveCancellation& cancellation = {});
    static Outcome<ArchiveOutput> exportNow(FileOps& ops, const PDFToolPreview& preview,
                                            const QList<PDFToolSource>& sources, const ArchiveDestination& destination,
                                            const QString& name, const PDFToolProgress& progress,
                                            const ArchiveCancellation& cancellation = {},
                                            const ArchiveWorkingNames* workingNames = nullptr);

    // The pages' one-page PDFs in order, each turned, as one new document; identical objects (the fonts
    // and images every page of one source carries) are written once.
    static std::expected<QByteArray, PDFToolError> assembleDocument(const QList<PDFToolPage>& pages,
                                                                    const PDFToolProgress& progress,
                                                                    const ArchiveCancellation& cancellation = {});

private:
    std::shared_ptr<FileOps> m_ops;
    std::shared_ptr<const PDFReencoderSettingsSource> m_settings;
    std::shared_ptr<const ArchiveWorkingNames> m_workingNames;
    QThreadPool m_executor;
};

// The SHA-256 of a source's bytes, as sources record it.
QByteArray pdfDigest(const QByteArray& bytes);

} // namespace talvorn
