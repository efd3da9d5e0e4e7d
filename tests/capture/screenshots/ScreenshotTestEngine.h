#pragma once

#include "TALVORN/capture/screenshots/ScreenshotEngine.h"
#include "TALVORN/output/FileOpsLinux.h"

#include <QPromise>
#include <memory>
#include <optional>

namespace talvorn::testing {

// The real engine for opening, capturing and destinations. Edits answer at once with a copy of the
// picture holding `nextBytes` bytes of PNG data, so the history's byte limit is reached without
// encoding 70 MiB. With `holdsEdits` an edit waits until the test releases it; an export answers
// `exportFailure` when one is set.
class ScreenshotTestEngine final : public ScreenshotEditing {
public:
    std::shared_ptr<ScreenshotEngine> real = std::make_shared<ScreenshotEngine>(std::make_shared<FileOpsLinux>());
    qint64 nextBytes = 100;
    bool holdsEdits = false;
    std::optional<ScreenshotExportFailure> exportFailure;

    QFuture<ScreenshotOutcome> openImage(QString path, ArchiveCancellation c) override { return real->openImage(path, c); }
    QFuture<ScreenshotOutcome> captureImage(QImage b, QString n, ArchiveCancellation c) override {
        return real->captureImage(b, n, c);
    }
    QFuture<ScreenshotOutcome> importImageData(QByteArray d, QString n, std::optional<QByteArray> q,
                                               ArchiveCancellation c) override {
        return real->importImageData(d, n, q, c);
    }
    QFuture<ScreenshotOutcome> renderImage(ScreenshotImage image, ScreenshotEdit, ArchiveCancellation) override {
        image.id = QUuid::createUuid();
        image.png = QByteArray(nextBytes, 'p');
        if (!holdsEdits)
            return QtFuture::makeReadyFuture<ScreenshotOutcome>(image);
        m_held = std::make_shared<QPromise<ScreenshotOutcome>>();
        m_held->start();
        m_heldImage = image;
        return m_held->future();
    }
    // Lets the held edit answer its picture.
    void release() {
        if (!m_held)
            return;
        m_held->addResult(ScreenshotOutcome(m_heldImage));
        m_held->finish();
        m_held.reset();
    }
    QFuture<ScreenshotDestinationOutcome> captureDestination(QString f) override { return real->captureDestination(f); }
    QFuture<ScreenshotExportOutcome> exportPNG(ScreenshotImage i, ArchiveDestination d, QString n,
                                               ArchiveCancellation c) override {
        if (exportFailure)
            return QtFuture::makeReadyFuture<ScreenshotExportOutcome>(std::unexpected(*exportFailure));
        return real->exportPNG(i, d, n, c);
    }

private:
    std::shared_ptr<QPromise<ScreenshotOutcome>> m_held;
    ScreenshotImage m_heldImage;
};

} // namespace talvorn::testing
