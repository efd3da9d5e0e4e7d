/*
 * Keeps the editing state of one recording and turns it into previews and exported copies. load()
 * probes the file and restores the draft on a pool thread; after that each real change of settings
 * restarts a timer, whose timeout builds a composition. That composition feeds both the preview
 * frames and the export, which runs on its own thread. Results of background work come back
 * through onMainThread(), so the fields need no lock, and changed() tells the view to read them
 * again.
 */
#include "TALVORN/capture/motion/CaptureMotionDocument.h"

#include "TALVORN/capture/library/CaptureLibrary.h"
#include "TALVORN/capture/motion/MotionExport.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <cmath>

namespace talvorn {
namespace {

// Runs `work` on the main thread later, unless the document is gone by then.
// The guard is made on the main thread before the work starts, so no thread touches a dead document.
template <typename Work>
void onMainThread(QPointer<CaptureMotionDocument> guard, Work work) {
    // The application object is the context because it lives on the main thread and does not
    // depend on the document, so the call can be queued even after the document is gone.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard, work = std::move(work)]() mutable {
            // Check and call both happen on the main thread, where the document is also destroyed,
            // so it cannot vanish between them.
            if (guard)
                work(guard.data());
        },
        Qt::QueuedConnection);
}

} // namespace

CaptureMotionDocument::CaptureMotionDocument(QString path, QObject* parent)
    : QObject(parent), m_path(std::move(path)), m_previewTimer(new QTimer(this)), m_progressTimer(new QTimer(this)) {
    m_previewTimer->setSingleShot(true);
    m_previewTimer->setInterval(previewDelayMilliseconds);
    m_progressTimer->setInterval(progressIntervalMilliseconds);
    // The export thread writes only the shared atomic; this tick copies it into m_progress, so
    // listeners read a plain main-thread value.
    connect(m_progressTimer, &QTimer::timeout, this, [this] {
        if (m_exportProgress)
            m_progress = m_exportProgress->load();
        emit changed();
    });
}

CaptureMotionDocument::~CaptureMotionDocument() {
    m_previewTimer->stop();
    // A running export stops and removes its hidden file before the document goes.
    m_exporter.request_stop();
    // The wait lasts until exportMotion() has returned. A result already queued is then dropped by
    // the guard in onMainThread().
    if (m_exporter.joinable())
        m_exporter.join();
}

bool CaptureMotionDocument::previewPending() const { return m_previewTimer->isActive() || m_building; }

void CaptureMotionDocument::load() {
    const QString path = m_path;
    QThreadPool::globalInstance()->start([guard = QPointer(this), path] {
        auto info = probeRecording(path);
        auto draft = CaptureMotionDraft::load(path);
        onMainThread(guard, [info = std::move(info), draft = std::move(draft)](CaptureMotionDocument* d) {
            if (!info) {
                d->m_issue = QStringLiteral("Couldn't open this recording: ") + info.error().message;
                emit d->changed();
                return;
            }
            d->m_recording = *info;
            d->m_duration = info->seconds;
            // A length that is zero, negative or not finite would leave no range to trim, so
            // m_ready stays false.
            if (!std::isfinite(d->m_duration) || d->m_duration <= 0) {
                d->m_issue = QStringLiteral("Couldn't open this recording: ") +
                             ScreenshotError::make(ScreenshotError::Kind::decode).message;
                emit d->changed();
                return;
            }
            // The end is set before the draft is looked at, so a rejected draft still leaves the
            // whole recording selected. The 0.01 s allowance absorbs rounding: with a 10 s
            // recording a draft ending at 10.005 is accepted, one ending at 12 is not.
            d->m_settings.end = d->m_duration;
            // A broken or foreign draft is no draft: the defaults stay, without a message.
            if (draft && *draft && (*draft)->settings.isValid() && (*draft)->settings.end <= d->m_duration + 0.01)
                d->m_settings = (*draft)->settings;
            d->m_ready = true;
            d->schedulePreview();
        });
    });
}

void CaptureMotionDocument::setSettings(const CaptureMotionSettings& settings) {
    const CaptureMotionSettings old = m_settings;
    m_settings = settings;
    settingsDidChange(old);
}

void CaptureMotionDocument::settingsDidChange(const CaptureMotionSettings& old) {
    if (!m_ready || m_settings == old)
        return;
    // The order matters: schedulePreview() clears the notice, and saveDraft() may set one. The
    // other way round, a failed save would go unseen.
    schedulePreview();
    saveDraft();
}

void CaptureMotionDocument::reset() {
    CaptureMotionSettings defaults;
    defaults.end = m_duration;
    setSettings(defaults);
}

void CaptureMotionDocument::schedulePreview() {
    m_updating = true;
    m_issue.reset();
    m_notice.reset();
    const quint64 revision = ++m_revision;
    const CaptureMotionSettings snapshot = m_settings;
    // Each schedule replaces the timeout handler with one holding the newest snapshot, and start()
    // begins the delay afresh. Three changes within 240 ms therefore give one build, with the
    // third set of settings.
    m_previewTimer->disconnect();
    connect(m_previewTimer, &QTimer::timeout, this, [this, revision, snapshot] { buildPreview(revision, snapshot); });
    m_previewTimer->start();
    emit changed();
}

void CaptureMotionDocument::buildPreview(quint64 revision, CaptureMotionSettings snapshot) {
    auto built = makeMotionComposition(m_path, m_recording, snapshot);
    if (revision != m_revision)
        return;
    ++m_previewBuilds;
    if (!built) {
        m_issue = built.error().message;
        m_updating = false;
        // After a failure no older composition may remain, or an export could render settings the
        // user has already left.
        m_prepared.reset();
    } else {
        m_prepared = std::move(*built);
        m_outputSize = QSize(m_prepared->renderWidth, m_prepared->renderHeight);
        m_updating = false;
        showFrameAt(0);
    }
    emit changed();
    // An export asked for during the delay starts here, after success and failure alike;
    // startExport() sees the issue and gives up if the build failed.
    if (m_exportWaitsForPreview) {
        m_exportWaitsForPreview = false;
        startExport();
    }
}

void CaptureMotionDocument::saveDraft() {
    if (!m_settings.isValid())
        return;
    if (auto saved = CaptureMotionDraft::save(m_settings, m_path); !saved) {
        m_notice = QStringLiteral("These settings couldn't be saved for next time: ") + saved.error().message;
        emit changed();
    }
}

std::expected<QImage, ScreenshotError> CaptureMotionDocument::renderFrame(const MotionComposition& composition,
                                                                          double seconds) {
    // Each call opens its own reader, so calls on different threads share no decoder.
    auto reader = MotionFrameReader::open(composition.path);
    if (!reader)
        return std::unexpected(reader.error());
    auto picture = (*reader)->frameAt(composition.sourceTime(seconds));
    if (!picture)
        return std::unexpected(picture.error());
    return composeMotionFrame(composition, *picture, seconds);
}

void CaptureMotionDocument::showFrameAt(double seconds) {
    if (!m_prepared)
        return;
    // Pool tasks can finish in any order while the user scrubs. Only the result carrying the
    // latest number is shown; a failed frame leaves the old picture in place.
    const quint64 request = ++m_frameRequest;
    QThreadPool::globalInstance()->start([guard = QPointer(this), composition = *m_prepared, seconds, request] {
        auto frame = renderFrame(composition, seconds);
        onMainThread(guard, [frame = std::move(frame), request](CaptureMotionDocument* d) {
            if (request != d->m_frameRequest || !frame)
                return;
            d->m_previewFrame = *frame;
            emit d->previewFrameChanged();
        });
    });
}

void CaptureMotionDocument::exportTo(CaptureLibrary& library) {
    if (!m_ready || m_exporting)
        return;
    // Set before any waiting, so a second call is refused while the preview is still pending.
    m_exporting = true;
    m_progress = 0;
    m_notice.reset();
    m_exportLibrary = &library;
    emit changed();
    // The export renders the latest settings: a preview still on its way is waited for.
    if (previewPending()) {
        m_exportWaitsForPreview = true;
        return;
    }
    startExport();
}

void CaptureMotionDocument::startExport() {
    if (!m_prepared || m_issue || !m_exportLibrary) {
        m_exporting = false;
        emit changed();
        return;
    }
    // The counter is shared with the worker, so it stays alive for the thread even after this
    // object lets go of its own pointer.
    m_exportProgress = std::make_shared<std::atomic<double>>(0.0);
    m_progressTimer->start();
    const QString folder = m_exportLibrary->folder();
    m_exporter = std::jthread([guard = QPointer(this), composition = *m_prepared, folder,
                               progress = m_exportProgress](std::stop_token stop) {
        auto result = exportMotion(composition, folder, stop, progress.get());
        const bool cancelled = stop.stop_requested();
        onMainThread(guard, [result = std::move(result), cancelled](CaptureMotionDocument* d) mutable {
            d->finishExport(std::move(result), cancelled);
        });
    });
}

void CaptureMotionDocument::cancelExport() {
    if (m_exporting && m_exporter.joinable())
        m_exporter.request_stop();
}

void CaptureMotionDocument::finishExport(std::expected<QString, ScreenshotError> result, bool cancelled) {
    // The worker has posted its result and is about to end. Joining also makes m_exporter
    // non-joinable, so a later cancelExport() has nothing to stop.
    if (m_exporter.joinable())
        m_exporter.join();
    m_progressTimer->stop();
    // Success is tested before cancellation: a stop that arrives after the file was finished still
    // counts as a saved copy.
    if (result) {
        if (m_exportLibrary)
            m_exportLibrary->reload();
        m_progress = 1;
        m_notice = QStringLiteral("Edited copy saved to your library.");
    } else if (cancelled) {
        m_issue.reset();
    } else {
        m_issue = QStringLiteral("Couldn't export: ") + result.error().message;
    }
    m_exporting = false;
    m_exportProgress.reset();
    emit changed();
    emit exportFinished();
}

} // namespace talvorn
