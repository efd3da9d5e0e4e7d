#pragma once

#include "TALVORN/devices/audio/AppVolumeTap.h"
#include "TALVORN/devices/audio/AudioAppActivity.h"
#include "TALVORN/vocabulary/peerchanges/PeerChangeAdapter.h"

#include <QFuture>
#include <QHash>
#include <QPointer>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace talvorn {

// What the mixer wants of one pass over the streams.
struct AppVolumeRequest {
    bool enabled = false;
    // Levels by application key; an absent one is normal.
    QHash<QString, float> levels;
    // Applications whose stalls the user forgave by setting their level again.
    QStringList forgetStalls;
    // Every changed volume goes back (switched off, reset).
    bool dropAll = false;
    // The program quits: the taps are let go as they stand, for the journal of changes made in peers
    // to put each original back.
    bool quitting = false;
    // The sound server went away since the last pass, and its streams with it.
    bool serverLost = false;
    // Applications whose loudness a view shows now; `meterAll`: every playing one.
    bool meterAll = false;
    QStringList meterApps;
};

// What a pass found and did.
struct AppVolumeOutcome {
    QList<AudioAppActivity> apps;
    // The server answered; when it did not, `apps` is empty and nothing was changed.
    bool listed = false;
    // Set when the pass has something to say of the issue: a sentence, or none to clear it.
    std::optional<std::optional<QString>> issue;
    // How many applications have their own volume in place after the pass.
    int taps = 0;
    // The metered applications' levels, one a playing stream, by application key.
    QHash<QString, QList<std::shared_ptr<const platform::AudioSystem::PeakLevel>>> meters;
};

// What the per-app volume mixer asks of the sound server.
class AppVolumeOperating {
public:
    virtual ~AppVolumeOperating() = default;
    virtual QFuture<AppVolumeOutcome> pass(AppVolumeRequest request) = 0;
    // Starts or stops hearing of streams that come and go; `changed` and `ended` are posted to
    // `context`. Answers whether it hears them now.
    virtual QFuture<bool> listen(bool on, QPointer<QObject> context, std::function<void()> changed,
                                 std::function<void()> ended) = 0;
    // Main thread: what an earlier run left changed is put back before the first pass.
    virtual QFuture<void> putBackLeftovers() { return QtFuture::makeReadyFuture(); }
    // Main thread, once the quitting pass ended: an engine that keeps its own journal puts back what it
    // holds; the program's journal does that in its own quit step.
    virtual void putBackForQuit(std::function<void()> done) { done(); }
};

// The one way per-app volume's changes are put back: found by the application's name (the stream
// number only a hint, as a restarted server numbers its streams anew), each original written where
// the stream still shows our value. The journal of changes made in peers runs it at quit and, at the
// next start, for what a killed run left. The server's return is the running engine's: its taps,
// stall counts and remembered changes, all in memory, tell which new stream gets which level.
class AppVolumeChangeAdapter final : public PeerChangeAdapter {
public:
    // `journal` tells which streams another entry holds (null: none).
    AppVolumeChangeAdapter(platform::AudioSystem& audio, AudioAppNaming naming, qint64 ownPid,
                           const PeerChangeJournal* journal);
    QString kind() const override;
    OnReturn onPeerReturn() const override { return OnReturn::leftToTool; }
    PeerChangeResult undo(const PeerChange& change) override;
    PeerChangeResult reapply(const PeerChange& change) override;

    // An ended change: the server's memory of its kind of stream holds the original again where it
    // held ours. True when nothing is left to mend there.
    static bool settleEnded(platform::AudioSystem& audio, const AppVolumeStreamChange& change);

    static const QString unreadableSentence;
    static QString refusedSentence(const platform::PlatformError& error);

private:
    platform::AudioSystem& m_audio;
    AudioAppNaming m_naming;
    qint64 m_ownPid = 0;
    const PeerChangeJournal* m_journal = nullptr;
};

// The per-app volume's one road to the sound server: passes run one at a time on a thread of their
// own, which alone owns the taps, their stall counts and its view of the journal. What a previous run
// left changed, and what stands at quit, the journal puts back through AppVolumeChangeAdapter. A stream
// that ends at our value leaves it in the server's memory for the application's next stream: that
// memory is given the original back, or, where it cannot be, the next stream is.
class AppVolumeEngine final : public AppVolumeOperating {
public:
    // Seconds on a monotonic clock.
    using Clock = std::function<double()>;

    // The changes are kept in `journal`, the program's journal of changes made in peers, which the
    // engine gives its adapter (main thread).
    AppVolumeEngine(platform::AudioSystem& audio, PeerChangeJournal* journal, AudioAppNaming naming, qint64 ownPid,
                    Clock clock = {});
    // The same over a journal of the engine's own in `defaults`, for an engine run alone (tests).
    AppVolumeEngine(platform::AudioSystem& audio, platform::Defaults* defaults, AudioAppNaming naming, qint64 ownPid,
                    Clock clock = {});
    ~AppVolumeEngine() override;

    QFuture<AppVolumeOutcome> pass(AppVolumeRequest request) override;
    QFuture<bool> listen(bool on, QPointer<QObject> context, std::function<void()> changed,
                         std::function<void()> ended) override;
    QFuture<void> putBackLeftovers() override;
    void putBackForQuit(std::function<void()> done) override;

    // The same on the calling thread (the engine's thread runs it).
    AppVolumeOutcome run(const AppVolumeRequest& request);

    static constexpr double stallCheckAge = 1.0;
    // Each meter is a record stream of its own on the server.
    static constexpr qsizetype maxMeters = 32;
    static QString stalledIssue(const QString& name);
    static QString failedIssue(const QString& name, const AudioDeviceError& error);

private:
    using Streams = QList<platform::AudioSystem::PlaybackStream>;
    AppVolumeEngine(platform::AudioSystem& audio, AppVolumeJournal journal, AudioAppNaming naming, qint64 ownPid,
                    Clock clock);
    // The taps are let go without writing: the journal puts the originals back.
    void letGoForQuit();
    void endChanges(const QList<AppVolumeStreamChange>& ended);
    // A stream of an application with no volume of its own that the server started at an ended
    // change's value of ours is set to that change's original.
    void restoreNextStreams(const QList<AudioAppActivity>& apps, const Streams& streams);
    void drop(const QString& bundleID, const Streams* streams);
    void dropAll(const Streams* streams);
    void loseTaps();
    void applyLevel(const AudioAppActivity& app, float level, const Streams& streams, AppVolumeOutcome& outcome);
    void updateMeters(const AppVolumeRequest& request, const QList<AudioAppActivity>& apps, const Streams& streams,
                      AppVolumeOutcome& outcome);

    platform::AudioSystem& m_audio;
    AppVolumeJournal m_journal;
    AudioAppNaming m_naming;
    qint64 m_ownPid = 0;
    Clock m_clock;
    std::shared_ptr<AppVolumeChangeAdapter> m_adapter;
    // The journal's passes put back entries since the view was read: it is read again before the next
    // pass (at the first, and after a quit's).
    std::atomic<bool> m_viewStale{true};
    std::map<QString, std::unique_ptr<AppVolumeTap>> m_taps;
    QHash<QString, int> m_stalls;
    // The last changes each application's dropped taps made: the server gives the application's next
    // stream the volume it last saw, which is then ours and not the stream's own.
    QHash<QString, QList<AppVolumeStreamChange>> m_remembered;
    std::unique_ptr<platform::AudioSystem::DeviceWatch> m_listener;
    // The meters by stream index.
    std::map<quint32, std::unique_ptr<platform::AudioSystem::StreamMeter>> m_meters;
    QThreadPool m_pool;
};

} // namespace talvorn
