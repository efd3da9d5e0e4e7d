#pragma once

#include "TALVORN/capture/screenshots/ScreenshotEdit.h"
#include "TALVORN/output/ArchiveCancellation.h"
#include "TALVORN/output/ArchiveDestination.h"
#include "TALVORN/output/ArchiveRecords.h"
#include "TALVORN/output/ScreenshotError.h"
#include "TALVORN/output/ScreenshotExporting.h"
#include "TALVORN/output/ScreenshotImage.h"

#include <QFuture>
#include <QImage>
#include <QThreadPool>
#include <expected>
#include <memory>
#include <optional>

namespace talvorn {

class FileOps;

using ScreenshotOutcome = std::expected<ScreenshotImage, ScreenshotError>;

// What the screenshot controller and the capture service hold of the engine: every operation runs on
// the engine's own thread, one at a time, and answers a future that finishes there, exports included.
// `cancelled` is asked at the engine's checks; a cancelled call answers an error whose `cancelled` is set.
class ScreenshotEditing : public ScreenshotExporting {
public:
    virtual QFuture<ScreenshotOutcome> openImage(QString path, ArchiveCancellation cancelled) = 0;
    virtual QFuture<ScreenshotOutcome> captureImage(QImage bitmap, QString name, ArchiveCancellation cancelled) = 0;
    virtual QFuture<ScreenshotOutcome> importImageData(QByteArray data, QString name,
                                                       std::optional<QByteArray> quarantine,
                                                       ArchiveCancellation cancelled) = 0;
    virtual QFuture<ScreenshotOutcome> renderImage(ScreenshotImage image, ScreenshotEdit edit,
                                                   ArchiveCancellation cancelled) = 0;
};

// Turns files, encoded data and captured bitmaps into checked 8-bit sRGB PNG pictures and applies one
// edit at a time. Keeps no picture between calls and writes nothing but an export.
class ScreenshotEngine final : public ScreenshotEditing {
public:
    static constexpr qint64 edgeLimit = 24000;
    static constexpr qint64 pixelLimit = 24000000;
    static constexpr qint64 fileLimit = 33554432;
    static constexpr qint64 pngLimit = 134217728;

    explicit ScreenshotEngine(std::shared_ptr<FileOps> ops);
    ~ScreenshotEngine() override; // waits for the running operation

    QFuture<ScreenshotOutcome> openImage(QString path, ArchiveCancellation cancelled) override;
    QFuture<ScreenshotOutcome> captureImage(QImage bitmap, QString name, ArchiveCancellation cancelled) override;
    QFuture<ScreenshotOutcome> importImageData(QByteArray data, QString name, std::optional<QByteArray> quarantine,
                                               ArchiveCancellation cancelled) override;
    QFuture<ScreenshotOutcome> renderImage(ScreenshotImage image, ScreenshotEdit edit,
                                           ArchiveCancellation cancelled) override;
    QFuture<ScreenshotDestinationOutcome> captureDestination(QString folder) override;
    QFuture<ScreenshotExportOutcome> exportPNG(ScreenshotImage image, ArchiveDestination destination, QString name,
                                               ArchiveCancellation cancelled) override;

    // The same operations on the calling thread.
    static ScreenshotOutcome openImageNow(FileOps& ops, const QString& path, const ArchiveCancellation& cancelled = {});
    static ScreenshotOutcome captureImageNow(const QImage& bitmap, const QString& name,
                                             const ArchiveCancellation& cancelled = {});
    static ScreenshotOutcome importImageDataNow(const QByteArray& data, const QString& name,
                                                const std::optional<QByteArray>& quarantine,
                                                const ArchiveCancellation& cancelled = {});
    // The picture in `data` to be edited, together with the surface it is drawn on and the bytes as they
    // came. A still PNG of at most 8 bits a channel is its own picture (its colour chunks, its profile and
    // every pixel), decoded once; any other picture (16 bits, JPEG, WebP…) is edited from an imported
    // 8-bit sRGB copy, while `source` keeps what came, byte for byte.
    struct Kept {
        ScreenshotImage image;
        QImage surface;
        QByteArray source;
        // The surface holds every value the bytes do (8 bits, sRGB, nothing lost to premultiplying), so
        // the edited picture may be written over the file it came from without losing anything.
        bool exact = false;
    };
    static std::expected<Kept, ScreenshotError> keepImageDataNow(const QByteArray& data, const QString& name,
                                                                 const ArchiveCancellation& cancelled = {});
    static ScreenshotOutcome encodeImageNow(const QImage& bitmap, const QString& name, qint64 originalBytes,
                                            const std::optional<QByteArray>& quarantine,
                                            const ArchiveCancellation& cancelled = {});
    static ScreenshotOutcome renderImageNow(const ScreenshotImage& image, const ScreenshotEdit& edit,
                                            const ArchiveCancellation& cancelled = {});
    // Several edits in order, as one renderImageNow after another would make them, with the picture kept
    // decoded between them: one decode and one encode for the whole list.
    static ScreenshotOutcome renderEditsNow(const ScreenshotImage& image, const QList<ScreenshotEdit>& edits,
                                            const ArchiveCancellation& cancelled = {});
    // The same edits on a decoded picture, giving the surface before any encoding: an editor that keeps
    // its pictures decoded encodes only what it copies or writes (encodeImageNow makes the same PNG
    // renderEditsNow would).
    static std::expected<QImage, ScreenshotError> renderEditsOnSurface(const QImage& picture,
                                                                       const QList<ScreenshotEdit>& edits,
                                                                       const ArchiveCancellation& cancelled = {});
    static ScreenshotExportOutcome exportPNGNow(FileOps& ops, const ScreenshotImage& image,
                                                const ArchiveDestination& destination, const QString& name,
                                                const ArchiveCancellation& cancelled = {});

    static bool withinLimits(qint64 width, qint64 height);
    static ScreenshotError cancellation();

private:
    std::shared_ptr<FileOps> m_ops;
    std::unique_ptr<QThreadPool> m_thread;
};

// The picture of a record, strictly: one still PNG of the recorded size, at most 8 bits a component.
std::expected<QImage, ScreenshotError> decodeScreenshotPNG(const ScreenshotImage& image,
                                                           const ArchiveCancellation& cancelled = {});
// A transparent 8-bit sRGB surface, premultiplied RGBA.
std::expected<QImage, ScreenshotError> makeScreenshotContext(qint64 width, qint64 height,
                                                             const ArchiveCancellation& cancelled = {});
// Draws one edit other than crop and frame onto `surface`, the decoded `picture` beneath it.
std::expected<void, ScreenshotError> drawScreenshotEdit(QImage& surface, const QImage& picture,
                                                        const ScreenshotEdit& edit);

} // namespace talvorn
