#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <variant>

namespace talvorn {

// What plays now, as one reading gave it.
struct NowPlaying {
    std::optional<QString> appName;
    // The player's desktop-file id ("vlc", "org.mozilla.firefox"), else its bus name.
    std::optional<QString> bundleID;
    // The player's well-known bus name, which names it to the helper ("org.mpris.MediaPlayer2.vlc").
    std::optional<QString> player;
    std::optional<QString> title;
    std::optional<QString> artist;
    std::optional<QString> album;
    std::optional<double> duration;
    // The position at `readAt`.
    std::optional<double> elapsed;
    bool isPlaying = false;
    QDateTime readAt;
    std::optional<QString> artworkID;

    bool operator==(const NowPlaying&) const = default;

    // Where playback stands at `moment`, worked out from this reading: still while paused, advancing in
    // real time while playing, never past the duration.
    double livePosition(const QDateTime& moment) const;
};

// The result of one reading: unavailable with the message shown to the user, a player and an item, or
// nothing playing.
class NowPlayingState final {
public:
    struct Unavailable {
        QString message;
        bool operator==(const Unavailable&) const = default;
    };
    struct NothingPlaying {
        bool operator==(const NothingPlaying&) const = default;
    };

    static NowPlayingState unavailable(QString message) { return NowPlayingState(Unavailable{std::move(message)}); }
    static NowPlayingState playing(NowPlaying record) { return NowPlayingState(std::move(record)); }
    static NowPlayingState nothingPlaying() { return NowPlayingState(NothingPlaying{}); }

    // One now-playing object as the helper prints it, read at `readAt`. Never fails: a value of the
    // wrong kind counts as absent.
    static NowPlayingState decode(const QJsonObject& object, const QDateTime& readAt);

    bool isUnavailable() const { return std::holds_alternative<Unavailable>(m_value); }
    bool isNothingPlaying() const { return std::holds_alternative<NothingPlaying>(m_value); }
    const NowPlaying* record() const { return std::get_if<NowPlaying>(&m_value); }
    NowPlaying* record() { return std::get_if<NowPlaying>(&m_value); }
    QString unavailableMessage() const {
        const auto* value = std::get_if<Unavailable>(&m_value);
        return value ? value->message : QString();
    }

    bool operator==(const NowPlayingState&) const = default;

    static const QString noFrameworkMessage;
    static const QString noAnswerMessage;

private:
    explicit NowPlayingState(std::variant<Unavailable, NowPlaying, NothingPlaying> value)
        : m_value(std::move(value)) {}
    std::variant<Unavailable, NowPlaying, NothingPlaying> m_value;
};

// A playing time as "3:07" or "1:02:45"; a negative time is 0:00. A time that is not a finite number
// of whole seconds that fits an integer shows "—", never a cast of it.
QString formatPlaybackTime(double seconds);

} // namespace talvorn
