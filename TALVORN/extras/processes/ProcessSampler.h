#pragma once

#include "platform/sysstats/ProcessReadsLinux.h"

#include <QDateTime>
#include <QFuture>
#include <QThreadPool>
#include <functional>
#include <memory>

namespace talvorn {

// One read of every process, stamped on the monotonic clock rates are measured on.
struct ProcessSample {
    QDateTime capturedAt;
    double uptime = 0;
    platform::ProcessList list;
};

// Reads the process table on a thread of its own, one read at a time, so a slow /proc never holds the
// main thread or a shared pool.
class ProcessSampler final {
public:
    using Read = std::function<std::optional<platform::ProcessList>()>;
    using Uptime = std::function<double()>;

    // Empty `read` and `uptime` read this machine's /proc on its monotonic clock.
    explicit ProcessSampler(Read read = {}, Uptime uptime = {});
    ~ProcessSampler();

    // None when the table cannot be listed.
    QFuture<std::optional<ProcessSample>> sample();

private:
    Read m_read;
    Uptime m_uptime;
    QThreadPool m_executor;
};

} // namespace talvorn
