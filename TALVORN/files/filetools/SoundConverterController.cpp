/*
 * Runs a batch of sound conversions on a worker thread and mirrors its progress into plain fields.
 * `convert` publishes the busy state, then starts a task holding its own copies of its inputs. The
 * task sends each new state through the application's event loop to `publish`, which stores it and
 * emits `stateChanged`. The atomic cancel flag goes the other way: `cancel`, `terminate` and the
 * destructor set it, and the converter reads it through a callback.
 */
#include "TALVORN/files/filetools/SoundConverterController.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {

SoundConverterController::SoundConverterController(QStringList encoderFolders,
                                                   std::shared_ptr<const ArchiveWorkingNames> notes, QObject* parent)
    : QObject(parent), m_folders(std::move(encoderFolders)), m_notes(std::move(notes)) {}

SoundConverterController::~SoundConverterController() {
    // The worker must not outlive us, nor its encoder outlive the worker.
    if (m_cancelled)
        m_cancelled->store(true);
    // Cannot deadlock with the worker, because its reports are queued and never wait for this
    // thread. Reports still queued find `self` null afterwards.
    m_task.waitForFinished();
}

QString SoundConverterController::mp3Subtitle() const {
    return AudioConverter::mp3Encoder(m_folders) ? tr("For old players and websites")
                                                 : tr("Needs LAME or FFmpeg (sudo apt install lame)");
}

bool SoundConverterController::convert(QStringList paths, AudioFormat format) {
    if (m_busy || m_quitting || paths.isEmpty())
        return false;
    // Of 250 paths the first 100 are converted, and the status counts out of 100.
    if (paths.size() > maximumFiles)
        paths = paths.mid(0, maximumFiles);
    // A new flag for each run, so an earlier cancel does not stop this one.
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    m_cancelled = cancelled;
    publish(true, tr("Converting 1 of %1…").arg(paths.size()), {}, std::nullopt);
    QPointer<SoundConverterController> self(this);
    const QStringList folders = m_folders;
    const std::shared_ptr<const ArchiveWorkingNames> notes = m_notes;
    const auto report = [self](bool busy, QString status, QStringList converted, std::optional<QString> problem) {
        // Continued on the application object: this controller may be gone by then.
        QMetaObject::invokeMethod(qApp, [self, busy, status = std::move(status), converted = std::move(converted),
                                         problem = std::move(problem)] {
            if (self)
                self->publish(busy, status, converted, problem);
        });
    };
    m_task = QtConcurrent::run([paths, format, folders, notes, cancelled, report] {
        const ArchiveCancellation cancellation = [cancelled] { return cancelled->load(); };
        QStringList made;
        // One file that fails does not stop the others; the last failure is what the user reads.
        std::optional<QString> problem;
        for (qsizetype i = 0; i < paths.size(); ++i) {
            // The first file was announced by `convert` itself, so i = 1 of 5 gives "Converting 2
            // of 5…".
            if (i > 0)
                report(true, tr("Converting %1 of %2…").arg(i + 1).arg(paths.size()), made, problem);
            const auto result = AudioConverter::convert(paths[i], format, cancellation, folders, notes.get());
            if (!result) {
                // A cancel is not recorded as a problem; files already made stay in the list.
                if (result.error().error == AudioConvertError::cancelled) {
                    report(false, made.isEmpty() ? tr("Cancelled.") : (made.size() == 1 ? tr("Cancelled after 1 file.") : tr("Cancelled after %1 files.").arg(made.size())), made, problem);
                    return;
                }
                problem = QStringLiteral("%1: %2").arg(QFileInfo(paths[i]).fileName(), result.error().message());
                continue;
            }
            made.append(*result);
        }
        QString status = made.size() == 1 ? tr("Converted 1 file") : tr("Converted %1 files").arg(made.size());
        // Two files made and one failed reads "Converted 2 files. name: reason"; with none made,
        // the reason stands alone.
        if (problem)
            status = made.isEmpty() ? *problem : status + QStringLiteral(". ") + *problem;
        report(false, status, made, problem);
    });
    return true;
}

void SoundConverterController::cancel() {
    if (m_cancelled)
        m_cancelled->store(true);
}

void SoundConverterController::terminate() {
    m_quitting = true;
    cancel();
}

// Accepts new conversions again; the cancelled run is not restarted.
void SoundConverterController::resumeAfterCancelledQuit() { m_quitting = false; }

std::optional<QFuture<void>> SoundConverterController::task() const {
    // Busy ends when the last report is handled, so the future returned may already have finished.
    if (!m_busy)
        return std::nullopt;
    return m_task;
}

void SoundConverterController::publish(bool busy, QString status, QStringList converted, std::optional<QString> problem) {
    // All four fields are set before the signal, so its handlers read one consistent state.
    m_busy = busy;
    m_problem = std::move(problem);
    m_status = std::move(status);
    m_converted = std::move(converted);
    emit stateChanged();
}

} // namespace talvorn
