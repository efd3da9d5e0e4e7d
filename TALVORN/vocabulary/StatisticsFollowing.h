#pragma once

#include "TALVORN/vocabulary/CPULoad.h"
#include "platform/sensors/HardwareSnapshot.h"
#include "platform/sysstats/StatisticsRecords.h"

#include <QObject>
#include <QUuid>
#include <optional>

namespace talvorn {

// The system statistics as a tool other than them follows them: what the latest sample read of the
// processors, memory, heat and hardware sensors, and a way for a view to count as someone watching, so
// the statistics read at the user's live pace while it is seen. The statistics controller implements it
// and the shell hands it to the tools that show these figures, so they need nothing else of the
// statistics. Main thread: every call and every signal.
class StatisticsFollowing : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Load since the previous sample; none before a second sample or while there is no sample.
    virtual std::optional<CPULoad> processorLoad() const = 0;
    virtual std::optional<platform::MemoryMetrics> memory() const = 0;
    // The kernel's verdict on heat; none where the thermal zones say nothing.
    virtual std::optional<platform::ThermalLevel> thermalLevel() const = 0;
    // The sensors and fans the latest sample read; none without a hardware reading.
    virtual std::optional<platform::HardwareSnapshot> hardware() const = 0;

    // A view registers under its own token while it is seen and removes the token when it goes; adding a
    // token twice counts it once.
    virtual void addLiveViewer(const QUuid& token) = 0;
    virtual void removeLiveViewer(const QUuid& token) = 0;

signals:
    // A new sample replaced the latest one, or the readings were cleared.
    void snapshotChanged();
};

} // namespace talvorn
