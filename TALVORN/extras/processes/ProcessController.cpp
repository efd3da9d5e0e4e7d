#include "TALVORN/extras/processes/ProcessController.h"

#include <QFutureWatcher>
#include <QLocale>

namespace talvorn {

QString ProcessMetric::cpuText() const {
    if (!cpu)
        return QStringLiteral("\u2014");
    return QLocale().toString(*cpu * 100, 'f', 1) + QLocale().percent();
}

ProcessController::ProcessController(std::unique_ptr<ProcessSampler> sampler, QObject* parent)
    : QObject(parent)
    , m_sampler(std::move(sampler)) {
    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, &ProcessController::read);
}

ProcessController::~ProcessController() = default;

void ProcessController::configure(bool enabled, bool sleeping, qint64 intervalSeconds) {
    const qint64 interval = std::max<qint64>(1, intervalSeconds);
    const bool changed = enabled != m_enabled || sleeping != m_sleeping || interval != m_interval;
    m_enabled = enabled;
    m_sleeping = sleeping;
    m_interval = interval;
    if (!enabled || sleeping)
        clear();
    if (!changed)
        return;
    // A new pace restarts the timer; the next read is due a whole interval from now.
    if (m_running)
        m_timer.start(int(m_interval * 1000));
    updateSampling();
}

void ProcessController::setVisible(bool visible) {
    m_visible = visible;
    updateSampling();
}

void ProcessController::updateSampling() {
    const bool running = m_enabled && m_visible && !m_sleeping;
    if (running == m_running)
        return;
    m_running = running;
    if (running) {
        m_timer.start(int(m_interval * 1000));
        read();
    } else {
        m_timer.stop();
        // A read in flight belongs to the sampling that stopped.
        ++m_generation;
        m_reading = false;
        m_previous.reset();
    }
    Q_EMIT runningChanged(running);
}

void ProcessController::clear() {
    m_previous.reset();
    const bool had = !m_rows.isEmpty() || m_date || m_error || m_partial;
    m_rows.clear();
    m_date.reset();
    m_error.reset();
    m_partial = false;
    if (had)
        Q_EMIT rowsChanged();
}

void ProcessController::read() {
    if (m_reading || !m_running)
        return;
    m_reading = true;
    const quint64 generation = m_generation;
    auto* watcher = new QFutureWatcher<std::optional<ProcessSample>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation != m_generation)
            return;
        m_reading = false;
        apply(watcher->result());
    });
    watcher->setFuture(m_sampler->sample());
}

QList<ProcessMetric> ProcessController::rowsBetween(const std::optional<ProcessSample>& previous,
                                                    const ProcessSample& current, double ticksPerSecond,
                                                    double maximumGap) {
    const double elapsed = previous ? current.uptime - previous->uptime : 0;
    const bool continuous = previous && elapsed > 0 && elapsed <= maximumGap;
    QHash<ProcessIdentity, const platform::ProcessRecord*> before;
    if (continuous)
        for (const platform::ProcessRecord& record : previous->list.processes)
            before.insert({record.pid, record.launch}, &record);
    const auto rate = [elapsed](std::optional<quint64> now, std::optional<quint64> then) -> std::optional<double> {
        if (!now || !then || *now < *then)
            return std::nullopt;
        return double(*now - *then) / elapsed;
    };
    QList<ProcessMetric> rows;
    rows.reserve(current.list.processes.size());
    for (const platform::ProcessRecord& record : current.list.processes) {
        ProcessMetric metric{{record.pid, record.launch}, record.name, std::nullopt, record.footprint, std::nullopt,
                             std::nullopt};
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
        m_error = QStringLiteral("The process list could not be read.");
        m_previous.reset();
        Q_EMIT rowsChanged();
        return;
    }
    // Three intervals and at least ten seconds: a late read still counts, a pause does not.
    const double maximumGap = std::max(10.0, 3.0 * double(m_interval));
    m_rows = rowsBetween(m_previous, *sample, platform::ProcessReadsLinux::ticksPerSecond(), maximumGap);
    m_date = sample->capturedAt;
    m_error.reset();
    m_partial = sample->list.omitted > 0 || sample->list.isTruncated;
    m_previous = std::move(sample);
    Q_EMIT rowsChanged();
}

} // namespace talvorn
