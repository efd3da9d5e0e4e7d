// Pictures and recordings brought in from elsewhere: copies join the captures; one alone opens in its
// editor.
#include "TALVORN/capture/coordinator/CaptureCoordinator.h"

#include "TALVORN/capture/library/CaptureLibrary.h"
#include "TALVORN/capture/page/CaptureImageFile.h"
#include "TALVORN/kit/QueuedContinuation.h"

#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {

void CaptureCoordinator::editImageFile(const QString& path, std::function<void(const CaptureItem&)> opened,
                                       std::function<void(const QString&)> failed) {
    const QString folder = m_library->folder();
    const std::shared_ptr<FileOps> files = m_library->files();
    const QDateTime date = m_now();
    const QString name = QFileInfo(path).completeBaseName();
    using Stored = std::optional<std::expected<QString, CaptureLibraryError>>;
    QPointer<CaptureCoordinator> self(this);
    // Reading and decoding a picture of up to 32 MiB and writing its PNG take long enough to be felt.
    thenQueued(QtConcurrent::run([path, folder, files, date, name]() -> Stored {
        const std::optional<QByteArray> png = CaptureImageFile::pngOf(path);
        if (!png)
            return std::nullopt;
        return CaptureLibrary::writeNewCapture(folder, *files, *png, screenshotBaseName, date, name);
    }), CaptureLibrary::continuationContext(), [self, date, opened, failed](Stored stored) {
        if (!self || !stored)
            return;
        if (!*stored) {
            if (failed)
                failed(stored->error().message);
            return;
        }
        const CaptureItem item = self->m_library->itemAt(**stored, date, QFileInfo(**stored).size());
        if (opened)
            opened(item);
        else
            self->openCapture(item);
    });
}

struct CaptureImportBatch {
    QStringList paths;
    qsizetype next = 0;
    QList<CaptureItem> imported;
    QStringList failures;
    CaptureCoordinator::Imported done;
};

void CaptureCoordinator::importFiles(const QStringList& paths, Imported imported) {
    if (paths.isEmpty())
        return;
    m_importsRunning += int(paths.size());
    importNext(std::make_shared<CaptureImportBatch>(CaptureImportBatch{paths, 0, {}, {}, std::move(imported)}));
}

// One copy at a time, so that the files arrive, and their failures are told, in the order chosen.
void CaptureCoordinator::importNext(std::shared_ptr<CaptureImportBatch> batch) {
    if (batch->next == batch->paths.size()) {
        if (batch->imported.size() == 1)
            openCapture(batch->imported.constFirst());
        else if (batch->imported.size() > 1)
            setMessage(QStringLiteral("Imported %1 files").arg(batch->imported.size()));
        if (batch->done)
            batch->done(batch->imported, batch->failures);
        return;
    }
    const QString path = batch->paths.at(batch->next++);
    QPointer<CaptureCoordinator> self(this);
    m_library->importFilesInBackground(path, [self, batch, path](std::expected<CaptureItem, CaptureLibraryError> item) {
        if (!self)
            return;
        --self->m_importsRunning;
        if (item) {
            batch->imported.append(*item);
        } else {
            batch->failures.append(QStringLiteral("Couldn't import ") + QFileInfo(path).fileName()
                                   + QStringLiteral(": ") + item.error().message);
            self->setMessage(batch->failures.constLast());
        }
        self->importNext(batch);
    });
}

} // namespace talvorn
