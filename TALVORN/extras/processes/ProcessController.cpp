/*
 * Samples the processes in a loop and turns each pair of neighbouring samples into rows with
 * rates. Changes to the enabled, sleeping, paused or viewer state all meet in updateSampling(),
 * which starts or stops the loop. A read runs in the background; when it finishes, its sample is
 * applied, kept as the base for the next rates, and the one-shot timer is armed again. A
 * generation number ties each read to the run that started it, so results from an earlier run are
 * dropped.
 */
#include "TALVORN/extras/processes/ProcessController.h"

#include "TALVORN/kit/ProcessTexts.h"

#include <QFutureWatcher>
#include <QLocale>

namespace talvorn {

ProcessController::ProcessController(std::unique_ptr<ProcessSampler> sampler, QObject* parent)
    : ProcessListing(parent)
    , m_sampler(std::move(sampler)) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ProcessController::read);
}

ProcessController::~ProcessController() = default;

void ProcessController::configure(bool enabled, bool sleeping, qint64 intervalSeconds) {
    // An interval of 0 or 1 becomes 2.
    const qint64 interval = std::max<qint64>(2, intervalSeconds);
    const bool changed = enabled != m_enabled || sleeping != m_sleeping;
    m_enabled = enabled;
    m_sleeping = sleeping;
    // A new pace takes effect when the next wait is armed, never in the wait already pending.
    m_interval = interval;
    updateSampling();
    // Cleared after sampling has stopped: the generation has moved on by then, so a read in flight
    // can't fill the rows again.
    if (!enabled)
        clear();
    if (changed)
        Q_EMIT stateChanged();
}

// The set holds each viewer once, so repeated calls with the same value change nothing.
void ProcessController::setViewerVisible(const void* viewer, bool visible) {
    if (visible)
        m_viewers.insert(viewer);
    else
        m_viewers.remove(viewer);
    updateSampling();
}

void ProcessController::setPaused(bool paused) {
    if (paused == m_paused)
        return;
    m_paused = paused;
    updateSampling();
    Q_EMIT stateChanged();
}

void ProcessController::updateSampling() {
    const bool running = m_enabled && !m_viewers.isEmpty() && !m_sleeping && !m_paused;
    if (running == m_running)
        return;
    // Set before read() is called, which does nothing while m_running is false; the generation
    // must move first too, because read() captures it.
    m_running = running;
    // A read in flight belongs to the sampling that started it; after every start or stop the first
    // rows have no rates.
    ++m_generation;
    m_timer.stop();
    m_previous.reset();
    if (m_reading) {
        m_reading = false;
        Q_EMIT stateChanged();
    }
    if (running)
        read();
    Q_EMIT runningChanged(running);
}

void ProcessController::refresh() {
    read();
}

void ProcessController::clear() {
    m_previous.reset();
    // Taken before the reset, so that clearing an empty state sends no signal.
    const bool had = !m_rows.isEmpty() || m_date || m_error || m_partial || m_omitted || m_truncated;
    m_rows.clear();
    m_date.reset();
    m_error.reset();
    m_partial = false;
    m_omitted = 0;
    m_truncated = false;
    if (had)
        Q_EMIT rowsChanged();
}

void ProcessController::read() {
    if (m_reading || !m_running)
        return;
    // A manual refresh replaces the pending wait. With an interval of 5 seconds, a refresh that
    // ends at second 3 puts the next read at 8, not 5.
    m_timer.stop();
    m_reading = true;
    Q_EMIT stateChanged();
    const quint64 generation = m_generation;
    auto* watcher = new QFutureWatcher<std::optional<ProcessSample>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        // A stale result leaves m_reading alone, because the flag may now belong to a newer read.
        if (generation != m_generation)
            return;
        m_reading = false;
        apply(watcher->result());
        Q_EMIT stateChanged();
        // The next read is due a whole interval after this one finished, however long it took.
        if (m_running)
            m_timer.start(int(m_interval * 1000));
    });
    watcher->setFuture(m_sampler->sample());
}

QList<ProcessMetric> ProcessController::rowsBetween(const std::optional<ProcessSample>& previous,
                                                    const ProcessSample& current, double ticksPerSecond,
                                                    double maximumGap) {
    const double elapsed = previous ? current.uptime - previous->uptime : 0;
    // Without a usable previous sample the map below stays empty, so nothing is ever divided by an
    // elapsed time of 0.
    const bool continuous = previous && elapsed > 0 && elapsed <= maximumGap;
    QHash<ProcessIdentity, const platform::ProcessRecord*> before;
    if (continuous)
        for (const platform::ProcessRecord& record : previous->list.processes)
            before.insert({record.pid, record.launch}, &record);
    const auto rate = [elapsed](std::optional<quint64> now, std::optional<quint64> then) -> std::optional<double> {
        // A counter that is absent or went backwards gives no rate, not 0. From 4096 to 12288
        // bytes in 2 seconds gives 4096 per second.
        if (!now || !then || *now < *then)
            return std::nullopt;
        return double(*now - *then) / elapsed;
    };
    QList<ProcessMetric> rows;
    rows.reserve(current.list.processes.size());
    for (const platform::ProcessRecord& record : current.list.processes) {
        ProcessMetric metric{{record.pid, record.launch}, record.name, std::nullopt, record.footprint, std::nullopt,
                             std::nullopt, record.parent};
        if (const platform::ProcessRecord* then = before.value(metric.id)) {
            if (record.cpuTicks >= then->cpuTicks)
                metric.cpu = double(record.cpuTicks - then->cpuTicks) / ticksPerSecond / elapsed;
            metric.read = rate(record.readBytes, then->readBytes);
            metric.write = rate(record.writeBytes, then->writeBytes);
        }
        rows.append(metric);
    }
    return rows;
}

void ProcessController::apply(std::optional<ProcessSample> sample) {
    if (!m_running)
        return;
    if (!sample) {
        m_error = QStringLiteral("Couldn't read processes. Try Refresh.");
        m_rows.clear();
        m_date.reset();
        m_partial = false;
        m_omitted = 0;
        m_truncated = false;
        // The next good sample then has nothing to measure from and shows no rates. The timer is
        // still armed after a failure, so reading goes on.
        m_previous.reset();
        Q_EMIT rowsChanged();
        return;
    }
    m_rows = rowsBetween(m_previous, *sample, platform::ProcessReadsLinux::ticksPerSecond(), rateWindowSeconds);
    m_date = sample->capturedAt;
    m_error.reset();
    m_omitted = sample->list.omitted;
    m_truncated = sample->list.isTruncated;
    m_partial = m_omitted > 0 || m_truncated;
    // Moved last: the rows above need the old sample, and the lines between still read the new
    // one.
    m_previous = std::move(sample);
    Q_EMIT rowsChanged();
}

} // namespace talvorn
