#include "TALVORN/statistics/archive/StatisticsArchiveStore.h"

#include "TALVORN/statistics/archive/StatisticsArchiveFile.h"

namespace talvorn {

namespace {

HistoryFileFormat statisticsArchiveFormat() {
    return {StatisticsArchiveFile::fileName, [](const QByteArray& bytes) -> std::expected<void, QString> {
                const auto decoded = StatisticsArchiveFile::decode(bytes);
                if (!decoded)
                    return std::unexpected(decoded.error().message);
                if (!decoded->isValid())
                    return std::unexpected(
                        QStringLiteral("The history file is not a valid statistics archive."));
                return {};
            }};
}

// The store has already checked the bytes with the format above, so decoding them again cannot fail.
std::expected<QList<StatisticsArchivePoint>, StatisticsArchiveError>
pointsOf(std::expected<std::optional<QByteArray>, StatisticsArchiveError> opened) {
    if (!opened)
        return std::unexpected(opened.error());
    if (!*opened)
        return QList<StatisticsArchivePoint>{};
    auto decoded = StatisticsArchiveFile::decode(**opened);
    if (!decoded)
        return std::unexpected(StatisticsArchiveError::invalidFile(decoded.error().message));
    return std::move(decoded->points);
}

} // namespace

std::expected<QByteArray, StatisticsArchiveError>
StatisticsArchiveStore::encoded(const QList<StatisticsArchivePoint>& points) {
    const StatisticsArchiveFile file{1, points};
    if (!file.isValid())
        return std::unexpected(
            StatisticsArchiveError::invalidFile(QStringLiteral("The statistics archive is not valid.")));
    QByteArray bytes = file.encode();
    if (bytes.size() > LocalHistoryStore::byteLimit)
        return std::unexpected(StatisticsArchiveError::invalidFile(
            QStringLiteral("The statistics archive is larger than 16 MiB.")));
    return bytes;
}

StatisticsArchiveStore::StatisticsArchiveStore()
    : m_store(statisticsArchiveFormat()) {}

QFuture<std::expected<QList<StatisticsArchivePoint>, StatisticsArchiveError>>
StatisticsArchiveStore::openFolder(const QByteArray& bookmark) {
    return m_store.openFolder(bookmark).then(QtFuture::Launch::Sync, &pointsOf);
}

QFuture<std::expected<void, StatisticsArchiveError>>
StatisticsArchiveStore::save(const QList<StatisticsArchivePoint>& points) {
    return m_store.save(std::function([points] { return encoded(points); }));
}

QFuture<void> StatisticsArchiveStore::closeFolder() {
    return m_store.closeFolder();
}

std::expected<QList<StatisticsArchivePoint>, StatisticsArchiveError>
StatisticsArchiveStore::openFolderNow(const QByteArray& bookmark) {
    return pointsOf(m_store.openFolderNow(bookmark));
}

std::expected<void, StatisticsArchiveError>
StatisticsArchiveStore::saveNow(const QList<StatisticsArchivePoint>& points) {
    auto bytes = encoded(points);
    if (!bytes)
        return std::unexpected(bytes.error());
    return m_store.saveNow(*bytes);
}

} // namespace talvorn
