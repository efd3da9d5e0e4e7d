/*
 * Measures the processor share and private memory of this process by comparing successive
 * readings. The timer drives sample, which calls the supplied reader or the built-in one, updates
 * the stored figures and emits `changed`; summary formats those figures. A failed reading changes
 * nothing and emits nothing.
 */
#include "TALVORN/extras/footprint/OwnFootprintMonitor.h"

#include "TALVORN/kit/ProcessTexts.h"

#include <QLocale>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace talvorn {

OwnFootprintMonitor::OwnFootprintMonitor(Read read, QObject* parent)
    : QObject(parent)
    , m_read(read ? std::move(read) : Read(&OwnFootprintMonitor::readThisProcess)) {
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &OwnFootprintMonitor::sample);
}

std::optional<OwnFootprintMonitor::Reading> OwnFootprintMonitor::readThisProcess() {
    timespec cpu{};
    if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu) != 0)
        return std::nullopt;
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // statm: size resident shared … in pages; one read of a few dozen bytes.
    const int file = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return std::nullopt;
    char text[128] = {};
    const ssize_t length = ::read(file, text, sizeof(text) - 1);
    ::close(file);
    if (length <= 0)
        return std::nullopt;
    unsigned long long size = 0, resident = 0, shared = 0;
    if (std::sscanf(text, "%llu %llu %llu", &size, &resident, &shared) != 3)
        return std::nullopt;
    const quint64 page = quint64(::sysconf(_SC_PAGESIZE));
    // The guard avoids unsigned wrap-around when shared exceeds resident. With 4096-byte pages,
    // 60000 resident and 1000 shared pages give 59000 × 4096 = 241664000 bytes.
    return Reading{quint64(cpu.tv_sec) * 1000000000ull + quint64(cpu.tv_nsec),
                   quint64(now.tv_sec) * 1000000000ull + quint64(now.tv_nsec),
                   (resident > shared ? resident - shared : 0) * page};
}

void OwnFootprintMonitor::sample() {
    const std::optional<Reading> reading = m_read();
    if (!reading)
        return;
    // Both differences are unsigned, so the order is checked before subtracting, which also rules
    // out division by zero. 102 ms of processor time over 3 s gives 0.034; several busy threads
    // can push the share above 1.
    if (m_previous && reading->measuredNanoseconds > m_previous->measuredNanoseconds &&
        reading->cpuNanoseconds >= m_previous->cpuNanoseconds)
        m_cpu = double(reading->cpuNanoseconds - m_previous->cpuNanoseconds) /
                double(reading->measuredNanoseconds - m_previous->measuredNanoseconds);
    m_previous = reading;
    m_footprint = reading->footprint;
    Q_EMIT changed();
}

void OwnFootprintMonitor::setRunning(bool running) {
    if (running == m_timer.isActive())
        return;
    if (running) {
        // After a pause the old base is still there, so this first share averages over the whole
        // pause.
        sample();
        m_timer.start();
    } else {
        m_timer.stop();
    }
}

std::optional<QString> OwnFootprintMonitor::summary() const {
    if (!m_footprint)
        return std::nullopt;
    const QString memory = QLocale().formattedDataSize(qint64(*m_footprint), 1, QLocale::DataSizeTraditionalFormat);
    if (!m_cpu)
        return memory;
    return localePercent(std::max(0.0, *m_cpu), 1) + QStringLiteral(" CPU \u00B7 ") + memory;
}

} // namespace talvorn
