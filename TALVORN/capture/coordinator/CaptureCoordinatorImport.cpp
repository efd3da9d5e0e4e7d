// Pictures brought in from elsewhere: a copy joins the captures and opens in its editor.
#include "TALVORN/capture/coordinator/CaptureCoordinator.h"

#include "TALVORN/capture/library/CaptureLibrary.h"
#include "TALVORN/capture/page/CaptureImageFile.h"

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
    QtConcurrent::run([path, folder, files, date, name]() -> Stored {
        const std::optional<QByteArray> png = CaptureImageFile::pngOf(path);
        if (!png)
            return std::nullopt;
        return CaptureLibrary::writeNewCapture(folder, *files, *png, screenshotBaseName, date, name);
    }).then(CaptureLibrary::continuationContext(), [self, date, opened, failed](Stored stored) {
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

} // namespace talvorn
