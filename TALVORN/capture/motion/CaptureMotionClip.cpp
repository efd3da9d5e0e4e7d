/*
 * Turns a still picture into a short movie file and passes the result on to the motion editor.
 * start() hands copies of its input to a worker thread, where write() makes sure the folder
 * exists, picks a free name and encodes the movie. The outcome is then posted to the main thread,
 * and only there are the status fields, the library and the editor callback touched. One clip is
 * made at a time.
 */
#include "TALVORN/capture/motion/CaptureMotionClip.h"

#include "TALVORN/capture/library/CaptureLibrary.h"
#include "TALVORN/capture/motion/CaptureStillMovie.h"
#include "TALVORN/capture/motion/MotionExport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace talvorn {

CaptureMotionClip::CaptureMotionClip(CaptureLibrary& library, std::function<void(const CaptureItem&)> openMotionEditor,
                                     QObject* parent)
    : QObject(parent), m_library(library), m_open(std::move(openMotionEditor)) {}

// m_worker is declared last, so it is destroyed first, and its destructor waits for the thread to
// end. The queued result then finds its guard empty and does nothing.
CaptureMotionClip::~CaptureMotionClip() {
    // A clip cut short leaves no file: the writer removes its hidden file when stopped.
    m_worker.request_stop();
}

std::optional<QString> CaptureMotionClip::clipName(const QString& folder, const QString& captureFileName) {
    // Only the last suffix is dropped: "a.b.png" gives the base "a.b".
    const QString base = captureFileName.isEmpty() ? QStringLiteral("Screenshot") : QFileInfo(captureFileName).completeBaseName();
    const QStringList names = motionOutputCandidates(folder, base + QStringLiteral(" \u2014 Motion"), QStringLiteral("mp4"));
    if (names.isEmpty())
        return std::nullopt;
    return names.first();
}

std::expected<QString, ScreenshotError> CaptureMotionClip::write(const QByteArray& png, const QString& folder,
                                                                 const QString& captureFileName, std::stop_token stop) {
    if (auto made = CaptureLibrary::ensureFolder(folder); !made)
        return std::unexpected(ScreenshotError::fromPlatform(made.error().message));
    const auto name = clipName(folder, captureFileName);
    if (!name)
        return std::unexpected(ScreenshotError::fromPlatform(
            QStringLiteral("Every name for this motion clip is taken. Rename or remove a few clips first.")));
    const QString target = QDir(folder).filePath(*name);
    if (auto written = CaptureStillMovie::write(png, target, seconds, stop); !written)
        return std::unexpected(written.error());
    return target;
}

void CaptureMotionClip::start(const QByteArray& png, const QString& captureFileName) {
    if (png.isEmpty() || m_running)
        return;
    m_running = true;
    m_status = busyText;
    emit statusChanged();
    QPointer<CaptureMotionClip> self(this);
    const QString folder = m_library.folder();
    // m_running is cleared by the queued result, which can run while the old thread is still
    // returning. The join waits for that last moment only.
    if (m_worker.joinable())
        m_worker.join();
    m_worker = std::jthread([self, png, folder, captureFileName](std::stop_token stop) {
        auto result = write(png, folder, captureFileName, stop);
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, result = std::move(result), folder] {
            // The destructor may have run between posting and delivery.
            if (!self)
                return;
            self->m_running = false;
            if (result) {
                self->m_status.clear();
                // The library is reloaded before the editor opens, so the new clip is already
                // listed by then.
                self->m_library.reload();
                if (auto item = CaptureLibrary::makeItem(folder, QFileInfo(*result).fileName()); item && self->m_open)
                    self->m_open(*item);
            } else {
                // The message stays in the status until the next start() replaces it with the busy
                // text.
                self->m_status = result.error().message;
            }
            emit self->statusChanged();
            emit self->finished();
        }, Qt::QueuedConnection);
    });
}

} // namespace talvorn
