/*
 * Turns a rename batch's record into JSON and back, and keeps it in one file that is replaced
 * whole. A save checks the receipt, encodes it and writes it through a synced temporary; a load
 * reads the file up to a size cap, decodes it and applies the same check. Neither takes the lock:
 * a writer calls lock() first and holds the result across its saves or its clear. Clearing copies
 * the bytes to the recovery path before it removes the record. Failures come back as RenameError
 * codes, with the errno where a system call's number is worth keeping.
 */
#include "TALVORN/files/rename/RenameRecordStore.h"

#include "TALVORN/output/ExactJson.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTimeZone>
#include <algorithm>
#include <climits>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn::files {

namespace {

using Code = RenameError::Code;

// Taken from Unix seconds when a record is written and added back when it is read, so a stored
// createdAt of 0 means 978307200 Unix seconds. Changing it would shift the date of each record
// already on disk.
constexpr double referenceEpochSeconds = 978307200.0;

std::unexpected<RenameError> failure(Code code, int number = 0) { return std::unexpected(RenameError::make(code, number)); }

// A batch's record is written again after every file, and only outcomes and messages change between
// those saves: each entry's JSON is kept and reused while the entry is the same, so a save of 200 items
// does not build 200 entries anew. Compared whole, so an entry that differs in anything is encoded again.
const QByteArray& entryJson(const RenameEntry& entry) {
    struct Cached {
        RenameEntry entry;
        QByteArray json;
    };
    // One cache per thread, so no locking is needed. The returned reference points into it and
    // holds only until the next call that inserts or clears; itemJson copies the bytes at once.
    thread_local QHash<QUuid, Cached> cache;
    auto found = cache.find(entry.id);
    if (found != cache.end() && found->entry == entry)
        return found->json;
    // Two batches' worth at most.
    if (cache.size() >= 2 * RenameOptions::maxBatch)
        cache.clear();
    // Inserting under an id already present replaces the older version, so an edited entry takes
    // no second place.
    return cache.insert(entry.id, Cached{entry, entry.encoded()})->json;
}

// The message key is left out when there is none, which optionalString accepts on the way back.
QByteArray itemJson(const RenameReceiptItem& item) {
    QByteArray json = "{\"entry\":" + entryJson(item.entry) + ",\"outcome\":" +
                      ExactJson::quoted(renameOutcomeText(item.outcome));
    if (item.message)
        json += ",\"message\":" + ExactJson::quoted(*item.message);
    return json + "}";
}

// Null when the key is absent. The pointer looks into `json`, so it must not outlive it.
const ExactJson* member(const ExactJson& json, const char* key) {
    const auto found = json.object.find(QString::fromLatin1(key));
    return found != json.object.end() ? &found->second : nullptr;
}

// Absent is fine; present, it must be a string.
bool optionalString(const ExactJson& json, const char* key, std::optional<QString>* into) {
    const ExactJson* value = member(json, key);
    if (!value)
        return true;
    // A value of another type refuses the record rather than being dropped, so damage is not
    // mistaken for a missing message.
    if (value->type != ExactJson::Type::string)
        return false;
    *into = value->string;
    return true;
}

// All or nothing: a missing key, a wrong type, an unknown outcome or an unreadable entry gives
// nullopt, and decode then refuses the whole record.
std::optional<RenameReceiptItem> itemFrom(const ExactJson& json) {
    if (json.type != ExactJson::Type::object)
        return std::nullopt;
    const ExactJson* entryValue = member(json, "entry");
    const ExactJson* outcomeValue = member(json, "outcome");
    if (!entryValue || !outcomeValue || outcomeValue->type != ExactJson::Type::string)
        return std::nullopt;
    const auto entry = RenameEntry::fromJson(*entryValue);
    const auto outcome = renameOutcomeFromText(outcomeValue->string);
    RenameReceiptItem item;
    if (!entry || !outcome || !optionalString(json, "message", &item.message))
        return std::nullopt;
    item.entry = *entry;
    item.outcome = *outcome;
    return item;
}

// Reads at most `limit` + 1 bytes, so a larger file is known without reading it all.
std::expected<QByteArray, int> readCapped(const QString& path, qint64 limit) {
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::unexpected(errno);
    QByteArray data;
    char buffer[65536];
    // Stops once the size has passed `limit`, keeping the last block whole, so callers compare the
    // size themselves. A file of exactly 16777216 bytes under that limit gets one more read, which
    // returns 0, and is accepted.
    while (data.size() <= limit) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // Kept before close, which may set errno itself.
            const int number = errno;
            ::close(fd);
            return std::unexpected(number);
        }
        if (got == 0)
            break;
        data.append(buffer, qsizetype(got));
    }
    ::close(fd);
    return data;
}

// A new or changed name lives in the folder, not in the file, so syncing the file alone would not
// make a rename last.
bool syncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Durable before it replaces `path`: a new owner-only file beside it, written and synced, renamed
// into place, then the folder synced so that the rename itself survives a power cut.
std::expected<void, int> writeDurably(const QString& path, const QByteArray& data) {
    // Made in the same folder, since rename cannot cross file systems. The six characters that
    // mkostemp fills in are what lock() looks for when it removes leftovers.
    QByteArray temporary = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(errno);
    // Takes the number by value, so the errno is read before close and unlink can change it.
    const auto abandon = [&](int number) {
        ::close(fd);
        ::unlink(temporary.constData());
        return std::unexpected(number);
    };
    // A write may take less than it was given: with 10 bytes and 4 accepted, the next round starts
    // at offset 4 with 6 left.
    for (qsizetype written = 0; written < data.size();) {
        const ssize_t put = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return abandon(errno);
        }
        written += put;
    }
    // Must come before the rename. Otherwise a power cut could leave the record's name on a file
    // whose bytes never reached the disk.
    if (::fsync(fd) != 0)
        return abandon(errno);
    // Does not go through abandon, which would close the descriptor a second time.
    if (::close(fd) != 0) {
        const int number = errno;
        ::unlink(temporary.constData());
        return std::unexpected(number);
    }
    // Replaces the old file in one step, so a reader opening `path` finds either the old content
    // or the new.
    if (::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        const int number = errno;
        ::unlink(temporary.constData());
        return std::unexpected(number);
    }
    // The new content is already in place here: an error means that its surviving a power cut is
    // not confirmed, not that the old file is back. EIO stands in so that the number is never 0.
    if (!syncFolder(QFileInfo(path).absolutePath()))
        return std::unexpected(errno ? errno : EIO);
    return {};
}

} // namespace

// Asked by both save and load, so a stricter rule here also makes records already on disk
// unreadable.
bool RenameReceipt::isValid() const {
    if (version != currentVersion || items.isEmpty() || items.size() > RenameOptions::maxBatch)
        return false;
    QSet<QUuid> ids;
    for (const RenameReceiptItem& item : items) {
        const RenameEntry& entry = item.entry;
        if (!entry.isValid() || entry.issue || entry.proposedName == entry.originalName || ids.contains(entry.id))
            return false;
        ids.insert(entry.id);
    }
    return true;
}

// A failed item is not open, though hasUnfinishedItems counts it: a batch with one file failed and
// the others undone has nothing open, yet is unfinished.
bool RenameReceipt::hasOpenItems() const {
    return std::any_of(items.begin(), items.end(), [](const RenameReceiptItem& item) {
        return item.outcome == RenameOutcome::pending || item.outcome == RenameOutcome::renamed ||
               item.outcome == RenameOutcome::uncertain;
    });
}

bool RenameReceipt::hasUnfinishedItems() const {
    return std::ranges::any_of(items, [](const RenameReceiptItem& item) {
        return item.outcome == RenameOutcome::pending || item.outcome == RenameOutcome::uncertain ||
               item.outcome == RenameOutcome::failed;
    });
}

bool RenameReceipt::hasRestoredItems() const {
    return std::ranges::any_of(items, [](const RenameReceiptItem& item) { return item.outcome == RenameOutcome::undone; });
}

// The cases run from most to least specific: a stored message, then any undone item, then a
// finished rename, and last an interrupted one.
QString RenameReceipt::summary() const {
    if (message)
        return *message;
    if (hasRestoredItems()) {
        // Only an undo puts names back, so a record left without its message by a killed undo.
        qsizetype restored = 0, renamed = 0, uncertain = 0;
        for (const RenameReceiptItem& item : items) {
            // A pending file counts as having its original name, and a failed one as to check.
            // With 2 undone, 1 pending and 2 renamed, the text says 3 of 5 files have their
            // original names, 2 still renamed.
            restored += item.outcome == RenameOutcome::undone || item.outcome == RenameOutcome::pending ? 1 : 0;
            renamed += item.outcome == RenameOutcome::renamed ? 1 : 0;
            uncertain += item.outcome == RenameOutcome::uncertain || item.outcome == RenameOutcome::failed ? 1 : 0;
        }
        const QString total = items.size() == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(items.size());
        if (restored == items.size())
            return QStringLiteral("%1 of %2 have their original names.").arg(restored).arg(total);
        QString text = QStringLiteral("The undo was interrupted: %1 of %2 have their original names, %3 still renamed")
                           .arg(restored)
                           .arg(total)
                           .arg(renamed);
        if (uncertain > 0)
            text += QStringLiteral(", %1 to check").arg(uncertain);
        return text + QLatin1Char('.');
    }
    if (!hasUnfinishedItems()) {
        const auto renamed = std::ranges::count_if(items, [](const RenameReceiptItem& item) { return item.outcome == RenameOutcome::renamed; });
        return renamed == 1 ? QStringLiteral("Renamed 1 file.") : QStringLiteral("Renamed %1 files.").arg(renamed);
    }
    return QStringLiteral("The rename was interrupted: ") + counts() + QLatin1Char('.');
}

// Unlike the undo text in summary, a failed file counts here as not renamed. With 6 renamed, 2
// pending, 1 failed and 1 uncertain: "6 of 10 files renamed, 3 not renamed, 1 to check".
QString RenameReceipt::counts() const {
    qsizetype renamed = 0, notRenamed = 0, uncertain = 0;
    for (const RenameReceiptItem& item : items) {
        renamed += item.outcome == RenameOutcome::renamed ? 1 : 0;
        notRenamed += item.outcome == RenameOutcome::pending || item.outcome == RenameOutcome::failed ? 1 : 0;
        uncertain += item.outcome == RenameOutcome::uncertain ? 1 : 0;
    }
    QString text = QStringLiteral("%1 of %2 renamed, %3 not renamed")
                       .arg(renamed)
                       .arg(items.size() == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(items.size()))
                       .arg(notRenamed);
    if (uncertain > 0)
        text += QStringLiteral(", %1 to check").arg(uncertain);
    return text;
}

QByteArray RenameReceipt::encoded() const {
    QByteArray list;
    // An estimate that saves regrowing the buffer; longer entries still fit.
    list.reserve(items.size() * 1024);
    for (const RenameReceiptItem& item : items) {
        if (!list.isEmpty())
            list += ',';
        list += itemJson(item);
    }
    // A time of 978307201500 ms becomes 978307201.5, then 1.5. It is written with 17 significant
    // digits, enough for a double to be read back unchanged.
    const double seconds = double(createdAt.toMSecsSinceEpoch()) / 1000.0 - referenceEpochSeconds;
    QByteArray json = "{\"version\":" + QByteArray::number(version) + ",\"id\":" +
                      ExactJson::quoted(id.toString(QUuid::WithoutBraces)) + ",\"createdAt\":" +
                      QByteArray::number(seconds, 'g', 17) + ",\"items\":[" + list + "]";
    if (message)
        json += ",\"message\":" + ExactJson::quoted(*message);
    return json + "}";
}

// Checks shape and types only. Another version number or a repeated id passes here and is refused
// by isValid, so callers need both.
std::optional<RenameReceipt> RenameReceipt::decode(const QByteArray& json) {
    const auto parsed = ExactJson::parse(json);
    if (!parsed || parsed->type != ExactJson::Type::object)
        return std::nullopt;
    const ExactJson* version = member(*parsed, "version");
    const ExactJson* id = member(*parsed, "id");
    const ExactJson* created = member(*parsed, "createdAt");
    const ExactJson* items = member(*parsed, "items");
    if (!version || version->type != ExactJson::Type::number || !id || id->type != ExactJson::Type::string ||
        !created || created->type != ExactJson::Type::number || !items || items->type != ExactJson::Type::array)
        return std::nullopt;
    const auto versionNumber = version->signedInteger();
    bool isNumber = false;
    const double seconds = created->number.toDouble(&isNumber);
    // Past every date a record can hold: refused rather than overflowing into milliseconds.
    if (!versionNumber || *versionNumber < INT_MIN || *versionNumber > INT_MAX || !isNumber || !std::isfinite(seconds) ||
        std::fabs(seconds) > 4.0e11)
        return std::nullopt;
    RenameReceipt receipt;
    receipt.version = int(*versionNumber);
    receipt.id = QUuid::fromString(id->string);
    // QUuid::fromString gives a null id for text it cannot read, so this catches malformed ids
    // too.
    if (receipt.id.isNull())
        return std::nullopt;
    // Rounding brings back the exact millisecond: 1.5 gives 978307201500. The bound above keeps
    // the product far inside qint64.
    receipt.createdAt =
        QDateTime::fromMSecsSinceEpoch(qint64(std::llround((seconds + referenceEpochSeconds) * 1000.0)), QTimeZone::utc());
    receipt.items.clear();
    for (const ExactJson& value : items->array) {
        auto item = itemFrom(value);
        if (!item)
            return std::nullopt;
        receipt.items.append(std::move(*item));
    }
    if (!optionalString(*parsed, "message", &receipt.message))
        return std::nullopt;
    return receipt;
}

RenameRecordStore::RenameRecordStore(QString path) : m_path(std::move(path)) {}

// A moved-from lock holds -1 and releases nothing, so the descriptor is closed once.
RenameRecordStore::Lock::~Lock() {
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
    }
}

std::expected<RenameRecordStore::Lock, RenameError> RenameRecordStore::lock() const {
    const QString folder = QFileInfo(m_path).absolutePath();
    // Owner only, every folder made here included.
    QDir made(QStringLiteral("/"));
    // Makes the path from the root down: for /a/b/c it tries /a, /a/b and /a/b/c. A folder that
    // exists keeps its mode.
    for (const QString& part : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QString next = made.filePath(part);
        if (::mkdir(QFile::encodeName(next).constData(), 0700) != 0 && errno != EEXIST)
            return failure(Code::system, errno);
        made.setPath(next);
    }
    // A file of its own, because each save puts a new file under the record's name and a lock on
    // the old one would no longer guard it.
    const int fd = ::open(QFile::encodeName(lockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return failure(Code::journalUnavailable);
    // Belongs to this open of the file, so a second lock() in the same process is refused as well.
    // It does not wait.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return failure(Code::busy);
    }
    // Every write of the record happens under this lock, so a temporary of it seen now was left by a
    // writer that was killed before its rename.
    const QDir records(folder);
    // Only after the lock is held, or a live writer's temporary could be removed. Six characters
    // after the dot do not match ".lock" or ".recovery", which have four and eight.
    for (const QString& base : {QFileInfo(m_path).fileName(), QFileInfo(recoveryPath()).fileName()})
        for (const QFileInfo& left : records.entryInfoList({base + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden | QDir::System))
            if (!left.isSymLink())
                ::unlink(QFile::encodeName(left.filePath()).constData());
    return Lock(fd);
}

std::expected<std::optional<RenameReceipt>, RenameError> RenameRecordStore::load() const {
    struct stat facts {};
    // lstat does not follow links, so a dangling link is not taken for a missing record. Other
    // errors fall through to the read, which reports them as an invalid receipt.
    if (::lstat(QFile::encodeName(m_path).constData(), &facts) != 0 && errno == ENOENT)
        return std::optional<RenameReceipt>();
    const auto data = readCapped(m_path, maxBytes);
    if (!data || data->size() > maxBytes)
        return failure(Code::invalidReceipt);
    auto receipt = RenameReceipt::decode(*data);
    if (!receipt || !receipt->isValid())
        return failure(Code::invalidReceipt);
    return std::optional<RenameReceipt>(std::move(*receipt));
}

std::expected<void, RenameError> RenameRecordStore::save(const RenameReceipt& receipt) const {
    if (!receipt.isValid())
        return failure(Code::invalidReceipt);
    const QByteArray data = receipt.encoded();
    // Checked before anything is written, since load refuses a larger file; the old record then
    // stays as it was.
    if (data.size() > maxBytes || !writeDurably(m_path, data))
        return failure(Code::journalUnavailable);
    return {};
}

// No decoding, so a damaged record can still be exported or cleared. A missing file is an error
// here, unlike in load.
std::expected<QByteArray, RenameError> RenameRecordStore::readData() const {
    const auto data = readCapped(m_path, maxBytes);
    if (!data)
        return failure(Code::system, data.error());
    if (data->size() > maxBytes)
        return failure(Code::invalidReceipt);
    return *data;
}

std::expected<void, RenameError> RenameRecordStore::writeFile(const QString& path, const QByteArray& data) {
    if (const auto written = writeDurably(path, data); !written)
        return failure(Code::system, written.error());
    return {};
}

std::expected<void, RenameError> RenameRecordStore::clear() const {
    struct stat facts {};
    if (::lstat(QFile::encodeName(m_path).constData(), &facts) != 0 && errno == ENOENT)
        return {};
    const auto data = readData();
    if (!data)
        return std::unexpected(data.error());
    // The copy is durable before the record is removed, so a power cut between the two leaves
    // both. It replaces any earlier recovery copy.
    if (const auto copied = writeDurably(recoveryPath(), *data); !copied)
        return failure(Code::system, copied.error());
    if (::unlink(QFile::encodeName(m_path).constData()) != 0)
        return failure(Code::system, errno);
    // The result is not used: the record is already removed, and if that does not survive a power
    // cut it simply shows up again.
    syncFolder(QFileInfo(m_path).absolutePath());
    return {};
}

} // namespace talvorn::files
