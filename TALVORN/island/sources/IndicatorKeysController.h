#pragma once

#include "TALVORN/island/sources/IslandLevels.h"
#include "platform/audio/AudioSystem.h"
#include "platform/indicatorkeys/IndicatorKeys.h"

#include <QObject>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn::platform {
class ContinuousClock;
} // namespace talvorn::platform

namespace talvorn {

// The volume and mute keys, taken from the desktop while the island can show their level: each press
// is applied to the default output on a serial worker and its new level reported through onChange.
// A key is held only while it would be taken (X cannot hand a grabbed key on), so the desktop keeps
// its own keys while the island is open or hidden. When another program holds them the state is
// needsAccess, and taking them is tried again every two seconds. Main thread.
class IndicatorKeysController final : public QObject {
    Q_OBJECT

public:
    enum class State { off, needsAccess, working };
    using Key = platform::IndicatorKeys::Key;

    // A level step: 16 to the whole range, 64 when fine; a level off the grid goes to the next grid
    // point in the key's direction.
    static double levelStep(double level, bool up, bool fine);

    // What one volume or mute key does to the output as read.
    struct Outcome {
        double level = 0;
        bool muted = false;
        std::optional<double> writeVolume;
        std::optional<bool> writeMute;
        // An output without a mute of its own is muted by volume 0; the level it had comes back with
        // the next mute press.
        std::optional<double> mutedLevel;
        friend bool operator==(const Outcome&, const Outcome&) = default;
    };
    static Outcome volumeKey(const platform::AudioSystem::OutputLevel& now, Key key, bool fine,
                             std::optional<double> mutedLevel);

    static constexpr std::chrono::seconds retryInterval{2};

    IndicatorKeysController(platform::ContinuousClock& clock, std::shared_ptr<platform::AudioSystem> audio,
                            platform::IndicatorKeys* keys, QObject* parent = nullptr);
    ~IndicatorKeysController() override;

    std::function<void(const IslandLevels::Change&)> onChange;

    void start();
    void stop();
    // Whether the island is on screen in a form that shows a level.
    void setShowing(bool showing);
    State state() const { return m_state; }
    // The keys held now.
    const QList<Key>& held() const { return m_heldKeys; }

signals:
    void stateChanged();

private:
    void refreshOutput();
    void regrab();
    void setState(State state);
    void pressed(const platform::IndicatorKeys::Press& press);

    platform::ContinuousClock& m_clock;
    std::shared_ptr<platform::AudioSystem> m_audio;
    platform::IndicatorKeys* m_keys;
    State m_state = State::off;
    bool m_wanted = false;
    bool m_showing = false;
    // The default output has a volume to set.
    bool m_volume = false;
    quint64 m_generation = 0;
    std::unique_ptr<platform::IndicatorKeys::Grab> m_grab;
    QList<Key> m_heldKeys;
    std::unique_ptr<class IndicatorKeysWaiting> m_waiting;
    // The worker's own state: touched only by its jobs, one after the other.
    struct WorkerState;
    std::shared_ptr<WorkerState> m_workerState;
    QThreadPool m_worker;
};

} // namespace talvorn
