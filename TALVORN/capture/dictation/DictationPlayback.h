#pragma once

#include "TALVORN/capture/dictation/DictationSoundFile.h"

#include "platform/audio/SoundPlayer.h"

#include <QObject>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn {

// Plays the kept sound of one history record at a time through the desktop's sound server. The file
// is decoded by the dictation sound reader off the main thread, so whatever it kept (.m4a or .caf)
// plays without a media framework's codecs. Main thread.
class DictationPlayback final : public QObject {
    Q_OBJECT
public:
    explicit DictationPlayback(std::shared_ptr<platform::SoundPlayer> sound = platform::makePulseSoundPlayer(),
                               QObject* parent = nullptr);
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
    std::shared_ptr<platform::SoundPlayer> m_player;
    std::unique_ptr<platform::SoundPlayer::Playback> m_output;
};

} // namespace talvorn
