#pragma once

#include "TALVORN/capture/dictation/DictationSoundFile.h"

#include <QString>
#include <memory>
#include <mutex>

namespace talvorn {

// The file one dictation's sound is kept in while the user speaks: a fresh "<UUID>.m4a" (AAC at
// 64,000 bits per second) in the recordings folder, or "<UUID>.caf" with the samples as captured when
// the format is beyond AAC's (more than two channels or above 48,000 Hz) or the .m4a cannot be opened.
// Written on the speech engine's thread, closed on the main thread; the lock keeps the two apart.
class DictationRecorder final {
public:
    // Creates the folder when needed; nothing when it cannot be made or neither file opens.
    static std::shared_ptr<DictationRecorder> make(const QString& folder, DictationSoundFormat format);

    // The file's name in the folder, with its extension.
    const QString& name() const { return m_name; }
    const DictationSoundFormat& format() const { return m_format; }
    // Appends captured samples; after the first failure, or once closed, nothing more is written.
    void write(const qint16* interleaved, qsizetype frames);
    // Finishes the file on disk; later writes do nothing.
    void close();
    bool isOpen() const;

private:
    DictationRecorder(QString name, DictationSoundFormat format, std::unique_ptr<DictationSoundWriter> file);

    QString m_name;
    DictationSoundFormat m_format;
    mutable std::mutex m_lock;
    std::unique_ptr<DictationSoundWriter> m_file;
};

} // namespace talvorn
