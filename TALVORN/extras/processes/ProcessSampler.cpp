#include "TALVORN/extras/processes/ProcessSampler.h"

#include <QtConcurrent/QtConcurrentRun>
#include <time.h>

namespace talvorn {

ProcessSampler::ProcessSampler(Read read, Uptime uptime)
    : m_read(read ? std::move(read) : Read([reads = std::make_shared<platform::ProcessReadsLinux>()] { return reads->read(); }))
    , m_uptime(uptime ? std::move(uptime) : Uptime([] {
          timespec now{};
          ::clock_gettime(CLOCK_MONOTONIC, &now);
          return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
      })) {
    m_executor.setMaxThreadCount(1);
}

ProcessSampler::~ProcessSampler() {
    m_executor.waitForDone();
}

QFuture<std::optional<ProcessSample>> ProcessSampler::sample() {
    return QtConcurrent::run(&m_executor, [this]() -> std::optional<ProcessSample> {
        std::optional<platform::ProcessList> list = m_read();
        if (!list)
            return std::nullopt;
        return ProcessSample{QDateTime::currentDateTimeUtc(), m_uptime(), std::move(*list)};
    });
}

} // namespace talvorn
