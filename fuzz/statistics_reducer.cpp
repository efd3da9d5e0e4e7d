// The archive's five-minute reducer fed any stream of samples: wall clocks that jump, uptimes that go
// back, values out of range or not numbers, sources that change. Every point it hands out, and the one
// it holds open, passes the archive's validity test.
#include "TALVORN/statistics/archive/StatisticsArchiveReducer.h"
#include "fuzz/FuzzCheck.h"

#include <QTimeZone>
#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace talvorn;
using talvorn::fuzz::require;

namespace {

// Reads little pieces off the input; zero once it is used up.
struct Reader {
    const uint8_t* data;
    size_t size;
    template <typename T> T take() {
        T value{};
        const size_t n = std::min(sizeof(T), size);
        std::memcpy(&value, data, n);
        data += n;
        size -= n;
        return value;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in{data, size};
    StatisticsArchiveReducer reducer;
    qint64 wall = 1'767'225'600'000; // 2026-01-01
    double uptime = 100;
    const QStringList networks{QStringLiteral("2:eth0"), QStringLiteral("3:wlan0")};
    while (in.size > 0) {
        const uint8_t control = in.take<uint8_t>();
        const int16_t wallStep = in.take<int16_t>();
        const int16_t uptimeStep = in.take<int16_t>();
        wall += qint64(wallStep) * 10;
        uptime += double(uptimeStep) / 100.0;
        StatisticsArchiveSample sample;
        sample.capturedAt = QDateTime::fromMSecsSinceEpoch(wall, QTimeZone::utc());
        if (control & 1)
            sample.network = networks[(control >> 1) & 1];
        for (const StatisticsArchiveMetric metric : allStatisticsArchiveMetrics()) {
            if (control & 4)
                sample[metric] = in.take<double>();
        }
        const double maxGap = control & 8 ? 10 : 1e9;
        for (const StatisticsArchivePoint& point : reducer.fold(sample, uptime, maxGap))
            require(point.isValid(), "every closed point is valid");
        if (reducer.current() && !reducer.current()->metrics.isEmpty()) {
            for (auto it = reducer.current()->metrics.cbegin(); it != reducer.current()->metrics.cend(); ++it)
                require(StatisticsArchivePoint::isValid(it.key(), it.value()), "the open point stays valid");
        }
        if (control == 0xFF) {
            if (auto closed = reducer.close())
                require(closed->isValid(), "a closed point is valid");
        }
    }
    return 0;
}
