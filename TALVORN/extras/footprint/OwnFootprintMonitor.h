#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>

namespace talvorn {

// TALVORN's own cost: its processor share over the last interval (1.0 = one core busy) and its private
// memory in RAM, read every few seconds while a view showing them can be seen. A reading costs one
// clock read and one small /proc file, never the memory map. Main thread.
class OwnFootprintMonitor final : public QObject {
    Q_OBJECT

public:
    struct Reading {
        // Processor time used so far, all threads, in nanoseconds.
        quint64 cpuNanoseconds = 0;
        // The monotonic clock right after, in nanoseconds.
        quint64 measuredNanoseconds = 0;
        // Resident memory less what is shared with files, in bytes.
        quint64 footprint = 0;
    };
    // One reading of this process; none when it fails.
    using Read = std::function<std::optional<Reading>()>;

    static constexpr int intervalMs = 3000;

    // Empty `read`: this process, through CLOCK_PROCESS_CPUTIME_ID and /proc/self/statm.
    explicit OwnFootprintMonitor(Read read = {}, QObject* parent = nullptr);

    // Takes one reading: the footprint at once, the share from the second reading on. A reading whose
    // processor time went back, or whose clock did not advance, keeps the share and becomes the base.
    void sample();
    // Reads at once and then every interval while running; stopping ends the rhythm but keeps the base.
    void setRunning(bool running);
    bool isRunning() const { return m_timer.isActive(); }

    const std::optional<double>& cpu() const { return m_cpu; }
    const std::optional<quint64>& footprint() const { return m_footprint; }
    // "3.4% CPU · 230.5 MB", the memory alone until there is a share; none before the first reading.
    std::optional<QString> summary() const;

    static std::optional<Reading> readThisProcess();

Q_SIGNALS:
    void changed();

private:
    Read m_read;
    QTimer m_timer;
    std::optional<Reading> m_previous;
    std::optional<double> m_cpu;
    std::optional<quint64> m_footprint;
};

} // namespace talvorn
