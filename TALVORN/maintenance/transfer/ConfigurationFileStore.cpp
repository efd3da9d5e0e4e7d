/*
 * Keeps a prepared import, its recovery copies and the last transfer's outcome as JSON files in
 * one folder. The object holds no cached state, so each question is answered from disk. A record
 * is read by opening the folder, then the file inside it, then parsing, decoding and checking the
 * values; it is written to a temporary file that is flushed and renamed into place.
 * createRecovery, deleteRecovery, cancelPending and recordFailure take the folder's lock through
 * withTransaction, while prepare and finishApplied count on a caller that already holds it.
 * Failures travel back as the error side of std::expected.
 */
#include "TALVORN/maintenance/transfer/ConfigurationFileStore.h"

#include "TALVORN/maintenance/transfer/ConfigurationRecordFields.h"
#include "platform/paths/Paths.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSet>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace talvorn {

using Error = ConfigurationTransferError;

// An open descriptor, closed through the store's calls when it goes.
namespace {

QByteArray encodedPath(const QString& path) {
    return QFile::encodeName(path);
}

// Reads errno, so call it straight after the failed call, before another one can overwrite it. In
// the returns below the text is built before the local descriptors close.
QString systemReason() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The first `count` user-perceived characters of `text`.
QString leadingCharacters(const QString& text, qsizetype count) {
    // Counts graphemes and not UTF-16 units, so a cut never splits a surrogate pair or parts a
    // letter from its combining mark: "e" followed by a combining accent is one character, and a
    // count of 1 keeps both units.
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    qsizetype characters = 0;
    while (characters < count && boundaries.toNextBoundary() >= 0)
        ++characters;
    // The text ran out first: "abc" with a count of 5 stops at 3, and the finder no longer stands
    // on a usable position. A text of exactly `count` characters goes on to the cut, which then
    // keeps all of it.
    if (characters < count)
        return text;
    return text.left(boundaries.position());
}

// A set, so order and repeated keys play no part when prepare compares two lists.
QSet<QString> keysOf(const ConfigurationMutation::List& mutations) {
    QSet<QString> keys;
    for (const ConfigurationMutation& mutation : mutations)
        keys.insert(mutation.key);
    return keys;
}

// The id of a file named like a recovery copy, either case; nothing for any other name.
std::optional<QUuid> recoveryIdOf(const QString& name) {
    static const QString prefix = QStringLiteral("recovery-");
    static const QString suffix = QStringLiteral(".json");
    // Prefix and suffix take 9 + 5 = 14 characters, so a name of 50 leaves 36 for the id.
    // "recovery-.json" passes this test with an empty id text, and uuidFromText decides about it.
    if (!name.startsWith(prefix) || !name.endsWith(suffix) || name.size() < prefix.size() + suffix.size())
        return std::nullopt;
    return configurationfields::uuidFromText(
        name.mid(prefix.size(), name.size() - prefix.size() - suffix.size()));
}

} // namespace

// A null `ops` is replaced by the system's calls, because the methods use m_ops without checking
// it. Nothing on disk is touched here; the folder is first created by ensureDirectory.
ConfigurationFileStore::ConfigurationFileStore(QString directory, std::shared_ptr<ConfigurationFileOps> ops)
    : m_directory(std::move(directory))
    , m_ops(ops ? std::move(ops) : ConfigurationFileOps::system()) {}

QString ConfigurationFileStore::defaultDirectory(const platform::Paths& paths) {
    return paths.applicationSupport + QStringLiteral("/Configuration");
}

// Must stay in step with recoveryIdOf, which takes such a name apart again; a copy whose name that
// function rejects would drop out of the listing and out of the count against recoveryLimit.
QString ConfigurationFileStore::recoveryFileName(const QUuid& id) {
    return QStringLiteral("recovery-") + configurationfields::uuidText(id) + QStringLiteral(".json");
}

// Only a successful status query counts as present, and the kind of entry is not looked at: a
// folder under the name counts too, and fails later when it is read or removed as a file.
bool ConfigurationFileStore::exists(const QString& name) const {
    struct stat status;
    return m_ops->statusOfPath(encodedPath(m_directory + QLatin1Char('/') + name), &status) == 0;
}

bool ConfigurationFileStore::hasPending() const {
    return exists(pendingFileName);
}

// Callers work relative to this descriptor, so one operation stays in the same folder even if the
// path is renamed or replaced meanwhile. A folder that does not exist gives storageUnavailable,
// not an empty result.
std::expected<ConfigurationFileStore::Descriptor, Error> ConfigurationFileStore::openFolder() const {
    Descriptor folder(m_ops->openFolder(encodedPath(m_directory)), *m_ops);
    if (!folder.valid())
        return std::unexpected(Error::storageUnavailable());
    return folder;
}

// Any other error, such as EIO, is reported even though the rename or removal before it is already
// visible. Callers that must tell the two apart look at `renamed` or ask hasPending.
std::expected<void, Error> ConfigurationFileStore::syncFolder(const Descriptor& folder) const {
    // A file system that cannot flush a folder has nothing to wait for; the change itself took place.
    if (m_ops->syncFolder(folder.get()) != 0 && errno != EINVAL && errno != ENOTSUP)
        return std::unexpected(Error::storageUnavailable());
    return {};
}

std::expected<void, Error> ConfigurationFileStore::ensureDirectory() const {
    // The cleaned absolute path has no doubled or trailing slashes and no "..", so the walk below
    // meets each folder once, parents first.
    const QString absolute = QDir::cleanPath(QDir(m_directory).absolutePath());
    struct stat status;
    if (m_ops->statusOfPath(encodedPath(absolute), &status) != 0) {
        // Each missing folder is created with 0700 itself; an existing one keeps its permissions.
        qsizetype from = 1;
        // For "/a/b" the first pass finds the slash at 2 and handles "/a"; the second finds none,
        // takes the full length 4 and handles "/a/b"; `from` is then 5 and the loop ends. Starting
        // at 1 skips the root's slash.
        while (from <= absolute.size()) {
            qsizetype slash = absolute.indexOf(QLatin1Char('/'), from);
            if (slash < 0)
                slash = absolute.size();
            const QByteArray prefix = encodedPath(absolute.left(slash));
            // Another process may create the same folder between the query and the creation, so
            // EEXIST is not a failure.
            if (m_ops->statusOfPath(prefix, &status) != 0 && m_ops->makeFolder(prefix, 0700) != 0 &&
                errno != EEXIST)
                return std::unexpected(Error::system(QStringLiteral("The folder “%1” could not be created: %2.")
                                                         .arg(absolute.left(slash), systemReason())));
            from = slash + 1;
        }
    }
    // Existing so far only means that something has this path; opening it as a folder is what
    // proves that it can be used.
    if (auto folder = openFolder(); !folder)
        return std::unexpected(folder.error());
    return {};
}

std::expected<QByteArray, Error> ConfigurationFileStore::readFile(const QString& name, qint64 limit) const {
    auto folder = openFolder();
    if (!folder)
        return std::unexpected(folder.error());
    // Non-blocking, so a FIFO under a record's name cannot hold the launch.
    Descriptor file(m_ops->openAt(folder->get(), encodedPath(name),
                    O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0), *m_ops);
    if (!file.valid())
        return std::unexpected(Error::storageUnavailable());
    // The question goes to the open descriptor and not to the path, so the file that is checked is
    // the one that is read.
    struct stat status;
    if (m_ops->statusOf(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::unexpected(Error::storageUnavailable());
    if (status.st_size > limit)
        return std::unexpected(Error::tooLarge(limit));

    // Room for what fstat reported plus one byte, growing (up to the limit plus one) only if the file
    // grows while it is read: a file that ends up over the limit is refused, never cut short.
    QByteArray bytes;
    // With 100 bytes reported the buffer holds 101: after 100 bytes are read, the spare byte lets
    // the next read return 0 and show the end without growing the buffer.
    bytes.resize(qsizetype(std::min<qint64>(status.st_size, limit)) + 1);
    qsizetype total = 0;
    while (true) {
        // A full buffer means the file outgrew its reported size. 101 bytes become 202, and so on
        // up to limit + 1; once that is full too, the loop stops with total at limit + 1, which
        // the check after it turns into tooLarge.
        if (total == bytes.size()) {
            if (bytes.size() > limit)
                break;
            bytes.resize(qsizetype(std::min<qint64>(qint64(bytes.size()) * 2, limit + 1)));
        }
        const ssize_t result = m_ops->read(file.get(), bytes.data() + total, size_t(bytes.size() - total));
        // A signal interrupted the read before any byte arrived; the same position is tried again.
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0)
            return std::unexpected(Error::system(
                QStringLiteral("The file “%1” could not be read: %2.").arg(name, systemReason())));
        if (result == 0)
            break;
        total += result;
    }
    if (total > limit)
        return std::unexpected(Error::tooLarge(limit));
    // An empty file holds no JSON document, so it is reported like damaged content and not as a
    // missing record.
    if (total == 0)
        return std::unexpected(Error::undecodable());
    // Drops the unused tail of the buffer, which would otherwise reach the JSON parser as content.
    bytes.truncate(total);
    return bytes;
}

std::expected<QJsonObject, Error> ConfigurationFileStore::readObject(const QString& name, qint64 limit) const {
    auto bytes = readFile(name, limit);
    if (!bytes)
        return std::unexpected(bytes.error());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    // Valid JSON with an array at its root is refused as well, since the fromJson functions are
    // given an object.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::unexpected(Error::undecodable());
    return document.object();
}

std::expected<void, Error> ConfigurationFileStore::writeAtomically(const QJsonObject& record,
                                                                   const QString& name, bool* renamed) const {
    // Cleared before the first possible return, so the caller can rely on it after any failure.
    if (renamed)
        *renamed = false;
    auto folder = openFolder();
    if (!folder)
        return std::unexpected(folder.error());
    const QByteArray bytes = QJsonDocument(record).toJson(QJsonDocument::Compact);
    // Checked before a temporary file exists. "pending.json" and the recovery copies are read back
    // with this same limit, so a record too large to be loaded again is never put in place.
    if (bytes.size() > recordByteLimit)
        return std::unexpected(Error::tooLarge(recordByteLimit));

    // The temporary file lies in the same folder, since a rename replaces its target in one step
    // only within one file system. The prefix is what lets removeStaleTemporaries find it after a
    // crash.
    const QByteArray temporary =
        encodedPath(temporaryPrefix + configurationfields::uuidText(QUuid::createUuid()));
    Descriptor file(m_ops->openAt(folder->get(), temporary,
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600), *m_ops);
    if (!file.valid())
        return std::unexpected(Error::storageUnavailable());

    bool written = true;
    qsizetype offset = 0;
    // A write may take only part of the data: of 10 bytes it may accept 4, and the next pass
    // offers the other 6. A result of 0 counts as failure, so the loop cannot spin without
    // progress.
    while (written && offset < bytes.size()) {
        const ssize_t result =
            m_ops->write(file.get(), bytes.constData() + offset, size_t(bytes.size() - offset));
        if (result < 0 && errno == EINTR)
            continue;
        written = result > 0;
        offset += written ? result : 0;
    }
    // The order matters: the content is flushed before the rename, or a power loss could leave the
    // final name on an incomplete file. If any step fails, the rename has not happened and the
    // previous record is untouched.
    if (!written || m_ops->syncFile(file.get()) != 0 ||
        m_ops->renameAt(folder->get(), temporary, encodedPath(name)) != 0) {
        m_ops->unlinkAt(folder->get(), temporary);
        return std::unexpected(Error::storageUnavailable());
    }
    // From here the new content is what readers see, even if the folder flush below reports an
    // error.
    if (renamed)
        *renamed = true;
    return syncFolder(*folder);
}

std::expected<void, Error> ConfigurationFileStore::writeStatus(ConfigurationTransferStatus::State state,
                                                               const QString& message, bool* renamed) const {
    const ConfigurationTransferStatus status{state, QDateTime::currentDateTimeUtc(), message};
    return writeAtomically(status.toJson(), statusFileName, renamed);
}

std::expected<void, Error> ConfigurationFileStore::writeRecovery(const ConfigurationRecovery& recovery) const {
    auto folder = openFolder();
    if (!folder)
        return std::unexpected(folder.error());
    struct stat status;
    // The rename in writeAtomically would silently replace an existing copy, so a taken id is
    // refused first. Query and write are two steps; the transaction held by both callers keeps
    // other writers from slipping in between.
    if (m_ops->statusAt(folder->get(), encodedPath(recoveryFileName(recovery.id)), &status) == 0)
        return std::unexpected(Error::storageUnavailable());
    return writeAtomically(recovery.toJson(), recoveryFileName(recovery.id));
}

std::expected<void, Error> ConfigurationFileStore::removeFile(const QString& name) const {
    auto folder = openFolder();
    if (!folder)
        return std::unexpected(folder.error());
    struct stat status;
    // A missing file ends here too, so removing the same name twice reports an error the second
    // time. cancelPending therefore asks hasPending first.
    if (m_ops->statusAt(folder->get(), encodedPath(name), &status) != 0 || !S_ISREG(status.st_mode))
        return std::unexpected(Error::storageUnavailable());
    if (m_ops->unlinkAt(folder->get(), encodedPath(name)) != 0)
        return std::unexpected(Error::system(
            QStringLiteral("The file “%1” could not be removed: %2.").arg(name, systemReason())));
    return syncFolder(*folder);
}

// The result has two layers: the outer one says whether reading worked, the inner one whether an
// import is prepared. Test both before using the value. Without the lock, a file withdrawn between
// the query and the open gives an error, not an empty result.
std::expected<std::optional<PendingConfiguration>, Error> ConfigurationFileStore::loadPending() const {
    if (!hasPending())
        return std::nullopt;
    auto object = readObject(pendingFileName, recordByteLimit);
    if (!object)
        return std::unexpected(object.error());
    auto pending = PendingConfiguration::fromJson(*object);
    if (!pending)
        return std::unexpected(pending.error());
    if (auto valid = pending->validate(); !valid)
        return std::unexpected(valid.error());
    return std::optional<PendingConfiguration>(std::move(*pending));
}

std::expected<std::optional<ConfigurationTransferStatus>, Error> ConfigurationFileStore::loadStatus() const {
    if (!exists(statusFileName))
        return std::nullopt;
    auto object = readObject(statusFileName, statusByteLimit);
    if (!object)
        return std::unexpected(object.error());
    auto status = ConfigurationTransferStatus::fromJson(*object);
    if (!status)
        return std::unexpected(status.error());
    // The limit counts UTF-8 bytes and not characters: 5,000 letters of two bytes each make 10,000
    // and are refused. An out-of-range date makes the whole status invalid.
    if (status->message.toUtf8().size() > statusMessageByteLimit ||
        !configurationfields::isDateInRange(status->date))
        return std::unexpected(Error::invalid());
    return std::optional<ConfigurationTransferStatus>(std::move(*status));
}

std::expected<ConfigurationRecovery, Error> ConfigurationFileStore::readRecovery(const QUuid& id) const {
    auto object = readObject(recoveryFileName(id), recordByteLimit);
    if (!object)
        return std::unexpected(object.error());
    auto recovery = ConfigurationRecovery::fromJson(*object);
    if (!recovery)
        return std::unexpected(recovery.error());
    // The id stands both in the name and in the record. Without this check, a file copied under
    // another name would pass for a second copy, while deletion goes by the name alone.
    if (recovery->id != id)
        return std::unexpected(Error::invalid());
    if (auto valid = recovery->validate(); !valid)
        return std::unexpected(valid.error());
    return std::move(*recovery);
}

std::expected<QList<ConfigurationRecoverySummary>, Error> ConfigurationFileStore::listRecoveries() const {
    struct stat status;
    // Before the first transaction there is no folder yet, and that means no copies, not a
    // failure.
    if (m_ops->statusOfPath(encodedPath(m_directory), &status) != 0)
        return QList<ConfigurationRecoverySummary>{};
    auto folder = openFolder();
    if (!folder)
        return std::unexpected(folder.error());
    const auto names = m_ops->list(folder->get(), entryLimit);
    if (!names)
        return std::unexpected(Error::system(
            QStringLiteral("The folder “%1” could not be listed: %2.").arg(m_directory, systemReason())));
    // The bound is on all names returned, not just on recovery copies: 256 pass and 257 are
    // refused. A partial list would make the count against recoveryLimit too low.
    if (names->size() > entryLimit)
        return std::unexpected(Error::tooManyFiles(m_directory, entryLimit));

    QList<ConfigurationRecoverySummary> summaries;
    for (const QString& name : *names) {
        const auto id = recoveryIdOf(name);
        if (!id)
            continue;
        // Starts without date or sections. An unreadable copy keeps its place in the list, so it
        // still counts towards recoveryLimit and its id is there for deleting it. readRecovery
        // builds the file name from the id again and does not use the name found here.
        ConfigurationRecoverySummary summary{*id, std::nullopt, {}, std::nullopt};
        if (const auto recovery = readRecovery(*id)) {
            summary.createdAt = recovery->createdAt;
            summary.sections = recovery->sections;
        } else {
            summary.error = ConfigurationRecoverySummary::unreadableMessage;
        }
        summaries.append(summary);
    }
    // A dated copy goes before an undated one, and of two dated ones the newer goes first. Two
    // undated copies compare as equal, as the sort requires, and the stable sort keeps them in the
    // order they were listed.
    std::stable_sort(summaries.begin(), summaries.end(),
                     [](const ConfigurationRecoverySummary& a, const ConfigurationRecoverySummary& b) {
                         if (!b.createdAt)
                             return bool(a.createdAt);
                         return a.createdAt && *a.createdAt > *b.createdAt;
                     });
    return summaries;
}

std::expected<ConfigurationRecovery, Error>
ConfigurationFileStore::createRecovery(const QList<ConfigurationSection>& sections,
                                       const ConfigurationMutation::List& values) const {
    // The transaction's body can return only success or an error, so the finished copy leaves it
    // through this variable. It is set just before the body succeeds, which is why it can be
    // dereferenced once `done` holds no error.
    std::optional<ConfigurationRecovery> created;
    auto done = withTransaction([&]() -> std::expected<void, Error> {
        // Counted under the lock, so two writers cannot both see 19 copies and both add the
        // twentieth.
        const auto listed = listRecoveries();
        if (!listed)
            return std::unexpected(listed.error());
        if (listed->size() >= recoveryLimit)
            return std::unexpected(Error::tooManyRecoveries(recoveryLimit));
        const auto fingerprint = ConfigurationMutation::fingerprint(values);
        if (!fingerprint)
            return std::unexpected(fingerprint.error());
        ConfigurationRecovery recovery;
        recovery.id = QUuid::createUuid();
        recovery.createdAt = QDateTime::currentDateTimeUtc();
        recovery.sections = sections;
        recovery.values = values;
        recovery.fingerprint = *fingerprint;
        // readRecovery applies the same check, so a copy that could not be read back is refused
        // before it reaches the disk.
        if (auto valid = recovery.validate(); !valid)
            return valid;
        if (auto written = writeRecovery(recovery); !written)
            return written;
        created = std::move(recovery);
        return {};
    });
    if (!done)
        return std::unexpected(done.error());
    return *std::move(created);
}

std::expected<void, Error> ConfigurationFileStore::deleteRecovery(const QUuid& id) const {
    return withTransaction([&]() -> std::expected<void, Error> {
        // While "pending.json" is unreadable its id is unknown, and any copy might be the one it
        // depends on; deletion is refused until the import is cancelled.
        const auto pending = loadPending();
        if (!pending)
            return std::unexpected(pending.error());
        if (*pending && (*pending)->id == id)
            return std::unexpected(Error::pendingExists());
        return removeFile(recoveryFileName(id));
    });
}

std::expected<void, Error> ConfigurationFileStore::cancelPending() const {
    return withTransaction([&]() -> std::expected<void, Error> {
        // Asks only whether the file exists and does not load it, so an unreadable import can be
        // cancelled as well. The removal comes before the status: if it fails, `cancelled` is not
        // recorded for an import that still stands.
        if (hasPending())
            if (auto removed = removeFile(pendingFileName); !removed)
                return removed;
        return writeStatus(ConfigurationTransferStatus::State::cancelled, cancelledMessage);
    });
}

std::expected<void, Error> ConfigurationFileStore::recordFailure(const QString& message) const {
    return withTransaction([&]() -> std::expected<void, Error> {
        // Only the status changes; a prepared import stays where it is.
        return writeStatus(ConfigurationTransferStatus::State::failed,
                           leadingCharacters(message, failureMessageLength));
    });
}

std::expected<ConfigurationFileStore::Prepared, Error>
ConfigurationFileStore::prepare(const ConfigurationMutation::List& mutations,
                                const ConfigurationMutation::List& baseline, PendingConfiguration::Source source,
                                const QList<ConfigurationSection>& sections) const {
    // Everything up to the first write only checks and builds, so a refusal in this part leaves
    // the folder's records as they were.
    if (hasPending())
        return std::unexpected(Error::pendingExists());
    // Each changed key needs its earlier value in the recovery copy. Mutations for a and b with a
    // baseline for a alone are refused, since the value of b could not be restored.
    if (keysOf(mutations) != keysOf(baseline))
        return std::unexpected(Error::invalid());
    const auto listed = listRecoveries();
    if (!listed)
        return std::unexpected(listed.error());
    // The new copy needs a free place: with 19 copies it becomes the twentieth, with 20 nothing is
    // prepared until one is deleted.
    if (listed->size() >= recoveryLimit)
        return std::unexpected(Error::recoveryLimit());

    PendingConfiguration pending;
    pending.id = QUuid::createUuid();
    pending.createdAt = QDateTime::currentDateTimeUtc();
    pending.source = source;
    pending.sections = sections;
    pending.mutations = mutations;
    const auto baselineFingerprint = ConfigurationMutation::fingerprint(baseline);
    if (!baselineFingerprint)
        return std::unexpected(baselineFingerprint.error());
    const auto desiredFingerprint = ConfigurationMutation::fingerprint(mutations);
    if (!desiredFingerprint)
        return std::unexpected(desiredFingerprint.error());
    pending.baselineFingerprint = *baselineFingerprint;
    pending.desiredFingerprint = *desiredFingerprint;
    if (auto valid = pending.validate(); !valid)
        return std::unexpected(valid.error());

    // The copy shares the import's id, which is how deleteRecovery recognises it as belonging to
    // the prepared import, and it carries the same baseline fingerprint.
    ConfigurationRecovery recovery;
    recovery.id = pending.id;
    recovery.createdAt = pending.createdAt;
    recovery.sections = sections;
    recovery.values = baseline;
    recovery.fingerprint = *baselineFingerprint;
    if (auto valid = recovery.validate(); !valid)
        return std::unexpected(valid.error());

    // The copy goes first. A crash right after it leaves one extra copy; the reverse order could
    // leave an import without the values needed to undo it.
    if (auto written = writeRecovery(recovery); !written)
        return std::unexpected(written.error());

    // From here on a failure must not leave an import behind that the next launch would apply while
    // the user was told it failed: it is withdrawn under the lock the caller still holds. The recovery
    // copy stays; it holds the current values and can be listed and deleted like any other.
    const auto withdraw = [&](const Error& error) -> std::expected<Prepared, Error> {
        // Tells the two failures of the write below apart: before the rename there is no import to
        // withdraw, while after a failed folder flush the file is there and has to go.
        if (!hasPending())
            return std::unexpected(error);
        if (removeFile(pendingFileName))
            return std::unexpected(error);
        // Moves the outer `pending` away, so whoever calls withdraw must return its result at
        // once.
        return Prepared{std::move(pending), false};
    };
    if (auto written = writeAtomically(pending.toJson(), pendingFileName); !written)
        return withdraw(written.error());
    // A status that reached its name stands, like the import beside it: only the folder's flush failed.
    bool statusRenamed = false;
    if (auto written =
            writeStatus(ConfigurationTransferStatus::State::prepared, preparedMessage, &statusRenamed);
        !written && !statusRenamed)
        return withdraw(written.error());
    return Prepared{std::move(pending), true};
}

std::expected<void, Error> ConfigurationFileStore::finishApplied() const {
    // Loaded before anything is written, because the source that selects the message is gone once
    // the file is removed. An unreadable import ends the call here with the old status in place.
    auto pending = loadPending();
    if (!pending)
        return std::unexpected(pending.error());
    const bool fromRectangle = *pending && (*pending)->source == PendingConfiguration::Source::rectangle;
    // The status comes before the removal, so an error here returns with "pending.json" still
    // present. With no import prepared, the general message is recorded and there is nothing left
    // to remove.
    if (auto written =
            writeStatus(ConfigurationTransferStatus::State::applied, fromRectangle ? rectangleAppliedMessage
                                                                                   : appliedMessage);
        !written)
        return written;
    if (!hasPending())
        return {};
    auto folder = openFolder();
    if (!folder)
        return std::unexpected(folder.error());
    if (m_ops->unlinkAt(folder->get(), encodedPath(pendingFileName)) != 0)
        return std::unexpected(Error::system(
            QStringLiteral("The prepared import could not be removed: %1.").arg(systemReason())));
    return syncFolder(*folder);
}

// Returns nothing on purpose: leftovers that cannot be listed or deleted do not stop the
// transaction that is about to run. Call it only with the lock held, or it could delete a file
// that another writer is still filling.
void ConfigurationFileStore::removeStaleTemporaries() const {
    auto folder = openFolder();
    if (!folder)
        return;
    // Well beyond the listing's own bound: the folder these files filled is the one to clear.
    const auto names = m_ops->list(folder->get(), 16 * entryLimit);
    if (!names)
        return;
    bool removed = false;
    // The deletion stands to the left of ||, so it runs for each match; with `removed` first, the
    // files after the first success would be skipped.
    for (const QString& name : *names)
        if (name.startsWith(temporaryPrefix))
            removed = m_ops->unlinkAt(folder->get(), encodedPath(name)) == 0 || removed;
    // One flush covers all the deletions, and none is made when nothing was removed.
    if (removed)
        (void)syncFolder(*folder);
}

std::expected<void, Error>
ConfigurationFileStore::withTransaction(const std::function<std::expected<void, Error>()>& body) const {
    // The folder has to exist before the lock file can be created inside it, so even a transaction
    // whose body fails may leave both behind.
    if (auto created = ensureDirectory(); !created)
        return created;
    auto folder = openFolder();
    if (!folder)
        return std::unexpected(folder.error());
    // Closing the descriptor releases the lock, on every path out.
    Descriptor lock(m_ops->openAt(folder->get(), encodedPath(lockFileName),
                    O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600), *m_ops);
    if (!lock.valid())
        return std::unexpected(Error::storageUnavailable());
    struct stat status;
    // The lock belongs to this open file. The file itself stays after the release: if it were
    // deleted, one writer could hold the lock on the old file while another locks a new one of the
    // same name.
    if (m_ops->statusOf(lock.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        m_ops->lockExclusive(lock.get()) != 0)
        return std::unexpected(Error::storageUnavailable());
    removeStaleTemporaries();
    // The body's result is passed on as it is. Nothing is rolled back on an error, so a body that
    // writes several files has to undo its own steps, as prepare does.
    return body();
}

} // namespace talvorn
