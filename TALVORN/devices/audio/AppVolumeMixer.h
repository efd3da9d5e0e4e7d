#pragma once

#include "TALVORN/devices/audio/AppVolumeEngine.h"
#include "platform/audio/WatchRestart.h"

#include <QHash>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn::platform {
class Defaults;
} // namespace talvorn::platform

namespace talvorn {

// Per-app volume on the main thread: one level per application, from silent to twice its normal
// loudness, kept in the user defaults and put in place by the engine while the application plays. The
// system volume and every other application stay as they are.
class AppVolumeMixer final : public QObject {
    Q_OBJECT
public:
    static const QString key;
    static constexpr qsizetype maxStoredBytes = 65536;
    static constexpr qsizetype maxKeyBytes = 512;
    static constexpr float normalTolerance = 0.02f;
    static constexpr std::chrono::milliseconds refreshInterval{2000};
    static const QString tooLargeIssue;

    // `supported` false: the session has no sound server, and the feature cannot be switched on.
    AppVolumeMixer(std::shared_ptr<AppVolumeOperating> engine, platform::Defaults* defaults, bool supported = true,
                   QObject* parent = nullptr);
    // A mixer that waits: nothing is read, nor asked of the sound server (whose library is opened
    // by the first question), until start(), which asks `supported` whether there is one. Unsupported
    // until then.
    struct Waiting {
        std::function<bool()> supported;
    };
    AppVolumeMixer(std::shared_ptr<AppVolumeOperating> engine, platform::Defaults* defaults, Waiting waiting,
                   QObject* parent = nullptr);
    ~AppVolumeMixer() override;

    bool isEnabled() const { return m_enabled; }
    const QList<AudioAppActivity>& apps() const { return m_apps; }
    const QHash<QString, float>& levels() const { return m_levels; }
    const std::optional<QString>& issue() const { return m_issue; }
    bool isSupported() const { return m_supported; }
    int watching() const { return m_watching; }
    bool isRefreshing() const { return m_timer.isActive(); }
    // The engine hears of streams that come and go (while on with levels).
    bool isListening() const { return m_listening; }

    // A waiting mixer's first pass; once only, and nothing for one made without waiting.
    void start();
    bool isStarted() const { return !m_waiting; }

    void setEnabled(bool enabled);
    void setLevel(const AudioAppActivity& app, float level);
    float level(const AudioAppActivity& app) const;
    void refresh();
    void beginWatching();
    void endWatching();
    void resetLevels();

    // A view shows how loud an application plays (`bundleID`, or an id sameApplication takes for
    // its key), or every playing one (empty): while
    // any does, each such stream has a level meter on the server; none runs otherwise.
    void beginMetering(const QString& bundleID = {});
    void endMetering(const QString& bundleID = {});
    bool isMetering() const { return !m_meterReaders.isEmpty(); }
    // How loud the application plays now, 0 to 1, what its own volume lets through; none while it has
    // no meter or its meter has heard nothing yet.
    std::optional<float> peak(const QString& bundleID) const;
    // The listed application an id of another source names (a media player's desktop entry: vlc for
    // vlc.desktop, in any case); the id itself when none is listed.
    QString keyFor(const QString& applicationID) const;

    // Quitting: nothing more is refreshed and the engine lets go of its changes, which the journal of
    // changes made in peers puts back. `done` runs once the engine is idle (and, for one keeping its own
    // journal, that journal put the volumes back), or after `limit` at the latest.
    void prepareForQuit();
    void finishForQuit(std::function<void()> done, std::chrono::milliseconds limit = std::chrono::seconds(5));
    bool hasPendingWork() const { return m_running || m_pending || m_puttingBack || m_quitPuttingBack; }
    // The quit was cancelled: the levels are put in place again and refreshing starts again.
    void resumeAfterQuitCancelled();
    bool isTerminating() const { return m_terminating; }

signals:
    void changed();
    // A pass over the streams ended (tests and the page's progress wait for it).
    void passFinished();

private:
    void load();
    // Stores the state, or says why not; the levels of "pid." keys are for this session only.
    bool save(bool enabled, const QHash<QString, float>& levels);
    void updateMonitoring();
    void runPass();
    void setIssue(std::optional<QString> issue);

    std::shared_ptr<AppVolumeOperating> m_engine;
    platform::Defaults* m_defaults = nullptr;
    bool m_supported = true;
    // Set while a waiting mixer has not started.
    std::function<bool()> m_waiting;
    bool m_enabled = false;
    QList<AudioAppActivity> m_apps;
    QHash<QString, float> m_levels;
    std::optional<QString> m_issue;
    int m_watching = 0;
    QTimer m_timer;
    bool m_running = false;
    bool m_pending = false;
    // What an earlier run left is being put back: no pass runs until it is.
    bool m_puttingBack = false;
    // An engine run alone puts back its journal's entries once the quitting pass ended.
    bool m_quitPuttingBack = false;
    bool m_dropRequested = false;
    bool m_terminating = false;
    QStringList m_forgiven;
    // What was last asked of the engine's stream watch, and what it answered.
    bool m_listenerWanted = false;
    bool m_listening = false;
    // A watch the server ended or refused is asked for again by the sound watches' one restart; a
    // refresh meanwhile does not ask sooner.
    platform::WatchRestart m_relisten;
    bool m_relistenDue = false;
    // The watch ended with the server: the next pass lets go of the taps the server took along.
    bool m_serverLost = false;
    std::vector<std::function<void()>> m_whenIdle;
    // Views showing loudness, by application key (empty: every application), and what the last pass
    // metered.
    QHash<QString, int> m_meterReaders;
    QHash<QString, QList<std::shared_ptr<const platform::AudioSystem::PeakLevel>>> m_meters;
};

} // namespace talvorn
