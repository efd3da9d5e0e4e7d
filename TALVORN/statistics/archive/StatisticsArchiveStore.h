#pragma once

#include "TALVORN/statistics/archive/LocalHistoryStore.h"
#include "TALVORN/statistics/archive/StatisticsArchiving.h"

namespace talvorn {

// The statistics archive kept in the folder the user chose, through the guarded history store that the
// battery history shares (each touches only its own file). Runs on that store's serial executor.
class StatisticsArchiveStore final : public StatisticsArchiving {
public:
    StatisticsArchiveStore();

    QFuture<std::expected<QList<StatisticsArchivePoint>, StatisticsArchiveError>>
    openFolder(const QByteArray& bookmark) override;
    QFuture<std::expected<void, StatisticsArchiveError>>
    save(const QList<StatisticsArchivePoint>& points) override;
    QFuture<void> closeFolder() override;

    // Called on the store's executor at each step of a save. Set before the first save.
    void setStepHook(std::function<void(LocalHistoryStore::Step)> hook) {
        m_store.setStepHook(std::move(hook));
    }

    // The same operations run on the calling thread.
    std::expected<QList<StatisticsArchivePoint>, StatisticsArchiveError>
    openFolderNow(const QByteArray& bookmark);
    std::expected<void, StatisticsArchiveError> saveNow(const QList<StatisticsArchivePoint>& points);
    void closeFolderNow() { m_store.closeFolderNow(); }

    // The bytes a save writes, or why the points are refused before anything is touched.
    static std::expected<QByteArray, StatisticsArchiveError>
    encoded(const QList<StatisticsArchivePoint>& points);

private:
    LocalHistoryStore m_store;
};

} // namespace talvorn
