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

std::unique_ptr<QAudioSink> startSoundOutput(DictationSoundFormat format, QIODevice& source, QObject& context,
                                             std::function<void()> ended) {
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return nullptr;
    QAudioFormat audio;
    audio.setSampleRate(format.sampleRate);
    audio.setChannelCount(format.channels);
    audio.setSampleFormat(QAudioFormat::Int16);
    auto sink = std::make_unique<QAudioSink>(device, audio);
    QAudioSink* raw = sink.get();
    QObject::connect(raw, &QAudioSink::stateChanged, &context, [raw, ended = std::move(ended)](QAudio::State state) {
        // Idle: every sample played; stopped with an error: the output went away.
        if (state == QAudio::IdleState || (state == QAudio::StoppedState && raw->error() != QAudio::NoError))
            ended();
    });
    sink->start(&source);
    if (sink->state() == QAudio::StoppedState) {
        stopSoundOutput(sink, context);
        return nullptr;
    }
    return sink;
}

void stopSoundOutput(std::unique_ptr<QAudioSink>& sink, QObject& context) {
    if (!sink)
        return;
    // Silenced before it goes: a sink stopped from its own state signal is deleted later.
    sink->disconnect(&context);
    sink->stop();
    sink.release()->deleteLater();
}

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
    stopSoundOutput(m_sink, *this);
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
    m_sound = std::move(pcm);
    m_buffer = std::make_unique<QBuffer>(m_sound.get());
    m_buffer->open(QIODevice::ReadOnly);
    m_sink = startSoundOutput(DictationSoundFormat{}, *m_buffer, *this, [this] { stop(); });
    if (!m_sink) {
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
