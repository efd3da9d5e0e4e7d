/*
 * Turns lists of archive points into journal records or whole files, and turns stored bytes back
 * into points. The asynchronous calls queue their synchronous twins on the history store's
 * executor, so each runs after the one before it has finished. Every save is measured against
 * m_saved, which is why a save replaces that list only after the store reports success: otherwise
 * the next difference would start from points the folder doesn't hold.
 */
#include "TALVORN/statistics/archive/StatisticsArchiveStore.h"

#include "TALVORN/statistics/archive/StatisticsArchiveChange.h"
#include "TALVORN/statistics/archive/StatisticsArchiveFile.h"

#include <memory>

namespace talvorn {

namespace {

const QString notValid = QStringLiteral("The statistics archive is not valid.");

// The check keeps what it decoded in `accepted`, so opening decodes the file once.
HistoryFileFormat statisticsArchiveFormat(qsizetype bound,
                                          std::shared_ptr<std::optional<QList<StatisticsArchivePoint>>> accepted) {
    // The lambda owns a share of the slot, so the slot lives for as long as the check can be
    // called.
    HistoryJournalFormat journal{
        StatisticsArchiveFile::journalName,
        [accepted](const QByteArray& bytes, const QList<QByteArray>& records) -> std::expected<void, QString> {
            auto decoded = StatisticsArchiveFile::decode(bytes, records);
            if (!decoded)
                return std::unexpected(decoded.error().message);
            if (!decoded->isValid())
                return std::unexpected(QStringLiteral("The history file is not a valid statistics archive."));
            *accepted = std::move(decoded->points);
            return {};
        },
        bound};
    return {StatisticsArchiveFile::fileName, nullptr, std::move(journal)};
}

} // namespace

std::expected<QByteArray, StatisticsArchiveError>
StatisticsArchiveStore::encoded(const QList<StatisticsArchivePoint>& points) {
    const StatisticsArchiveFile file{1, points};
    if (!file.isValid())
        return std::unexpected(StatisticsArchiveError::invalidFile(notValid));
    QByteArray bytes = file.encode();
    // A result of exactly byteLimit bytes is still accepted.
    if (bytes.size() > LocalHistoryStore::byteLimit)
        return std::unexpected(StatisticsArchiveError::invalidFile(
            QStringLiteral("The statistics archive is larger than 16 MiB.")));
    return bytes;
}

// m_accepted is declared before m_store and so is built first; the format needs the finished
// pointer.
StatisticsArchiveStore::StatisticsArchiveStore(qsizetype bound)
    : m_accepted(std::make_shared<std::optional<QList<StatisticsArchivePoint>>>())
    , m_store(statisticsArchiveFormat(bound, m_accepted)) {}

QFuture<std::expected<QList<StatisticsArchivePoint>, StatisticsArchiveError>>
StatisticsArchiveStore::openFolder(const QByteArray& bookmark) {
    return m_store.run([this, bookmark] { return openFolderNow(bookmark); });
}

QFuture<std::expected<void, StatisticsArchiveError>>
StatisticsArchiveStore::save(const QList<StatisticsArchivePoint>& points) {
    return m_store.run([this, points] { return saveNow(points); });
}

QFuture<void> StatisticsArchiveStore::closeFolder() {
    return m_store.run([this] { closeFolderNow(); });
}

std::expected<QList<StatisticsArchivePoint>, StatisticsArchiveError>
StatisticsArchiveStore::openFolderNow(const QByteArray& bookmark) {
    // If the check doesn't run for this folder, points left from an earlier one would be taken for
    // its own.
    m_accepted->reset();
    const auto opened = m_store.openFolderWithJournalNow(bookmark);
    if (!opened)
        return std::unexpected(opened.error());
    // A file that exists was accepted by the format's check, which kept its points.
    QList<StatisticsArchivePoint> points = *m_accepted ? std::move(**m_accepted) : QList<StatisticsArchivePoint>();
    // Moving the list out leaves the optional engaged, so it is emptied explicitly.
    m_accepted->reset();
    m_saved = points;
    return points;
}

std::expected<void, StatisticsArchiveError>
StatisticsArchiveStore::saveNow(const QList<StatisticsArchivePoint>& points) {
    // Stays empty when the change can't be expressed as a record, which leaves the store only the
    // whole file.
    std::optional<QByteArray> record;
    if (const auto change = StatisticsArchiveChange::between(m_saved, points)) {
        // The points that stay were valid when they were read or saved; only the new ones need looking at.
        if (points.size() > StatisticsArchiveFile::mostPoints || !change->isValid())
            return std::unexpected(StatisticsArchiveError::invalidFile(notValid));
        record = change->encode();
    }
    // The whole file is encoded only if the store asks for it. The lambda refers to the caller's
    // list, so it must be called before saveNow() returns.
    auto saved = m_store.saveNow(record, [&points] { return encoded(points); });
    if (saved)
        m_saved = points;
    return saved;
}

// With m_saved empty, a later save isn't compared with the closed folder's points.
void StatisticsArchiveStore::closeFolderNow() {
    m_store.closeFolderNow();
    m_saved.clear();
}

} // namespace talvorn
