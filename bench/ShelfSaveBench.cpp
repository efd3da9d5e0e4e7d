// One Shelf change saved near the archive's 2 MiB limit: 200 texts of 10,200 bytes in a kept
// collection, one pin toggled per iteration, through the settings database as the program writes it.
#include "TALVORN/files/shelf/ShelfController.h"
#include "platform/defaults/DefaultsSqlite.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using talvorn::ShelfCollection;
using talvorn::ShelfController;
using talvorn::ShelfItem;

void BM_ShelfSaveNearTheLimit(benchmark::State& state) {
    QTemporaryDir folder;
    talvorn::platform::DefaultsSqlite defaults(folder.path());
    ShelfController shelf(ShelfController::Dependencies{defaults, nullptr});
    shelf.setEnabled(true);
    ShelfCollection kept{QUuid::createUuid(), QStringLiteral("Kept"), true, {}};
    for (int i = 0; i < ShelfItem::itemLimit; ++i)
        kept.items.append(ShelfItem{QUuid::createUuid(), QStringLiteral("Text %1").arg(i),
                                    QString(10'200, QChar(u'a' + i % 26)), 1'700'000'000.0 + i, std::nullopt});
    if (!shelf.saveCollection(kept, std::nullopt)) {
        state.SkipWithError("the near-full archive was refused");
        return;
    }
    const QUuid item = kept.items.first().id;
    for (auto _ : state) {
        if (!shelf.togglePinned(item, kept.id)) {
            state.SkipWithError("a save was refused");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * qint64(defaults.data(ShelfController::archiveKey)->size()));
}
BENCHMARK(BM_ShelfSaveNearTheLimit)->Unit(benchmark::kMillisecond);

} // namespace
