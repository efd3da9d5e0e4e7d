#pragma once

#include "TALVORN/extras/speedtest/SpeedTestEngine.h"
#include "TALVORN/extras/speedtest/SpeedTestRecords.h"

#include <QObject>
#include <QUuid>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace talvorn::platform {
class Defaults;
class NetworkPath;
} // namespace talvorn::platform

namespace talvorn {

// The speed test behind its card: one run at a time, each on a fresh engine and with a token of its
// own, so whatever a stopped run still delivers is dropped; the run's phase, progress and chart points;
// and the last 20 results, kept in the defaults. Main thread.
class SpeedTestController final : public QObject {
    Q_OBJECT

public:
    struct Phase {
        enum class Kind { idle, running, done, failed, stopped };
        Kind kind = Kind::idle;
        // For done.
        std::optional<SpeedTestResult> result;
        // For failed: the sentence shown.
        QString message;
        friend bool operator==(const Phase&, const Phase&) = default;
    };

    // Starts one run; tests hand in one with a server on this computer.
    using Starter =
        std::function<SpeedTestEngine::Run(SpeedTestServer, std::function<void(const SpeedTestProgress&)>,
                                           std::function<void(const SpeedTestEngine::Outcome&)>)>;

    static inline const QString historyKey = QStringLiteral("talvorn.speedTest.history.v1");
    // An unreadable stored history is kept here before a finished run writes over it.
    static inline const QString recoveryKey = QStringLiteral("talvorn.speedTest.history.v1.recovery");
    // The base addresses (scheme and host) of the two services; the built-in ones when absent.
    static inline const QString appleBaseKey = QStringLiteral("talvorn.speedTest.appleBase");
    static inline const QString cloudflareBaseKey = QStringLiteral("talvorn.speedTest.cloudflareBase");
    static constexpr int historyLimit = 20;
    static constexpr int pointLimit = 200;

    // Offline is what the network path last read: no link. Without a network path nothing counts as
    // offline; without a starter runs go to the services the defaults name.
    SpeedTestController(platform::Defaults& defaults, platform::NetworkPath* network, Starter starter = {},
                        QObject* parent = nullptr);
    // Stops a run under way and gives its thread a moment to end.
    ~SpeedTestController() override;

    const Phase& phase() const { return m_phase; }
    const std::optional<SpeedTestProgress>& progress() const { return m_progress; }
    const QList<SpeedTestPoint>& points() const { return m_points; }
    const QList<SpeedTestResult>& history() const { return m_history; }
    const std::optional<QString>& historyError() const { return m_historyError; }
    bool isRunning() const { return m_phase.kind == Phase::Kind::running; }

    // Ignored while a run is under way.
    void start(SpeedTestServer server);
    // Only while running.
    void stop();

    // The services' addresses as the defaults name them.
    static SpeedTestSettings settingsFrom(const platform::Defaults& defaults);
    // The sentence for a run that ended without a result.
    static QString message(const SpeedTestError& error, bool offline);

Q_SIGNALS:
    // Any published value changed.
    void changed();

private:
    void loadHistory();
    void progressed(const QUuid& token, const SpeedTestProgress& progress);
    void ended(const QUuid& token, const SpeedTestEngine::Outcome& outcome);
    void save();

    platform::Defaults& m_defaults;
    Starter m_starter;
    bool m_offline = false;
    std::shared_ptr<void> m_watch;
    Phase m_phase;
    std::optional<SpeedTestProgress> m_progress;
    QList<SpeedTestPoint> m_points;
    QList<SpeedTestResult> m_history;
    std::optional<QString> m_historyError;
    // The stored value that could not be read, kept until a save has put it aside.
    std::optional<QVariant> m_unreadable;
    std::optional<QUuid> m_runID;
    SpeedTestEngine::Run m_work;
    // Stopped runs may still be winding down; the destructor waits for them too.
    std::vector<SpeedTestEngine::Run> m_runs;
};

} // namespace talvorn
