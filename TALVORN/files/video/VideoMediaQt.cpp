// The module talvorn_opt_qtmultimedia: the video preview's player and picture on Qt Multimedia, behind
// VideoMedia.
#include "TALVORN/files/video/VideoMedia.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoWidget>

namespace talvorn {

namespace {

// How near the end a paused position counts as the end, so that Play starts again from the start.
constexpr qint64 endToleranceMilliseconds = 20;

class MediaPlayer final : public VideoMediaPlayer {
public:
    MediaPlayer(const QUrl& file, VideoMediaEvents events)
        : m_events(std::move(events))
    {
        // With no sound output (no sound server, or one that did not answer) the player's audio thread
        // writes into a device that never opened and the whole program goes down: the preview then
        // plays without sound.
        if (!QMediaDevices::audioOutputs().isEmpty())
            m_audio = std::make_unique<QAudioOutput>();
        m_player = std::make_unique<QMediaPlayer>();
        if (m_audio)
            m_player->setAudioOutput(m_audio.get());
        QMediaPlayer* player = m_player.get();
        QObject::connect(player, &QMediaPlayer::playbackStateChanged, player, [this](QMediaPlayer::PlaybackState state) {
            if (m_events.playingChanged)
                m_events.playingChanged(state == QMediaPlayer::PlayingState);
        });
        QObject::connect(player, &QMediaPlayer::errorOccurred, player, [this] { fail(); });
        QObject::connect(player, &QMediaPlayer::mediaStatusChanged, player, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::InvalidMedia)
                fail();
        });
        QObject::connect(player, &QMediaPlayer::durationChanged, player, [this](qint64 duration) {
            if (m_events.durationChanged)
                m_events.durationChanged(duration);
        });
        QObject::connect(player, &QMediaPlayer::positionChanged, player, [this](qint64 position) {
            if (m_events.positionChanged)
                m_events.positionChanged(position);
        });
        m_player->setSource(file);
    }

    bool hasSound() const override { return m_audio != nullptr; }

    void togglePlayback() override
    {
        if (m_player->playbackState() == QMediaPlayer::PlayingState) {
            m_player->pause();
            return;
        }
        const qint64 length = m_player->duration();
        if (m_player->mediaStatus() == QMediaPlayer::EndOfMedia
            || (length > 0 && m_player->position() >= length - endToleranceMilliseconds))
            m_player->setPosition(0);
        m_player->play();
    }

    void setMuted(bool muted) override
    {
        if (m_audio)
            m_audio->setMuted(muted);
    }

    void stop() override
    {
        m_player->stop();
        m_player->setSource(QUrl());
    }

    qint64 position() const override { return m_player->position(); }
    qint64 duration() const override { return m_player->duration(); }
    void setPosition(qint64 milliseconds) override { m_player->setPosition(milliseconds); }

    QWidget* makeVideoWidget() override
    {
        auto* video = new QVideoWidget;
        video->setAspectRatioMode(Qt::KeepAspectRatio);
        m_player->setVideoOutput(video);
        return video;
    }

    void detachVideo() override { m_player->setVideoOutput(nullptr); }

    QMediaPlayer* mediaPlayer() const override { return m_player.get(); }

private:
    void fail()
    {
        if (m_events.failed)
            m_events.failed();
    }

    VideoMediaEvents m_events;
    // The output outlives the player that writes into it.
    std::unique_ptr<QAudioOutput> m_audio;
    std::unique_ptr<QMediaPlayer> m_player;
};

class VideoMediaQt final : public VideoMedia {
public:
    std::unique_ptr<VideoMediaPlayer> player(const QUrl& file, VideoMediaEvents events) const override
    {
        // The libraries' own backend plays what our encoder wrote; an explicit choice is left as it is.
        if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
            qputenv("QT_MEDIA_BACKEND", "ffmpeg");
        return std::make_unique<MediaPlayer>(file, std::move(events));
    }
};

} // namespace

} // namespace talvorn

extern "C" __attribute__((visibility("default"))) talvorn::VideoMedia* talvorn_video_media()
{
    static talvorn::VideoMediaQt media;
    return &media;
}
