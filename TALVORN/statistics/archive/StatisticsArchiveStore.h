#pragma once

#include "TALVORN/output/LocalHistoryStore.h"
#include "TALVORN/statistics/archive/StatisticsArchiving.h"

#include <memory>
#include <optional>

namespace talvorn {

// The statistics archive kept in the folder the user chose, through the guarded history store that the
// battery history shares (each touches only its own files). Runs on that store's serial executor.
//
// A save that only drops old points and adds new ones after the rest (every save of a recording
// archive) is appended to the archive's journal as one small record; the whole file is written only
// when the journal reaches its bound, when it cannot take a record (a crash tore its end, or it was
// left over from an earlier file), or for any other change. Files written before the journal existed
// open as they are: they are the file without a journal.
class StatisticsArchiveStore final : public StatisticsArchiving {
public:
    static constexpr qsizetype journalBound = 1'048'576;

    // `bound`: the journal's size at which the whole file is written again (smaller in crash tests).
    explicit StatisticsArchiveStore(qsizetype bound = journalBound);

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
    void closeFolderNow();

    // The bytes a whole save writes, or why the points are refused before anything is touched.
    static std::expected<QByteArray, StatisticsArchiveError>
    encoded(const QList<StatisticsArchivePoint>& points);

private:
    // What the format's check accepted while opening; the executor's only.
    std::shared_ptr<std::optional<QList<StatisticsArchivePoint>>> m_accepted;
    LocalHistoryStore m_store;
    // The points that the folder's file and journal hold, as last read or saved; the executor's only.
    QList<StatisticsArchivePoint> m_saved;
};

} // namespace talvorn
