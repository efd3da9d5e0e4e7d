#pragma once

#include "TALVORN/power/battery/BatteryArchiving.h"
#include "TALVORN/output/LocalHistoryStore.h"

namespace talvorn {

// The battery history kept in the folder the user chose: the history file's points through the
// statistics archive's guarded store, which owns the folder, the file's identity and the crash-safe
// write. Runs on that store's serial executor.
class BatteryHistoryArchive final : public BatteryArchiving {
public:
    BatteryHistoryArchive();

    QFuture<std::expected<QList<BatteryHistoryPoint>, StatisticsArchiveError>>
    openFolder(const QByteArray& bookmark) override;
    QFuture<std::expected<void, StatisticsArchiveError>> save(const QList<BatteryHistoryPoint>& points) override;
    QFuture<void> closeFolder() override;

    // Called on the store's executor at each step of a save. Set before the first save.
    void setStepHook(std::function<void(LocalHistoryStore::Step)> hook) { m_store.setStepHook(std::move(hook)); }

    // The same operations run on the calling thread.
    std::expected<QList<BatteryHistoryPoint>, StatisticsArchiveError> openFolderNow(const QByteArray& bookmark);
    std::expected<void, StatisticsArchiveError> saveNow(const QList<BatteryHistoryPoint>& points);
    void closeFolderNow() { m_store.closeFolderNow(); }

private:
    LocalHistoryStore m_store;
};

} // namespace talvorn
