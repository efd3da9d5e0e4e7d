#pragma once

#include "TALVORN/capture/dictation/DictationSoundFile.h"

#include <QObject>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class QAudioSink;
class QBuffer;
class QIODevice;

namespace talvorn {

// Plays what `source` holds (interleaved signed 16-bit samples in `format`, from where it stands) on
// the desktop's default sound output. Null when there is no output or it refuses to start. `ended`
// runs on `context`'s thread once every sample was handed over or the output went away.
std::unique_ptr<QAudioSink> startSoundOutput(DictationSoundFormat format, QIODevice& source, QObject& context,
                                             std::function<void()> ended);
// Silences `sink` at once and lets it go; safe from its own signal. Nothing when it is null.
void stopSoundOutput(std::unique_ptr<QAudioSink>& sink, QObject& context);

// Plays the kept sound of one history record at a time through the desktop's sound server (Qt
// Multimedia's audio output). The file is decoded by the dictation sound reader off the main thread,
// so whatever it kept (.m4a or .caf) plays without a media framework's codecs. Main thread.
class DictationPlayback final : public QObject {
    Q_OBJECT
public:
    explicit DictationPlayback(QObject* parent = nullptr);
    ~DictationPlayback() override;

    // The record whose sound plays, or is being opened to play.
    const std::optional<QUuid>& playing() const { return m_playing; }
    // Stop for the record that plays; otherwise stops what plays and starts this record's sound. A
    // sound that cannot be read starts nothing.
    void toggle(const QUuid& record, const QString& path);
    void stop();

signals:
    void playingChanged();

private:
    void setPlaying(std::optional<QUuid> playing);
    void begin(quint64 attempt, const QUuid& record, std::shared_ptr<QByteArray> pcm);

    std::optional<QUuid> m_playing;
    // Each start counts; a decoding that finishes after a newer start or a stop is dropped.
    quint64 m_attempt = 0;
    std::unique_ptr<QAudioSink> m_sink;
    std::unique_ptr<QBuffer> m_buffer;
    std::shared_ptr<QByteArray> m_sound;
};

} // namespace talvorn
