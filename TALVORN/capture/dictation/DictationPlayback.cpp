#include "TALVORN/capture/dictation/DictationPlayback.h"

#include "TALVORN/capture/dictation/DictationSoundFile.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

namespace talvorn {

DictationPlayback::DictationPlayback(QObject* parent) : QObject(parent) {}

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

void DictationPlayback::stop() {
    ++m_attempt;
    if (m_sink) {
        // Silences it before it goes: a sink stopped from its own state signal is deleted later.
        m_sink->disconnect(this);
        m_sink->stop();
        m_sink.release()->deleteLater();
    }
    m_buffer.reset();
    m_sound.reset();
    setPlaying(std::nullopt);
}

void DictationPlayback::toggle(const QUuid& record, const QString& path) {
    const bool same = m_playing == record;
    stop();
    if (same)
        return;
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
    QAudioFormat format;
    format.setSampleRate(16000);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    m_sound = std::move(pcm);
    m_buffer = std::make_unique<QBuffer>(m_sound.get());
    m_buffer->open(QIODevice::ReadOnly);
    m_sink = std::make_unique<QAudioSink>(QMediaDevices::defaultAudioOutput(), format);
    connect(m_sink.get(), &QAudioSink::stateChanged, this, [this](QAudio::State state) {
        // Idle: every sample played; stopped with an error: the output went away.
        if (state == QAudio::IdleState || (state == QAudio::StoppedState && m_sink && m_sink->error() != QAudio::NoError))
            stop();
    });
    m_sink->start(m_buffer.get());
    if (m_sink->state() == QAudio::StoppedState) {
        stop();
        return;
    }
    // The sound server reports the end only once its own buffer ran dry, which can be seconds later:
    // the row shows Play again when the sound's length (and a little) has passed.
    const int milliseconds = int(qint64(m_sound->size()) * 1000 / (16000 * qint64(sizeof(qint16)))) + 200;
    QTimer::singleShot(milliseconds, this, [this, attempt] {
        if (attempt == m_attempt)
            stop();
    });
}

} // namespace talvorn
