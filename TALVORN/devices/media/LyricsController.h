#pragma once

#include "TALVORN/devices/media/MediaHttp.h"
#include "TALVORN/devices/media/NowPlayingState.h"
#include "TALVORN/devices/media/SongLyrics.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QUrl>
#include <functional>
#include <optional>

namespace talvorn {

namespace platform {
class Defaults;
}

// What one lookup found: lyrics, definitely none, or no answer to conclude anything from.
struct LyricsFetchOutcome {
    enum class Kind { lyricsFound, noLyrics, lookupFailed };
    Kind kind = Kind::lookupFailed;
    SongLyrics lyrics;
    bool operator==(const LyricsFetchOutcome&) const = default;
};

// The synced lyrics of the track that plays now, looked up at LRCLIB and kept a week per track in the
// cache folder; a track is asked for at most once while it stays current. Off until the user turns
// it on. Main thread.
class LyricsController final : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        platform::Defaults& defaults;
        // Where the answers are kept; empty: $XDG_CACHE_HOME/TALVORN/Lyrics.
        QString cacheFolder = {};
        // Empty: the network, through a client of its own.
        MediaHttpFetch fetch = {};
        // The service's address without a path: "https://lrclib.net", or a loopback server in tests.
        QUrl service = QUrl(QStringLiteral("https://lrclib.net"));
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
    };

    // One cache file: when it was saved and the lyrics, none meaning the service has none.
    struct Entry {
        QDateTime saved;
        std::optional<SongLyrics> lyrics;
        QByteArray toJson() const;
        static std::optional<Entry> fromJson(const QByteArray& data);
    };

    explicit LyricsController(Dependencies dependencies, QObject* parent = nullptr);

    bool isEnabled() const { return m_enabled; }
    const std::optional<SongLyrics>& lyrics() const { return m_lyrics; }
    bool isLoading() const { return m_loading; }
    const std::optional<QString>& trackKey() const { return m_trackKey; }
    const QString& cacheFolder() const { return m_cacheFolder; }

    void setEnabled(bool on);
    // The track of every reading the media controller applies; none when nothing plays.
    void update(const std::optional<NowPlaying>& track);

    static QString makeTrackKey(const QString& title, const QString& artist, const std::optional<QString>& album,
                                double duration);
    static LyricsFetchOutcome parseLyricsResponse(const QByteArray& body, double duration);
    // The outcome of one answer of the service to a track of `duration`.
    static LyricsFetchOutcome outcomeOf(const std::optional<MediaHttpResponse>& response, double duration);
    MediaHttpRequest requestFor(const QString& title, const QString& artist, const std::optional<QString>& album,
                             double duration) const;

    static constexpr const char* enabledKey = "talvorn.lyrics.v1";
    static constexpr qint64 bodyLimit = 1048576;
    static constexpr qint64 cacheFileLimit = 2097152;
    static constexpr qint64 freshSeconds = 604800;
    static constexpr qsizetype lineLimit = 2000;

signals:
    void enabledChanged();
    void lyricsChanged();
    void loadingChanged();

private:
    void setLyrics(std::optional<SongLyrics> lyrics);
    void setLoading(bool loading);
    std::optional<Entry> cachedEntry(const QString& key) const;
    void storeEntry(const QString& key, const std::optional<SongLyrics>& lyrics) const;

    platform::Defaults& m_defaults;
    QString m_cacheFolder;
    MediaHttpFetch m_fetch;
    QUrl m_service;
    std::function<QDateTime()> m_now;
    bool m_enabled = false;
    std::optional<SongLyrics> m_lyrics;
    bool m_loading = false;
    std::optional<QString> m_trackKey;
    quint64 m_task = 0;
};

} // namespace talvorn
