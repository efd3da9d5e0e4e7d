// Labelling a scan's largest entries: 100,000 files and folders of an Ollama and a hub layout, built
// into a report and ranked for each of the page's lists.
#include "TALVORN/automation/modeldata/ModelDataReport.h"

#include <benchmark/benchmark.h>

namespace {

talvorn::DiskSpaceSnapshot scanOf(int count) {
    talvorn::DiskSpaceSnapshot scan;
    scan.largestLimit = 1000;
    for (int index = 0; index < count; ++index) {
        const qint64 bytes = qint64(index) * 7919 % 1'000'003;
        const talvorn::DiskSpaceSize size{bytes, bytes + 4096, 0, false};
        switch (index % 5) {
        case 0:
            scan.files.append({QStringLiteral("blobs/sha256-%1").arg(index, 64, 16, QLatin1Char('0')), false, size, false});
            break;
        case 1:
            scan.files.append({QStringLiteral("manifests/registry/library/m%1/latest").arg(index), false, size, false});
            break;
        case 2:
            scan.files.append({QStringLiteral("models--org--m%1/snapshots/rev/model.safetensors").arg(index), false, size, false});
            break;
        case 3:
            scan.directories.append({QStringLiteral("models--org--m%1").arg(index), true, size, false});
            break;
        default:
            scan.files.append({QStringLiteral("other/file%1.bin").arg(index), false, size, false});
        }
    }
    return scan;
}

void BM_ModelDataClassifies100000Entries(benchmark::State& state) {
    const talvorn::DiskSpaceSnapshot scan = scanOf(100'000);
    for (auto _ : state) {
        const auto report = talvorn::ModelDataReport::build(scan, talvorn::ModelStoreKind::huggingFace);
        for (auto filter : {talvorn::ModelDataFilter::candidates, talvorn::ModelDataFilter::repositories,
                            talvorn::ModelDataFilter::files})
            benchmark::DoNotOptimize(report.rankedItems(filter, talvorn::DiskSpaceMetric::logical, QString()).size());
    }
    state.SetItemsProcessed(state.iterations() * 100'000);
}
BENCHMARK(BM_ModelDataClassifies100000Entries)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
