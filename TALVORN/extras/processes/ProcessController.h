#pragma once

#include "TALVORN/extras/processes/ProcessSampler.h"
#include "TALVORN/vocabulary/ProcessListing.h"
#include "TALVORN/vocabulary/ProcessMetric.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <memory>
#include <optional>

namespace talvorn {

// The process list: samples every process at the statistics interval while the statistics are on,
// awake and somebody looks at the list, and publishes one row per process. Main thread only.
class ProcessController final : public ProcessListing {
    Q_OBJECT

public:
    explicit ProcessController(std::unique_ptr<ProcessSampler> sampler = std::make_unique<ProcessSampler>(),
                               QObject* parent = nullptr);
    ~ProcessController() override;

    // The statistics module's state; while off the rows, date, error and omissions are cleared, while
    // asleep the last rows stay, frozen. Intervals below two seconds read every two seconds.
    void configure(bool enabled, bool sleeping, qint64 intervalSeconds) override;
    // The menu bar's list of the busiest processes is on screen or not.
    void setVisible(bool visible) override { setViewerVisible(nullptr, visible); }
    // One list on screen (keyed by any address that stays its own while it lives) wants rows or not.
    // Sampling runs while any list wants rows, so one list leaving never freezes another that stays.
    void setViewerVisible(const void* viewer, bool visible);
    bool isVisible() const { return !m_viewers.isEmpty(); }
    // The user paused the measurements; it outlives the lists and stops sampling for all of them.
    void setPaused(bool paused);
    bool isPaused() const { return m_paused; }
    // Starts or stops sampling as the state now asks.
    void updateSampling();
    // Reads now, unless sampling is stopped or a read is in flight; the next regular read follows a
    // whole interval after this one.
    void refresh();

    bool isEnabled() const { return m_enabled; }
    bool isSleeping() const { return m_sleeping; }
    bool isRefreshing() const { return m_reading; }
    bool isRunning() const override { return m_running; }
    const QList<ProcessMetric>& rows() const override { return m_rows; }
    const std::optional<QDateTime>& date() const { return m_date; }
    const std::optional<QString>& error() const { return m_error; }
    // Some processes could not be read, or there were more than the list holds.
    bool isPartial() const { return m_partial; }
    // Listed processes that were gone or unreadable, and whether there were more than the list holds.
    int omitted() const { return m_omitted; }
    bool isTruncated() const { return m_truncated; }
    qint64 intervalSeconds() const { return m_interval; }

    // Two samples further apart than this give no rates: a read held back (a slow disk, a suspended
    // machine the monotonic clock skipped, a stalled thread) would average a burst into nothing. Such a
    // gap costs the rates of one sample; the next one measures from it again.
    static constexpr double rateWindowSeconds = 30.0;

    // The rows from two consecutive samples; the previous one may be absent. Pure. Rates need
    // 0 < elapsed ≤ maximumGap seconds.
    static QList<ProcessMetric> rowsBetween(const std::optional<ProcessSample>& previous, const ProcessSample& current,
                                            double ticksPerSecond, double maximumGap);

Q_SIGNALS:
    // Enabled, sleeping, paused or refreshing changed.
    void stateChanged();

private:
    void read();
    void apply(std::optional<ProcessSample> sample);
    void clear();

    std::unique_ptr<ProcessSampler> m_sampler;
    QTimer m_timer;
    bool m_enabled = false;
    bool m_sleeping = false;
    QSet<const void*> m_viewers;
    bool m_paused = false;
    bool m_running = false;
    bool m_reading = false;
    qint64 m_interval = 2;
    quint64 m_generation = 0;
    std::optional<ProcessSample> m_previous;
    QList<ProcessMetric> m_rows;
    std::optional<QDateTime> m_date;
    std::optional<QString> m_error;
    bool m_partial = false;
    int m_omitted = 0;
    bool m_truncated = false;
};

} // namespace talvorn
