#pragma once

#include "TALVORN/files/filetools/AudioConverter.h"

#include <QFuture>
#include <QObject>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

namespace talvorn {

// Converts dropped or chosen sound files one at a time beside their originals, off the main thread,
// publishing its state for the File Tools page. A cancel, quitting or the controller's end stops the
// running conversion and its encoder child before anything else happens.
class SoundConverterController final : public QObject {
    Q_OBJECT

public:
    static constexpr int maximumFiles = 100;

    // `notes`, when given, records each new file's hidden name so the next start clears what a kill left.
    explicit SoundConverterController(QStringList encoderFolders = AudioConverter::encoderFolders(),
                                      std::shared_ptr<const ArchiveWorkingNames> notes = nullptr,
                                      QObject* parent = nullptr);
    ~SoundConverterController() override;

    bool isBusy() const { return m_busy; }
    // "Converting 2 of 5…", "Converted 3 files", or the file's name and what went wrong.
    QString status() const { return m_status; }
    QStringList converted() const { return m_converted; }
    // The last file that failed, by name, and why; none when every file converted.
    const std::optional<QString>& problem() const { return m_problem; }
    // The MP3 format's line: whether an encoder is installed, looked up on disk each time.
    QString mp3Subtitle() const;

    // False while a conversion runs, while quitting, or for no files.
    bool convert(QStringList paths, AudioFormat format);
    void cancel();

    // Quitting: no conversion starts any more and the running one is cancelled; `task` ends once its
    // encoder is gone.
    void terminate();
    void resumeAfterCancelledQuit();
    std::optional<QFuture<void>> task() const;

signals:
    void stateChanged();

private:
    void publish(bool busy, QString status, QStringList converted, std::optional<QString> problem);

    QStringList m_folders;
    std::shared_ptr<const ArchiveWorkingNames> m_notes;
    bool m_busy = false;
    bool m_quitting = false;
    QString m_status;
    QStringList m_converted;
    std::optional<QString> m_problem;
    QFuture<void> m_task;
    std::shared_ptr<std::atomic_bool> m_cancelled;
};

} // namespace talvorn
