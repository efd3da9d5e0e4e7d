/*
 * Stands between battery history points and a store that deals in bytes. Opening passes the
 * store's bytes through a decoder, and saving checks and encodes the points before the store sees
 * them. The variants that return a future and those that return directly share the same helpers,
 * so both follow the same rules.
 */
#include "TALVORN/power/battery/BatteryHistoryArchive.h"

#include "TALVORN/kit/QueuedContinuation.h"
#include "TALVORN/power/battery/BatteryHistoryFile.h"

namespace talvorn {

namespace {

// Gives the store the file name and a check for its bytes. Readable bytes are not enough: the
// decoded version and points must also be valid together.
HistoryFileFormat batteryHistoryFormat() {
    return {BatteryHistoryFile::fileName, [](const QByteArray& bytes) -> std::expected<void, QString> {
                const auto decoded = BatteryHistoryFile::decode(bytes);
                if (!decoded)
                    return std::unexpected(decoded.error().message);
                if (!BatteryHistoryFile::isValid(decoded->version, decoded->points))
                    return std::unexpected(QStringLiteral("The history file is not a valid battery history."));
                return {};
            }};
}

// The store has already checked the bytes with the format above, so decoding them again cannot fail.
std::expected<QList<BatteryHistoryPoint>, StatisticsArchiveError>
pointsOf(std::expected<std::optional<QByteArray>, StatisticsArchiveError> opened) {
    if (!opened)
        return std::unexpected(opened.error());
    // Opening succeeded but there are no bytes, which counts as an empty history and not as an
    // error.
    if (!*opened)
        return QList<BatteryHistoryPoint>{};
    // The first star unwraps the expected result, the second the optional inside it; both were
    // checked above.
    auto decoded = BatteryHistoryFile::decode(**opened);
    if (!decoded)
        return std::unexpected(StatisticsArchiveError::invalidFile(decoded.error().message));
    return std::move(decoded->points);
}

// Validity is checked before encoding, the size after it, as only the finished bytes show their
// length. A history of exactly the limit is still accepted.
std::expected<QByteArray, StatisticsArchiveError> encoded(const QList<BatteryHistoryPoint>& points) {
    if (!BatteryHistoryFile::isValid(1, points))
        return std::unexpected(StatisticsArchiveError::invalidFile(QStringLiteral("The battery history is not valid.")));
    // The version must be the same 1 that was checked above.
    QByteArray bytes = BatteryHistoryFile{1, points}.encode();
    if (bytes.size() > LocalHistoryStore::byteLimit)
        return std::unexpected(StatisticsArchiveError::invalidFile(QStringLiteral("The battery history is larger than 16 MiB.")));
    return bytes;
}

} // namespace

BatteryHistoryArchive::BatteryHistoryArchive()
    : m_store(batteryHistoryFormat()) {}

QFuture<std::expected<QList<BatteryHistoryPoint>, StatisticsArchiveError>>
BatteryHistoryArchive::openFolder(const QByteArray& bookmark) {
    return thenMapped(m_store.openFolder(bookmark), &pointsOf);
}

// Encoding happens before this returns. If it fails, the store is not called and the error comes
// back in a finished future, so callers handle both kinds of failure in one way.
QFuture<std::expected<void, StatisticsArchiveError>> BatteryHistoryArchive::save(const QList<BatteryHistoryPoint>& points) {
    auto bytes = encoded(points);
    if (!bytes)
        return QtFuture::makeReadyFuture(std::expected<void, StatisticsArchiveError>(std::unexpected(bytes.error())));
    return m_store.save(*bytes);
}

QFuture<void> BatteryHistoryArchive::closeFolder() { return m_store.closeFolder(); }

std::expected<QList<BatteryHistoryPoint>, StatisticsArchiveError>
BatteryHistoryArchive::openFolderNow(const QByteArray& bookmark) {
    // Uses the same conversion as openFolder(), applied to a result that is already there.
    return pointsOf(m_store.openFolderNow(bookmark));
}

std::expected<void, StatisticsArchiveError> BatteryHistoryArchive::saveNow(const QList<BatteryHistoryPoint>& points) {
    auto bytes = encoded(points);
    if (!bytes)
        return std::unexpected(bytes.error());
    return m_store.saveNow(*bytes);
}

} // namespace talvorn
