#include "TALVORN/capture/dictation/DictationRecorder.h"

#include "platform/files/PrivateFolder.h"

#include <QDir>
#include <QUuid>

namespace talvorn {

DictationRecorder::DictationRecorder(QString name, DictationSoundFormat format, std::unique_ptr<DictationSoundWriter> file)
    : m_name(std::move(name))
    , m_format(format)
    , m_file(std::move(file)) {}

std::shared_ptr<DictationRecorder> DictationRecorder::make(const QString& folder, DictationSoundFormat format) {
    // Kept dictations are the user's voice: the folder is private, whatever made it first.
    if (folder.isEmpty() || !platform::PrivateFolder::make(folder))
        return nullptr;
    const QString base = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QDir dir(folder);
    if (format.channels <= 2 && format.sampleRate <= 48000) {
        const QString name = base + QStringLiteral(".m4a");
        if (auto file = DictationSoundWriter::open(dir.filePath(name), DictationSoundWriter::Kind::aac, format))
            return std::shared_ptr<DictationRecorder>(new DictationRecorder(name, format, std::move(*file)));
    }
    // A file a failed attempt left behind is named by no record: the next prune removes it.
    const QString name = base + QStringLiteral(".caf");
    if (auto file = DictationSoundWriter::open(dir.filePath(name), DictationSoundWriter::Kind::caf, format))
        return std::shared_ptr<DictationRecorder>(new DictationRecorder(name, format, std::move(*file)));
    return nullptr;
}

void DictationRecorder::write(const qint16* interleaved, qsizetype frames) {
    std::lock_guard guard(m_lock);
    if (!m_file)
        return;
    // A failed write ends the recording here; what was written stays and is still named by the record.
    if (!m_file->write(interleaved, frames))
        m_file.reset();
}

void DictationRecorder::close() {
    std::lock_guard guard(m_lock);
    if (!m_file)
        return;
    static_cast<void>(m_file->finish());
    m_file.reset();
}

bool DictationRecorder::isOpen() const {
    std::lock_guard guard(m_lock);
    return m_file != nullptr;
}

} // namespace talvorn
