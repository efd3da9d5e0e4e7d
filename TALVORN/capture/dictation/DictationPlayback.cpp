/*
 * Turns a request to hear a recording into decoded samples and then into a running sound output. A
 * toggle marks the record as playing at once, decodes on a pool thread and posts the samples back
 * to the main thread, where playback begins. An attempt number ties the two halves together, so an
 * outdated result is recognised on arrival.
 */
#include "TALVORN/capture/dictation/DictationPlayback.h"

#include "TALVORN/capture/dictation/DictationSoundFile.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

namespace talvorn {

DictationPlayback::DictationPlayback(std::shared_ptr<platform::SoundPlayer> sound, QObject* parent)
    : QObject(parent)
    , m_player(std::move(sound)) {}

DictationPlayback::~DictationPlayback() {
    // Its page is being taken down around it: stop without telling anyone.
    blockSignals(true);
    stop();
}

void DictationPlayback::setPlaying(std::optional<QUuid> playing) {
    if (playing == m_playing)
        return;
    m_playing = playing;
    emit playingChanged();
}

// Raising the attempt number is what cancels a decoding still under way: the work runs on, but its
// result no longer matches in begin().
void DictationPlayback::stop() {
    ++m_attempt;
    m_output.reset();
    setPlaying(std::nullopt);
}

void DictationPlayback::toggle(const QUuid& record, const QString& path) {
    // Compared before stop(), which clears m_playing and would make a second click start the
    // record again.
    const bool same = m_playing == record;
    stop();
    if (same)
        return;
    // Read after stop() has raised it, so this number belongs to this start.
    const quint64 attempt = m_attempt;
    setPlaying(record);
    QPointer<DictationPlayback> self(this);
    QThreadPool::globalInstance()->start([self, attempt, record, path] {
        auto pcm = std::make_shared<QByteArray>();
        DictationSoundReadHandlers handlers;
        handlers.samples = [&pcm](const qint16* samples, qsizetype count) {
            pcm->append(reinterpret_cast<const char*>(samples), count * qsizetype(sizeof(qint16)));
        };
        if (!readSoundFile(path, handlers))
            pcm.reset();
        // Posted to the application object because the player may be gone when decoding ends; self
        // is tested on the main thread, where the player lives.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, attempt, record, pcm] {
                if (self)
                    self->begin(attempt, record, pcm);
            },
            Qt::QueuedConnection);
    });
}

void DictationPlayback::begin(quint64 attempt, const QUuid& record, std::shared_ptr<QByteArray> pcm) {
    if (attempt != m_attempt || m_playing != record)
        return;
    if (!pcm || pcm->isEmpty()) {
        setPlaying(std::nullopt);
        return;
    }
    if (!m_player) {
        setPlaying(std::nullopt);
        return;
    }
    platform::SoundPlayer::Handlers handlers;
    handlers.context = this;
    // Played out, or the server went away: the row shows Play again.
    handlers.ended = [this](const std::optional<platform::PlatformError>&) { stop(); };
    const DictationSoundFormat kept;
    auto output = m_player->play({kept.sampleRate, kept.channels}, std::move(pcm), 0, QStringLiteral("Dictation recording"),
                                 std::move(handlers));
    if (!output) {
        stop();
        return;
    }
    m_output = std::move(*output);
}

} // namespace talvorn
