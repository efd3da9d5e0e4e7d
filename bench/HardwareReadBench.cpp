// The hardware reads a statistics sample pays for, on the desktop fixture: one sensor pass (metadata
// kept, as between its 300-second rebuilds) and one graphics-card pass, both inside the sampler's budget.
#include "platform/sensors/DrmGpuReader.h"
#include "platform/sensors/HwmonSensorReader.h"

#include <QFileInfo>
#include <benchmark/benchmark.h>

namespace {

QString desktop() {
    return QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../tests/fixtures/hardware/desktop");
}

void sensorRead(benchmark::State& state) {
    talvorn::platform::HwmonSensorReader reader(desktop());
    reader.read(true, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(reader.read(false, 1));
}
BENCHMARK(sensorRead);

void gpuRead(benchmark::State& state) {
    const talvorn::platform::DrmGpuReader reader(desktop());
    for (auto _ : state)
        benchmark::DoNotOptimize(reader.read({}));
}
BENCHMARK(gpuRead);

} // namespace
