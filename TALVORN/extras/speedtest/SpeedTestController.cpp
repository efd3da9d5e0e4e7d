/*
 * Drives one speed test at a time and turns what the engine reports into values a view can read.
 * start() gives a run a fresh token and hands the starter two callbacks; progressed() and ended()
 * drop whatever comes under another token, so clearing the token is enough to silence a run. A
 * finished run is joined with the chart points gathered here, added to the history and saved to
 * the defaults. changed() is emitted after the state is updated, so a listener reads values that
 * belong together.
 */
#include "TALVORN/extras/speedtest/SpeedTestController.h"

#include "platform/defaults/Defaults.h"
#include "platform/network/NetworkPath.h"

#include <QPointer>

namespace talvorn {

SpeedTestController::SpeedTestController(platform::Defaults& defaults, platform::NetworkPath* network,
                                         Starter starter, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_starter(std::move(starter)) {
    // The default starter reads the defaults at each start, so a changed address takes effect with
    // the next run.
    if (!m_starter)
        m_starter = [&defaults](SpeedTestServer server,
                                std::function<void(const SpeedTestProgress&)> progress,
                                std::function<void(const SpeedTestEngine::Outcome&)> done) {
            return SpeedTestEngine::start(server, settingsFrom(defaults), std::move(progress),
                                          std::move(done));
        };
    if (network) {
        std::unique_ptr<platform::NetworkPath::Watch> watch =
            network->watch([this](const platform::NetworkPath::Reading& reading) {
                m_offline = reading.link == platform::NetworkPath::Link::none;
            });
        // The shared_ptr keeps the deleter it was made with, so it still destroys a Watch although
        // its type is void and the header need not know the nested class.
        m_watch = std::shared_ptr<platform::NetworkPath::Watch>(std::move(watch));
    }
    loadHistory();
}

SpeedTestController::~SpeedTestController() {
    // The watch goes first because its callback writes to this object. Each run is stopped before
    // it is waited for: its thread may be blocked until the main thread handles a report, and
    // while the destructor holds the main thread only the stop releases it.
    m_watch.reset();
    m_runID.reset();
    m_work.stop();
    m_runs.push_back(m_work);
    for (const SpeedTestEngine::Run& run : m_runs) {
        run.stop();
        run.wait(3000);
    }
}

SpeedTestSettings SpeedTestController::settingsFrom(const platform::Defaults& defaults) {
    SpeedTestSettings settings;
    // Strict parsing leaves a malformed address as an invalid URL, which the engine refuses when
    // the run begins, instead of a repaired one.
    if (const auto apple = defaults.string(appleBaseKey))
        settings.appleBase = QUrl(*apple, QUrl::StrictMode);
    if (const auto cloudflare = defaults.string(cloudflareBaseKey))
        settings.cloudflareBase = QUrl(*cloudflare, QUrl::StrictMode);
    return settings;
}

QString SpeedTestController::message(const SpeedTestError& error, bool offline) {
    switch (error.kind) {
    case SpeedTestError::Kind::cancelled:
        return {};
    case SpeedTestError::Kind::network:
        if (offline || error.code == platform::HttpError::networkSessionFailed)
            return QStringLiteral("You're offline. Connect to the internet and try again.");
        // With a route but no name service every server fails alike, so choosing another would not help.
        if (error.code == platform::HttpError::hostNotFound)
            return QStringLiteral("This computer couldn't look up the test server's name. Check its DNS settings "
                                  "and try again.");
        return QStringLiteral("The server couldn't finish the test. Choose the other server and try again.");
    case SpeedTestError::Kind::failure:
        return error.failure.message();
    }
    return {};
}

void SpeedTestController::loadHistory() {
    const std::optional<QVariant> stored = m_defaults.value(historyKey);
    if (!stored)
        return;
    const auto data = m_defaults.data(historyKey);
    if (!data) {
        // Not a data value: no history and no message, but it is not written over unseen either.
        m_unreadable = *stored;
        return;
    }
    auto history = speedtest::decodeHistory(*data);
    if (!history) {
        m_unreadable = *stored;
        m_historyError = QStringLiteral("Saved speed tests couldn't be read. New tests still work.");
        return;
    }
    // The newest results are at the end: of 25 stored, the first 5 are dropped.
    if (history->size() > historyLimit)
        *history = history->mid(history->size() - historyLimit);
    m_history = std::move(*history);
}

void SpeedTestController::start(SpeedTestServer server) {
    if (m_phase.kind == Phase::Kind::running)
        return;
    const QUuid token = QUuid::createUuid();
    m_runID = token;
    m_phase = Phase{Phase::Kind::running, std::nullopt, {}};
    m_progress.reset();
    m_points.clear();
    // Runs that have ended are forgotten; one stopped a moment ago may still be winding down.
    std::erase_if(m_runs, [](const SpeedTestEngine::Run& run) { return !run.isRunning(); });
    // The callbacks are held by the run and can outlive this object, so they check the pointer
    // before they use it.
    const QPointer<SpeedTestController> self(this);
    m_work = m_starter(
        server,
        [self, token](const SpeedTestProgress& progress) {
            if (self)
                self->progressed(token, progress);
        },
        [self, token](const SpeedTestEngine::Outcome& outcome) {
            if (self)
                self->ended(token, outcome);
        });
    // Kept apart from m_work, which is cleared when a run ends or is stopped, so that the
    // destructor can still wait for the thread.
    m_runs.push_back(m_work);
    Q_EMIT changed();
}

void SpeedTestController::stop() {
    if (m_phase.kind != Phase::Kind::running)
        return;
    m_runID.reset();
    m_work.stop();
    m_work = {};
    m_phase = Phase{Phase::Kind::stopped, std::nullopt, {}};
    Q_EMIT changed();
}

void SpeedTestController::progressed(const QUuid& token, const SpeedTestProgress& progress) {
    if (m_runID != token)
        return;
    const double previous = m_progress ? m_progress->fraction : 0;
    SpeedTestProgress shown = progress;
    // Latency samples under load carry a fixed 0.35 or 0.75, which can lie below what the
    // transfers reported. After 0.50, a 0.35 is shown as 0.50, so progress doesn't move back
    // within a run.
    shown.fraction = std::max(progress.fraction, previous);
    m_progress = shown;
    m_points.append(progress.point);
    if (m_points.size() > pointLimit)
        m_points.remove(0, m_points.size() - pointLimit);
    Q_EMIT changed();
}

void SpeedTestController::ended(const QUuid& token, const SpeedTestEngine::Outcome& outcome) {
    if (m_runID != token)
        return;
    m_runID.reset();
    m_work = {};
    if (!outcome) {
        if (outcome.error().kind == SpeedTestError::Kind::cancelled)
            m_phase = Phase{Phase::Kind::stopped, std::nullopt, {}};
        else
            m_phase = Phase{Phase::Kind::failed, std::nullopt, message(outcome.error(), m_offline)};
        Q_EMIT changed();
        return;
    }
    SpeedTestResult result = *outcome;
    result.points = m_points;
    m_phase = Phase{Phase::Kind::done, result, {}};
    m_history.append(result);
    if (m_history.size() > historyLimit)
        m_history.remove(0, m_history.size() - historyLimit);
    save();
    Q_EMIT changed();
}

void SpeedTestController::save() {
    const QString unsaved = QStringLiteral("This result couldn't be saved. You can still view it here.");
    // What could not be read is put aside first: a save never takes the only copy of it.
    if (m_unreadable) {
        // On failure m_unreadable stays set, so the next save tries again and the history key is
        // left untouched.
        if (!m_defaults.setValue(recoveryKey, *m_unreadable)) {
            m_historyError = unsaved;
            return;
        }
        m_unreadable.reset();
    }
    const QByteArray data = speedtest::encodeHistory(m_history);
    if (data.isEmpty() || !m_defaults.setValue(historyKey, data)) {
        m_historyError = unsaved;
        return;
    }
    // A good save also clears the message loadHistory() may have left.
    m_historyError.reset();
}

} // namespace talvorn
