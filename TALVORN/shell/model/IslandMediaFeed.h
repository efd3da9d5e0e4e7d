#pragma once

#include "TALVORN/island/controller/IslandInputs.h"
#include "TALVORN/island/views/IslandMediaCard.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <optional>

namespace talvorn {

class IslandController;
class MediaControlsController;
class NowPlayingState;
namespace platform {
class ContinuousClock;
}

// What the Now tab's media card shows of a reading: none while nothing plays or no player answers.
std::optional<IslandNowPlaying> islandNowPlayingOf(const std::optional<NowPlayingState>& state);

// The island's side of what plays now: it counts as one viewer of the live stream while the island is on
// and the music is wanted, keeps paused music listed for a minute after the pause, announces a new track,
// and tells when a media key could not be sent.
class IslandMediaFollower final : public QObject {
    Q_OBJECT
public:
    // `wanted`: the audio devices module is on and the user asked to see what plays.
    IslandMediaFollower(IslandController& island, MediaControlsController& media, const platform::ContinuousClock& clock,
                        std::function<bool()> wanted);
    ~IslandMediaFollower() override;

    // Fills the music's activity from the last reading; each refresh of the island also settles whether
    // it watches.
    void fill(IslandInputs& inputs);

    // How long paused music stays listed.
    static constexpr int pausedMilliseconds = 60000;

    static const QString keyAccessTitle;
    static const QString keyAccessDetail;

private:
    void follow();
    void updateWatching();
    void trackPause();
    void announceTrackChange();

    QPointer<IslandController> m_island;
    QPointer<MediaControlsController> m_media;
    const platform::ContinuousClock& m_clock;
    std::function<bool()> m_wanted;
    bool m_watching = false;
    bool m_wasPlaying = false;
    std::optional<QDateTime> m_pausedAt;
    std::optional<QString> m_lastTrack;
    QTimer m_pauseEnds;
};

} // namespace talvorn
