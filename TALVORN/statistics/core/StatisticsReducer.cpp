/*
 * Derives rates, load and chart points by comparing each raw sample with the one before it. Every
 * call to reduce first decides whether the two samples are continuous, then computes the
 * differences, fills the snapshot and the history point, and finally keeps the sample for the next
 * call. Segment numbers rise wherever a line has to break, separately for the network and for
 * processor and memory.
 */
#include "TALVORN/statistics/core/StatisticsReducer.h"

#include <cmath>

namespace talvorn {

StatisticsReducer::Result StatisticsReducer::reduce(const RawStatisticsSample& sample,
                                                    const QString& preferredInterface, double maximumGap) {
    // With a maximum gap of 10, uptimes 100 and 102 are continuous with a dt of 2; a dt of 0, -5
    // or 11 is not.
    const double dt = m_previous ? sample.uptime - m_previous->uptime : std::nan("");
    // NaN compares false: a missing or broken clock is a fresh start.
    const bool continuous = m_previous && dt > 0 && dt <= maximumGap;
    // This also drops the previous sample, so the code below may read it only when `continuous`
    // holds.
    if (!continuous)
        reset();

    Result result;
    StatisticsSnapshot& snapshot = result.snapshot;
    const std::optional<CPULoad> load =
        continuous ? CPULoad::between(m_previous->cpu, sample.cpu) : std::nullopt;

    // A preferred interface that is not in the sample leaves none chosen; there is no fall back to
    // the primary one.
    const QString chosenName =
        !preferredInterface.isEmpty() ? preferredInterface : sample.primaryInterface.value_or(QString());
    std::optional<platform::NetworkCounter> chosen;
    if (sample.interfaces && !chosenName.isEmpty()) {
        for (const platform::NetworkCounter& counter : *sample.interfaces) {
            if (counter.name == chosenName) {
                chosen = counter;
                break;
            }
        }
    }
    // A counter that went down was reset with its interface: no rate, never a wrap.
    const auto rate = [dt](const platform::NetworkCounter& before,
                           const platform::NetworkCounter& after) -> std::optional<NetworkRate> {
        // 1000 received, then 5000 two seconds later, gives 2000 per second. If either direction
        // went down, both rates are dropped.
        if (after.received < before.received || after.sent < before.sent)
            return std::nullopt;
        return NetworkRate{double(after.received - before.received) / dt,
                           double(after.sent - before.sent) / dt};
    };
    // The ids must match, so the first sample after a switch of interface has no rate and breaks
    // the network line.
    if (continuous && chosen && m_previousInterface && chosen->id() == m_previousInterface->id())
        snapshot.network = rate(*m_previousInterface, *chosen);
    if (!snapshot.network)
        ++m_networkSegment;
    // After a reset the number rises a second time here, as there is no load. Numbers may skip;
    // only whether two points share one matters.
    if (!load || !sample.memory)
        ++m_segment;

    if (continuous && sample.interfaces) {
        // Looked up by id, so an interface that has just appeared gets no entry rather than a rate
        // of zero.
        QHash<QString, platform::NetworkCounter> before;
        for (const platform::NetworkCounter& counter :
             m_previous->interfaces.value_or(QList<platform::NetworkCounter>()))
            before.insert(counter.id(), counter);
        for (const platform::NetworkCounter& counter : *sample.interfaces) {
            const auto previous = before.constFind(counter.id());
            if (previous == before.cend())
                continue;
            if (const auto measured = rate(*previous, counter))
                snapshot.interfaceRates.insert(counter.id(), *measured);
        }
    }

    snapshot.capturedAt = sample.capturedAt;
    snapshot.cpu = load;
    snapshot.memory = sample.memory;
    snapshot.interfaces = sample.interfaces.value_or(QList<platform::NetworkCounter>());
    snapshot.interface = chosen;
    snapshot.volumes = sample.volumes;
    snapshot.volumesCapturedAt = sample.volumesCapturedAt;
    snapshot.cpuAvailable = sample.cpu && !sample.cpu->isEmpty();
    snapshot.networkAvailable = sample.interfaces.has_value();
    snapshot.system = sample.system;
    snapshot.battery = sample.battery;
    snapshot.hardware = sample.hardware;
    // Called even without continuity; the reset above has then cleared the disk state as well.
    snapshot.diskActivity = m_disks.reduce(sample.diskActivity, maximumGap);

    ++m_sequence;
    StatisticsHistoryPoint& point = result.point;
    point.id = m_sequence;
    point.time = sample.capturedAt;
    if (load)
        point.cpu = load->user + load->system;
    // The sampler never hands a memory reading without physical memory; the guard keeps a division safe.
    if (sample.memory && sample.memory->physical > 0)
        point.memory = double(sample.memory->used()) / double(sample.memory->physical);
    if (snapshot.network) {
        point.received = snapshot.network->received;
        point.sent = snapshot.network->sent;
    }
    if (chosen)
        point.interface = chosen->name;
    point.segment = m_segment;
    point.networkSegment = m_networkSegment;
    point.hardware = sample.hardware;
    point.diskActivity = snapshot.diskActivity;

    // Stored last, because the differences above need the old values. If no interface was chosen,
    // the next sample has no network rate either.
    m_previous = sample;
    m_previousInterface = chosen;
    return result;
}

// Raising both segment numbers keeps later points from joining the lines drawn before the reset.
void StatisticsReducer::reset() {
    m_previous.reset();
    m_previousInterface.reset();
    ++m_segment;
    ++m_networkSegment;
    m_disks.reset();
}

} // namespace talvorn
