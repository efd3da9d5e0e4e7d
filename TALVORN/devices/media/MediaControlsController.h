#pragma once

#include "TALVORN/devices/media/LyricsController.h"
#include "TALVORN/devices/media/MediaCommand.h"
#include "TALVORN/devices/media/MediaKeySending.h"
#include "TALVORN/devices/media/MediaPreferences.h"
#include "TALVORN/devices/media/MediaSchedule.h"
#include "TALVORN/devices/media/NowPlayingReading.h"
#include "TALVORN/devices/media/NowPlayingStreaming.h"
#include "TALVORN/devices/media/SpotifyQueueController.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QObject>
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn {

namespace platform {
class Defaults;
}

// The one controller of what plays now and of the media commands, on the main thread. It reads only
// while somebody looks (`viewers`), by one-shot reads every 2 seconds until the live stream reports,
// then every 10; it publishes each new reading with the playing application and the artwork, and
// carries out commands one after another, falling back to the media keys when no player took one.
class MediaControlsController final : public QObject {
    Q_OBJECT
public:
    using Preferences = MediaPreferences;

    // The player's application, by its desktop-file id. `locate` answers the id of an installed entry
    // for a player's id (its "location"), nothing when none is installed; the others take that answer.
    struct Applications {
        std::function<std::optional<QString>(const QString& bundleID)> locate;
        std::function<QIcon(const QString& location)> icon;
        std::function<std::optional<QString>(const QString& location)> displayName;
        // Starts the application without a shell; false when it could not be started.
        std::function<bool(const QString& location)> launch;
    };

    struct Dependencies {
        platform::Defaults& defaults;
        // Whether the live stream runs and the refresh task repeats (false: one read per watch).
        bool schedulesRefresh = true;
        // Null: no live stream.
        std::unique_ptr<NowPlayingStreaming> stream;
        std::unique_ptr<MediaKeySending> keys;
        std::unique_ptr<NowPlayingReading> reader;
        Applications applications;
        MediaSchedule schedule = MediaSchedule::system();
        // The synced lyrics of every delivered track; null: no lyrics.
        std::unique_ptr<LyricsController> lyrics = nullptr;
        // The music service's up-next queue; null: none.
        std::unique_ptr<SpotifyQueueController> spotify = nullptr;
    };

    explicit MediaControlsController(Dependencies dependencies, QObject* parent = nullptr);
    ~MediaControlsController() override;

    const Preferences& preferences() const { return m_preferences; }
    const std::optional<NowPlayingState>& state() const { return m_state; }
    const std::optional<QString>& message() const { return m_message; }
    bool canSendKeys() const { return m_canSendKeys; }
    bool needsKeyAccess() const { return m_needsKeyAccess; }
    bool isEnabled() const { return m_enabled; }
    // The desktop-file id of the player's installed application.
    const std::optional<QString>& playingAppURL() const { return m_playingAppURL; }
    const std::optional<QImage>& artwork() const { return m_artwork; }
    const std::optional<QColor>& artworkColor() const { return m_artworkColor; }
    // Null without a known application.
    const QIcon& playingAppIcon() const { return m_playingAppIcon; }
    int viewers() const { return m_viewers; }
    int waiting() const { return m_waiting; }
    bool hasRefreshTask() const { return m_refreshActive; }
    NowPlayingStreaming* stream() const { return m_stream.get(); }
    LyricsController* lyrics() const { return m_lyrics.get(); }
    SpotifyQueueController* spotify() const { return m_spotify.get(); }
    // Whether the playing application is Spotify (its desktop entry or its Flatpak id).
    bool isSpotifyPlaying() const;
    // The installed desktop entry of a player's application; nothing when none is installed.
    std::optional<QString> locateApplication(const QString& id) const {
        return m_applications.locate ? m_applications.locate(id) : std::nullopt;
    }

    // Run when a media key was needed and could not be sent for want of access (the island's notice).
    std::function<void()> onKeyAccessNeeded;

    // The module switch. Off clears what was published and stops every reading at once, the watcher too.
    void setEnabled(bool enabled);
    void setShowsNowPlaying(bool shows);
    // A view that shows what plays now came on screen or left it.
    void viewerAppeared();
    void viewerLeft();
    void updateStreaming();
    // Applies one reading.
    void deliver(const NowPlayingState& state);

    // Queues a command: at most three wait or run, one after another.
    void requestCommand(MediaCommand command);
    void seek(double seconds);
    void requestKeyAccess();
    void openPlayingApp();

    // The thumbnail of encoded image bytes (PNG, JPEG, WebP, GIF or BMP only, size checked before
    // decoding), at most 320 pixels on its longer edge.
    static std::optional<QImage> makeArtworkImage(const QByteArray& bytes);
    // The tint taken from an image: its average, made more saturated and at least 0.72 bright.
    static std::optional<QColor> artworkTint(const QImage& image);
    // bundleID, title, artist, album and artworkID joined by U+001F.
    static QString artworkKey(const NowPlaying& record);

    static constexpr int refreshMilliseconds = 2000;
    static constexpr int liveLookMilliseconds = 10000;
    static constexpr std::array<int, 3> confirmationWaits{500, 700, 1300};
    static constexpr int maximumWaiting = 3;
    static constexpr int coverCount = 8;
    static constexpr double longestSeek = 86399;

    static const QString notTakenMessage;
    static const QString keyNotSentMessage;
    static const QString keyAccessMessage;
    static const QString noResponseMessage;
    static const QString seekNotSentMessage;
    static const QString openFailedMessage;

signals:
    void preferencesChanged();
    void stateChanged();
    void messageChanged();
    void keyAccessChanged();
    void enabledChanged();
    void playingAppChanged();
    void artworkChanged();
    void viewersChanged();

private:
    struct PendingCommand {
        MediaCommand command;
        std::optional<NowPlayingState> snapshot;
    };
    struct Cover {
        QString key;
        std::optional<QImage> image;
    };

    void loadPreferences();
    void setState(std::optional<NowPlayingState> state);
    void setMessage(std::optional<QString> message);
    void setKeyAccess(bool canSend, bool needs);
    void setPlayingApp(std::optional<QString> url, std::optional<QIcon> icon);
    void setArtwork(std::optional<QImage> image);
    // Shows the cover fetched for `key` and keeps it among the last few.
    void showCover(const QString& key, std::optional<QImage> image);
    void cancelRefresh();
    void refreshLook(quint64 generation);
    void runNextCommand();
    void sendMediaKey(MediaCommand command, const std::optional<NowPlayingState>& snapshot);
    void confirmCommand(MediaCommand command, std::optional<NowPlayingState> snapshot);
    void confirmationLook(MediaCommand command, std::optional<NowPlayingState> snapshot, std::size_t look);
    void refreshNow(std::function<void()> then = {});
    NowPlayingState identifyPlayingApp(const NowPlayingState& state);
    void updateArtwork();
    void clearArtwork();

    platform::Defaults& m_defaults;
    const bool m_schedulesRefresh;
    std::unique_ptr<NowPlayingStreaming> m_stream;
    std::unique_ptr<MediaKeySending> m_keys;
    std::unique_ptr<NowPlayingReading> m_reader;
    Applications m_applications;
    MediaSchedule m_schedule;
    std::unique_ptr<LyricsController> m_lyrics;
    std::unique_ptr<SpotifyQueueController> m_spotify;

    Preferences m_preferences;
    std::optional<NowPlayingState> m_state;
    std::optional<QString> m_message;
    bool m_canSendKeys = false;
    bool m_needsKeyAccess = false;
    bool m_enabled = false;
    std::optional<QString> m_playingAppURL;
    std::optional<QImage> m_artwork;
    std::optional<QColor> m_artworkColor;
    QIcon m_playingAppIcon;
    struct Located {
        QString bundleID;
        std::optional<QString> url;
    };
    std::optional<Located> m_located;

    std::deque<PendingCommand> m_commands;
    bool m_commandRunning = false;
    int m_waiting = 0;
    int m_viewers = 0;

    bool m_refreshActive = false;
    quint64 m_refreshGeneration = 0;
    // Lines the watch delivered; a read that overlapped one is older than what it shows.
    quint64 m_streamLines = 0;
    std::function<void()> m_cancelRefreshWait;

    std::optional<QString> m_artworkKey;
    quint64 m_artworkFetch = 0;
    QList<Cover> m_covers;
};

} // namespace talvorn
