/*
 * Runs the clipboard history's disk work on a pool of one thread and answers through futures. A
 * public operation queues a lambda and returns at once; the private const methods then do the work
 * on the pool, so two operations of one object do not overlap. The current file goes through
 * m_file, which calls back here through the two hooks set in the constructor and, for a
 * recovery-copy save, through the prepare and undo steps. The legacy file and the images are
 * handled here with PrivateStoreFiles, relative to an open folder descriptor. Failures of the
 * private store become ClipboardError before a caller sees them.
 */
#include "TALVORN/clipboard/store/ClipboardFileStore.h"

#include "TALVORN/clipboard/store/ClipboardProcessor.h"
#include "platform/files/FileWriting.h"
#include "platform/paths/Paths.h"

#include <QFile>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace talvorn {
namespace {

using Kind = ClipboardError::Kind;
using Files = PrivateStoreFiles;
using PlainKind = PrivateStoreError::Kind;

// Returns the bare std::unexpected, which converts to a std::expected of whatever value type the
// calling method has.
std::unexpected<ClipboardError> fail(Kind kind)
{
    return std::unexpected(ClipboardError::of(kind));
}

// The private store's failure in the clipboard's own sentence.
ClipboardError clipboardError(const PrivateStoreError& error)
{
    // There is no default label, so a compiler that warns of unhandled enum values points here
    // when a kind is added. passedOn leaves the switch because its own message must survive; the
    // other kinds drop error.message for the clipboard's sentence.
    switch (error.kind) {
    case PlainKind::storage:
        return ClipboardError::of(Kind::storage);
    case PlainKind::unreadable:
        return ClipboardError::of(Kind::library);
    case PlainKind::changed:
        return ClipboardError::of(Kind::changed);
    case PlainKind::full:
        return ClipboardError::of(Kind::full);
    case PlainKind::identityUnavailable:
        return ClipboardError::of(Kind::identityUnavailable);
    case PlainKind::cancelled:
        return ClipboardError::of(Kind::cancelled);
    case PlainKind::passedOn:
        break;
    }
    return ClipboardError::passedOn(error.message);
}

std::unexpected<ClipboardError> lift(const PrivateStoreError& error)
{
    return std::unexpected(clipboardError(error));
}

std::unexpected<PrivateStoreError> plainFailure(PlainKind kind)
{
    return std::unexpected(PrivateStoreError::of(kind));
}

ClipboardStorageRevision clipboardRevision(const PrivateFileStore::Revision& revision)
{
    return {revision.stamp, revision.digest};
}

std::optional<PrivateFileStore::Revision> plainRevision(const ClipboardStoring::Revision& revision)
{
    // An absent revision stays absent and does not become a revision with empty fields, so the
    // private store can still tell the two apart.
    if (!revision)
        return std::nullopt;
    return PrivateFileStore::Revision{revision->stamp, revision->digest};
}

// The store's points of a save under the clipboard's names for them.
ClipboardFileStore::Step clipboardStep(PrivateFileStore::Step step)
{
    using Plain = PrivateFileStore::Step;
    using Step = ClipboardFileStore::Step;
    // Matched by name and not cast by number: ClipboardFileStore::Step has three recovery points
    // between afterLock and afterTempCreate that this switch does not yield. commit and the image
    // and legacy methods report their own points directly.
    switch (step) {
    case Plain::afterLock:
        return Step::afterLock;
    case Plain::afterTempCreate:
        return Step::afterTempCreate;
    case Plain::midTempWrite:
        return Step::midTempWrite;
    case Plain::afterTempSync:
        return Step::afterTempSync;
    case Plain::beforeRename:
        return Step::beforeRename;
    case Plain::afterRename:
        return Step::afterRename;
    case Plain::afterDirectorySync:
        break;
    }
    return Step::afterDirectorySync;
}

QByteArray encoded(const QString& name)
{
    return QFile::encodeName(name);
}

// restoreSetAsideImages takes the uuid out of a set-aside folder's name and rebuilds this name
// from it, so both names must keep the same "recovery-" start and a uuid text of 36 characters.
QByteArray recoveryFileName(const QString& uuid)
{
    return encoded(QStringLiteral("recovery-") + uuid + QStringLiteral(".json"));
}

QByteArray recoveryImagesName(const QString& uuid)
{
    return encoded(QStringLiteral("recovery-") + uuid + QStringLiteral("-images"));
}

} // namespace

QString ClipboardFileStore::stepName(Step step)
{
    // Indexed by the enum's value, so the order must follow Step exactly: midTempWrite is 5 and
    // names[5] is "midTempWrite". A step added to the enum needs its name at the same place here.
    static const char* const names[] = {
        "afterLock",         "afterRecoveryCreate", "afterRecoveryWrite",   "afterImagesMoved",
        "afterTempCreate",   "midTempWrite",        "afterTempSync",        "beforeRename",
        "afterRename",       "afterDirectorySync",  "imageAfterTempCreate", "imageMidWrite",
        "imageAfterTempSync", "imageAfterRename",   "legacyAfterLock",
    };
    return QString::fromLatin1(names[int(step)]);
}

ClipboardFileStore::ClipboardFileStore(QString directory, QString name, std::optional<QString> legacyName,
                                       QString imagesName)
    : m_directory(std::move(directory))
    , m_name(std::move(name))
    , m_legacyName(std::move(legacyName))
    , m_imagesName(std::move(imagesName))
    , m_file(m_directory, m_name, fileByteLimit)
{
    // One thread makes the pool a queue: a load asked for after a save starts when the save's task
    // has ended. The methods below rely on this and take no mutex.
    m_executor.setMaxThreadCount(1);
    // Both hooks capture `this`, so the object must stay at its address. The step hook goes
    // through reach, which looks at m_stepHook on each call, so a hook set after construction
    // still hears m_file's steps.
    m_file.setFoundHook([this](int folderFd, const QByteArray& current, bool holdingLock) {
        restoreSetAsideImages(folderFd, current, holdingLock);
    });
    m_file.setStepHook([this](PrivateFileStore::Step step) { reach(clipboardStep(step)); });
}

ClipboardFileStore::~ClipboardFileStore()
{
    // Queued tasks use `this` and its members, so destruction blocks until the running task and
    // those still waiting have ended.
    m_executor.waitForDone();
}

std::unique_ptr<ClipboardFileStore> ClipboardFileStore::makeDefault(const platform::Paths& paths)
{
    return std::make_unique<ClipboardFileStore>(paths.applicationSupport + QStringLiteral("/Clipboard"),
                                                QStringLiteral("library-v2.json"), QStringLiteral("library-v1.json"),
                                                QStringLiteral("images"));
}

// T is the value type inside the std::expected, which is why run<void> works for operations that
// report just success or failure. The work gets a function that asks the promise whether its
// future was cancelled; cancelling therefore takes effect where the work asks, not at once.
template <typename T, typename Work>
ClipboardStoring::Result<T> ClipboardFileStore::run(Work work)
{
    return QtConcurrent::run(&m_executor,
                             [work = std::move(work)](QPromise<std::expected<T, ClipboardError>>& promise) {
                                 promise.addResult(work([&promise] { return promise.isCanceled(); }));
                             });
}

void ClipboardFileStore::reach(Step step) const
{
    if (m_stepHook)
        m_stepHook(step);
}

ClipboardStoring::Result<std::optional<ClipboardStoredData>> ClipboardFileStore::load()
{
    return run<std::optional<ClipboardStoredData>>([this](const Cancelled& cancelled) { return loadFile(m_name, cancelled); });
}

ClipboardStoring::Result<std::optional<ClipboardStoredData>> ClipboardFileStore::loadLegacy()
{
    return run<std::optional<ClipboardStoredData>>([this](const Cancelled& cancelled)
                                                       -> std::expected<std::optional<ClipboardStoredData>, ClipboardError> {
        // Without a legacy name the answer is the same as for a legacy file that does not exist:
        // success with no data.
        if (!m_legacyName)
            return std::nullopt;
        return loadFile(*m_legacyName, cancelled);
    });
}

ClipboardStoring::Result<ClipboardSavedData> ClipboardFileStore::save(QByteArray bytes, Revision expected)
{
    return runCommit(std::move(bytes), std::move(expected), false);
}

ClipboardStoring::Result<ClipboardSavedData> ClipboardFileStore::saveKeepingRecoveryCopy(QByteArray bytes,
                                                                                        Revision expected)
{
    return runCommit(std::move(bytes), std::move(expected), true);
}

// Does not use run, because there the result is delivered after the work's locals are gone. Here
// `replaced` has to outlive the delivery.
ClipboardStoring::Result<ClipboardSavedData> ClipboardFileStore::runCommit(QByteArray bytes, Revision expected,
                                                                           bool keepRecoveryCopy)
{
    using Outcome = std::expected<ClipboardSavedData, ClipboardError>;
    return QtConcurrent::run(&m_executor, [this, bytes = std::move(bytes), expected = std::move(expected),
                                           keepRecoveryCopy](QPromise<Outcome>& promise) {
        // Declared in the task and not in commit, so that it closes when the lambda ends, after
        // promise.finish().
        Descriptor replaced;
        Outcome outcome = commit(bytes, expected, keepRecoveryCopy, replaced, [&promise] { return promise.isCanceled(); });
        // The disk is asked about its space just when the commit failed. A recovery-copy save
        // writes two files, so twice the new size is taken as the need; that is an estimate, since
        // the copy holds the old file's bytes.
        if (!outcome)
            outcome = std::unexpected(explainWriteFailure(outcome.error(), bytes.size() * (keepRecoveryCopy ? 2 : 1),
                                                          folderSpace()));
        promise.addResult(std::move(outcome));
        // The caller has its answer before the replaced file's last descriptor closes: freeing its
        // blocks and cached pages takes milliseconds that no caller needs to wait for.
        promise.finish();
    });
}

ClipboardError ClipboardFileStore::explainWriteFailure(const ClipboardError& failure, qint64 needed,
                                                      const std::optional<FolderSpace>& space)
{
    // Failures such as changed, full or cancelled already name their cause, and a nearly full disk
    // must not hide it.
    if (!space || (failure.kind != Kind::storage && failure.kind != Kind::passedOn))
        return failure;
    // Tested before the free space, because room on a read-only disk would not help. The kind is
    // kept in both replacements, so code that branches on it sees the same failure and just the
    // sentence differs.
    if (space->readOnly)
        return {failure.kind, QStringLiteral("Clipboard history can't be saved: its folder is on a disk mounted "
                                             "read-only. Existing saved data was kept.")};
    // With needed at 100,000 the line lies at 165,536 bytes: 165,535 available blames the space,
    // 165,536 leaves the failure as it was.
    if (space->available < needed + spaceMargin)
        return {failure.kind, QStringLiteral("Not enough space to save clipboard history. Existing saved data was "
                                             "kept.")};
    return failure;
}

std::optional<ClipboardFileStore::FolderSpace> ClipboardFileStore::folderSpace() const
{
    QByteArray path = QFile::encodeName(m_directory);
    struct statvfs disk {};
    // A store not made yet is on its parent's disk.
    while (::statvfs(path.constData(), &disk) != 0) {
        // Cuts one component per turn: when "/a/b/Clipboard" does not exist, "/a/b" is asked next.
        // A slash at 0 or none at all ends the walk, as the path would become empty; so does an
        // error other than a missing entry.
        const qsizetype slash = path.lastIndexOf('/');
        if (errno != ENOENT || slash <= 0)
            return std::nullopt;
        path.truncate(slash);
    }
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize. Both are widened
    // before the multiplication so that the product is not formed in a narrower type.
    return FolderSpace{qint64(disk.f_bavail) * qint64(disk.f_frsize), (disk.f_flag & ST_RDONLY) != 0};
}

ClipboardStoring::Result<void> ClipboardFileStore::retireLegacy(Revision expected, bool keep)
{
    return run<void>([this, expected, keep](const Cancelled& cancelled) { return retire(expected, keep, cancelled); });
}

ClipboardStoring::Result<void> ClipboardFileStore::writeImage(QByteArray bytes, QString fileName, Key key)
{
    return run<void>([this, bytes = std::move(bytes), fileName = std::move(fileName), key](const Cancelled& cancelled) {
        auto stored = storeImage(bytes, fileName, key, cancelled);
        // The size given is that of the unsealed image; the 55 bytes a seal adds are small beside
        // spaceMargin.
        if (!stored)
            return std::expected<void, ClipboardError>(
                std::unexpected(explainWriteFailure(stored.error(), bytes.size(), folderSpace())));
        return stored;
    });
}

ClipboardStoring::Result<QByteArray> ClipboardFileStore::readImage(QString fileName, Key key, ClipboardImage image)
{
    return run<QByteArray>([this, fileName = std::move(fileName), key, image = std::move(image)](
                               const Cancelled& cancelled) { return fetchImage(fileName, key, image, cancelled); });
}

ClipboardStoring::Result<void> ClipboardFileStore::verifyImages(QHash<QString, qint64> expectedSizes)
{
    return run<void>([this, expectedSizes = std::move(expectedSizes)](const Cancelled& cancelled) {
        return checkImages(expectedSizes, cancelled);
    });
}

QFuture<void> ClipboardFileStore::removeImages(QSet<QString> fileNames)
{
    // Runs without a promise or a result: the future tells that the clean-up has ended, not
    // whether files were deleted, and a clean-up that has begun is not stopped by cancelling.
    // pruneImages works the same way.
    return QtConcurrent::run(&m_executor, [this, fileNames = std::move(fileNames)] { deleteImages(fileNames); });
}

QFuture<void> ClipboardFileStore::pruneImages(QSet<QString> keep)
{
    return QtConcurrent::run(&m_executor, [this, keep = std::move(keep)] { deleteOldImages(keep); });
}

// Has three outcomes: an error, an open folder, or success with nothing inside when there is no
// store. Callers read the last one differently: loadFile reports no data, retire reports success,
// fetchImage and checkImages report a failure.
std::expected<std::optional<PrivateStoreFiles::Descriptor>, ClipboardError>
ClipboardFileStore::openStore(bool create, const Cancelled& cancelled) const
{
    auto folder = m_file.openFolder(create, cancelled);
    if (!folder)
        return lift(folder.error());
    return std::move(*folder);
}

std::expected<std::optional<ClipboardStoredData>, ClipboardError>
ClipboardFileStore::loadFile(const QString& fileName, const Cancelled& cancelled) const
{
    // The current file is read through m_file, whose found hook may bring set-aside images back.
    // The legacy file takes the path below, without that hook.
    if (fileName == m_name) {
        auto stored = m_file.load(cancelled);
        if (!stored)
            return lift(stored.error());
        if (!*stored)
            return std::nullopt;
        return ClipboardStoredData{(*stored)->data, clipboardRevision((*stored)->revision)};
    }
    auto folder = openStore(false, cancelled);
    if (!folder)
        return std::unexpected(folder.error());
    if (!*folder)
        return std::nullopt;
    const int folderFd = (*folder)->get();
    auto file = Files::readFile(folderFd, encoded(fileName), fileByteLimit, cancelled);
    if (!file)
        return lift(file.error());
    // Checked after the read and before absence is reported, so that a missing file, too, is
    // believed only when the folder passes.
    if (auto same = Files::checkFolderIdentity(folderFd, m_directory); !same)
        return lift(same.error());
    if (!*file)
        return std::nullopt;
    // The digest is computed from the very bytes returned, and the stamp comes from the same read,
    // so the revision describes this data and not a later state of the file.
    return ClipboardStoredData{(*file)->bytes, {(*file)->stamp, PrivateFileStore::digest((*file)->bytes)}};
}

void ClipboardFileStore::restoreSetAsideImages(int folderFd, const QByteArray& current, bool holdingLock) const
{
    const QByteArray images = encoded(m_imagesName);
    // Goes on only when the images entry is known to be absent. An entry of whatever type, or a
    // status that cannot be read, ends the attempt; in the usual case this one look is the whole
    // cost.
    if (Files::statusAt(folderFd, images) || errno != ENOENT)
        return;
    const QByteArray prefix = "recovery-", suffix = "-images";
    QByteArray chosen;
    ArchiveStamp chosenStamp;
    for (const QByteArray& entry : Files::listFolder(folderFd)) {
        // The exact length, 9 + 36 + 7 = 52, keeps prefix and suffix from overlapping and makes
        // the 36 characters cut out below the whole uuid.
        if (!entry.startsWith(prefix) || !entry.endsWith(suffix)
            || entry.size() != prefix.size() + 36 + suffix.size())
            continue;
        const auto status = Files::statusAt(folderFd, entry);
        if (!status || !Files::isPrivateFolder(*status))
            continue;
        const QString uuid = QString::fromLatin1(entry.mid(prefix.size(), 36));
        // Reads the entire copy, up to fileByteLimit, for each candidate folder. The bytes must
        // match completely, because images set aside for another state of the library may not be
        // the ones this file names.
        const auto copy = Files::readFile(folderFd, recoveryFileName(uuid), fileByteLimit, {});
        if (!copy || !*copy || (*copy)->bytes != current)
            continue;
        // The newest set-aside folder of this very file: the last one moved away for it.
        const ArchiveStamp& stamp = status->stamp;
        // Seconds are compared first, then nanoseconds: (100, 5) is newer than (99, 900). The
        // change time is used because a folder's modification time tells when its entries changed,
        // not when it was moved.
        if (chosen.isEmpty() || std::tie(stamp.changedSeconds, stamp.changedNanoseconds)
                                    > std::tie(chosenStamp.changedSeconds, chosenStamp.changedNanoseconds)) {
            chosen = entry;
            chosenStamp = stamp;
        }
    }
    if (chosen.isEmpty())
        return;
    // Lives until the function returns, so a lock taken here still covers the rename below.
    std::optional<Descriptor> lock;
    if (!holdingLock) {
        auto taken = Files::takeLock(folderFd);
        if (!taken)
            return; // a writer is at work; the next load or save tries again
        lock = std::move(*taken);
    }
    // storeImage makes the images folder without this lock, so another process may have created
    // one since the look at the top. The rename then fails and both folders stay as they are.
    if (Files::renameWithoutReplacing(folderFd, chosen, images))
        platform::FileWriting::syncFolder(folderFd);
}

std::expected<ClipboardSavedData, ClipboardError> ClipboardFileStore::commit(const QByteArray& bytes,
                                                                             const Revision& expected,
                                                                             bool keepRecoveryCopy,
                                                                             Descriptor& replaced,
                                                                             const Cancelled& cancelled) const
{
    const QByteArray images = encoded(m_imagesName);
    QByteArray setAside;
    // Stays empty for a plain save. The two lambdas below capture locals by reference, so they may
    // run only while m_file.save is running.
    PrivateFileStore::SaveSteps steps;
    if (keepRecoveryCopy) {
        steps.prepare = [&](int folderFd,
                            const std::optional<QByteArray>& current) -> std::expected<void, PrivateStoreError> {
            // A recovery copy needs a file to copy. If there is none, the store is not in the
            // state the caller expected, hence changed.
            if (!current)
                return plainFailure(PlainKind::changed);
            // One uuid names both the copy and the set-aside folder; it is what lets
            // restoreSetAsideImages pair them again.
            const QString uuid = Files::newUuidText();
            const QByteArray recoveryName = recoveryFileName(uuid);
            auto recovery = Files::createNew(folderFd, recoveryName);
            if (!recovery)
                return std::unexpected(recovery.error());
            reach(Step::afterRecoveryCreate);
            auto written = Files::writeAll(recovery->get(), *current, cancelled);
            // The copy and its folder entry are synchronised before the images move. Otherwise a
            // crash could leave a set-aside folder whose copy is missing or incomplete, and it
            // would not be matched to the library again.
            if (!written || ::fsync(recovery->get()) != 0 || !platform::FileWriting::syncFolder(folderFd)) {
                recovery->close();
                ::unlinkat(folderFd, recoveryName.constData(), 0);
                // When the write itself failed its own error is kept, for example a cancellation;
                // a failed synchronisation has none and becomes storage.
                return std::unexpected(written ? PrivateStoreError::of(PlainKind::storage) : written.error());
            }
            reach(Step::afterRecoveryWrite);
            const QByteArray aside = recoveryImagesName(uuid);
            // A missing images folder is no failure: setAside stays empty and the save goes on.
            // Another error stops the save and leaves the finished recovery copy in place.
            if (Files::renameWithoutReplacing(folderFd, images, aside))
                setAside = aside;
            else if (errno != ENOENT)
                return plainFailure(PlainKind::storage);
            reach(Step::afterImagesMoved);
            return {};
        };
        // Set-aside images come back when the save fails before its rename.
        steps.undo = [&](int folderFd) {
            // setAside is filled only after a successful move, so an undo before that point does
            // nothing. The recovery file is not removed. If this rename fails,
            // restoreSetAsideImages can still find the folder later.
            if (!setAside.isEmpty())
                Files::renameWithoutReplacing(folderFd, setAside, images);
        };
    }
    auto saved = m_file.save(bytes, plainRevision(expected), cancelled, steps, &replaced);
    if (!saved)
        return lift(saved.error());
    // A save can succeed without a confirmed folder synchronisation; that is handed to the caller
    // as a value and not turned into a failure.
    return ClipboardSavedData{clipboardRevision(saved->revision), saved->directorySyncConfirmed};
}

std::expected<void, ClipboardError> ClipboardFileStore::retire(const Revision& expected, bool keep,
                                                               const Cancelled& cancelled) const
{
    // No legacy name, no folder and no file all count as already retired, so the call can be
    // repeated after an interruption.
    if (!m_legacyName)
        return {};
    auto opened = openStore(false, cancelled);
    if (!opened)
        return std::unexpected(opened.error());
    if (!*opened)
        return {};
    const int folderFd = (*opened)->get();
    // Taken before the status is read, so that a writer using the same lock cannot change the file
    // between the check and its removal.
    auto lock = Files::takeLock(folderFd);
    if (!lock)
        return lift(lock.error());
    reach(Step::legacyAfterLock);
    const QByteArray legacy = encoded(*m_legacyName);
    const auto status = Files::statusAt(folderFd, legacy);
    if (!status)
        return errno == ENOENT ? std::expected<void, ClipboardError>() : fail(Kind::storage);
    // Compares the stamp alone; the file is not read again for its digest. Without an expected
    // revision the file is retired in whatever state it has.
    if (expected && expected->stamp != status->stamp)
        return fail(Kind::changed);
    // A kept file becomes a recovery copy under a fresh uuid, with no images folder of that uuid
    // beside it.
    const bool done = keep ? Files::renameWithoutReplacing(folderFd, legacy, recoveryFileName(Files::newUuidText()))
                           : ::unlinkat(folderFd, legacy.constData(), 0) == 0;
    if (!done)
        return fail(Kind::storage);
    // The result is not looked at: the file has already left its old name, and the call reports
    // success.
    platform::FileWriting::syncFolder(folderFd);
    return {};
}

std::expected<void, ClipboardError> ClipboardFileStore::storeImage(const QByteArray& bytes, const QString& fileName,
                                                                   const Key& key, const Cancelled& cancelled) const
{
    // The name is tested before it is used relative to a folder descriptor. The limit is for the
    // plain bytes, so a sealed file may reach 4,194,304 + 55 = 4,194,359 bytes.
    if (!ClipboardProcessor::isImageFileName(fileName) || bytes.isEmpty() || bytes.size() > imageByteLimit)
        return fail(Kind::storage);
    auto opened = openStore(true, cancelled);
    if (!opened)
        return std::unexpected(opened.error());
    const int folderFd = (*opened)->get();
    const QByteArray imagesName = encoded(m_imagesName);
    // An existing entry is the usual case after the first image. Whether it really is a folder is
    // left to openFolderAt.
    if (::mkdirat(folderFd, imagesName.constData(), 0700) != 0 && errno != EEXIST)
        return fail(Kind::storage);
    auto imagesOpened = Files::openFolderAt(folderFd, imagesName);
    if (!imagesOpened)
        return lift(imagesOpened.error());
    if (!*imagesOpened)
        return fail(Kind::storage);
    const int imagesFd = (*imagesOpened)->get();

    const QByteArray target = encoded(fileName);
    const qint64 storedSize = bytes.size() + (key ? sealOverhead : 0);
    if (const auto existing = Files::statusAt(imagesFd, target)) {
        if (!Files::isPrivateFile(*existing))
            return fail(Kind::storage);
        // Files are named by their content, so an equal size is taken as already stored and the
        // bytes are not compared. An image of 1,000 bytes takes 1,000 plain and 1,055 sealed: a
        // plain file is therefore rewritten when a key is given, and a sealed one when it is not.
        if (existing->stamp.size == storedSize)
            return {};
    } else if (errno != ENOENT) {
        return fail(Kind::storage);
    }

    QByteArray content = bytes;
    if (key) {
        // The sealed data must be exactly sealOverhead bytes longer; the size test above and the
        // read limit in fetchImage count on it.
        auto sealed = ClipboardProcessor::seal(bytes, *key);
        if (!sealed)
            return std::unexpected(sealed.error());
        content = std::move(*sealed);
    }
    // A temporary file left behind by a killed process is picked up by deleteOldImages once it is
    // old enough.
    const QByteArray temporaryName = encoded(QStringLiteral(".new-") + Files::newUuidText());
    auto temporary = Files::createNew(imagesFd, temporaryName);
    if (!temporary)
        return lift(temporary.error());
    reach(Step::imageAfterTempCreate);
    auto written = Files::writeAll(temporary->get(), content, cancelled, [this] { reach(Step::imageMidWrite); });
    // Starts as success. The steps below run only while it still is, and none returns early, so
    // the clean-up at the end is reached on failure too.
    std::expected<void, ClipboardError> outcome;
    if (!written)
        outcome = lift(written.error());
    // Must come before the rename: otherwise a power loss could leave the final name on incomplete
    // content.
    if (outcome && ::fsync(temporary->get()) != 0)
        outcome = fail(Kind::storage);
    if (outcome)
        reach(Step::imageAfterTempSync);
    // The last look at cancellation. Once the file has its final name, cancelling no longer
    // changes the outcome.
    if (outcome && cancelled && cancelled())
        outcome = fail(Kind::cancelled);
    if (outcome && ::renameat(imagesFd, temporaryName.constData(), imagesFd, target.constData()) != 0)
        outcome = fail(Kind::storage);
    if (outcome) {
        reach(Step::imageAfterRename);
        // A failure here is reported although the image already stands under its final name.
        if (!platform::FileWriting::syncFolder(imagesFd))
            outcome = fail(Kind::storage);
    }
    // Runs on success and on failure. After the rename the temporary name no longer exists and the
    // unlink has nothing to remove, so its result is ignored.
    temporary->close();
    ::unlinkat(imagesFd, temporaryName.constData(), 0);
    return outcome;
}

std::expected<QByteArray, ClipboardError> ClipboardFileStore::fetchImage(const QString& fileName, const Key& key,
                                                                         const ClipboardImage& image,
                                                                         const Cancelled& cancelled) const
{
    if (!ClipboardProcessor::isImageFileName(fileName))
        return fail(Kind::storage);
    auto opened = openStore(false, cancelled);
    if (!opened)
        return std::unexpected(opened.error());
    // The caller asks for a particular image, so a missing store, images folder or file is an
    // error here, while loadFile answers a missing file with no data.
    if (!*opened)
        return fail(Kind::storage);
    auto images = Files::openFolderAt((*opened)->get(), encoded(m_imagesName));
    if (!images)
        return lift(images.error());
    if (!*images)
        return fail(Kind::storage);
    // The recorded size bounds the read: for a byteCount of 1,000 the limit is 1,055 with a key
    // and 1,000 without. The content is judged by openImageData, which gets the key and the
    // image's record.
    const qint64 limit = image.byteCount + (key ? sealOverhead : 0);
    auto file = Files::readFile((*images)->get(), encoded(fileName), limit, cancelled);
    if (!file)
        return lift(file.error());
    if (!*file)
        return fail(Kind::storage);
    return ClipboardProcessor::openImageData((*file)->bytes, key, image);
}

std::expected<void, ClipboardError> ClipboardFileStore::checkImages(const QHash<QString, qint64>& expectedSizes,
                                                                    const Cancelled& cancelled) const
{
    // A library without images passes even when no store or images folder exists.
    if (expectedSizes.isEmpty())
        return {};
    auto opened = openStore(false, cancelled);
    if (!opened)
        return std::unexpected(opened.error());
    if (!*opened)
        return fail(Kind::library);
    auto images = Files::openFolderAt((*opened)->get(), encoded(m_imagesName));
    if (!images)
        return lift(images.error());
    if (!*images)
        return fail(Kind::library);
    for (auto it = expectedSizes.constBegin(); it != expectedSizes.constEnd(); ++it) {
        if (!ClipboardProcessor::isImageFileName(it.key()))
            return fail(Kind::library);
        const auto status = Files::statusAt((*images)->get(), encoded(it.key()));
        // Compares the size on disk, so the expected values must include the overhead for sealed
        // images. No content is read, and the first mismatch ends the check.
        if (!status || !Files::isPrivateFile(*status) || status->stamp.size != it.value())
            return fail(Kind::library);
    }
    return {};
}

std::optional<std::pair<PrivateStoreFiles::Descriptor, PrivateStoreFiles::Descriptor>>
ClipboardFileStore::openImagesQuietly() const
{
    auto opened = openStore(false, {});
    if (!opened || !*opened)
        return std::nullopt;
    auto images = Files::openFolderAt((*opened)->get(), encoded(m_imagesName));
    if (!images || !*images)
        return std::nullopt;
    // The store's folder comes first and the images folder second; the clean-ups work through the
    // second.
    return std::make_pair(std::move(**opened), std::move(**images));
}

void ClipboardFileStore::deleteImages(const QSet<QString>& fileNames) const
{
    if (fileNames.isEmpty())
        return;
    const auto folders = openImagesQuietly();
    if (!folders)
        return;
    const int imagesFd = folders->second.get();
    // Names that are not image names are skipped, and a file that is already gone is no problem,
    // as the result of the unlink is ignored.
    for (const QString& fileName : fileNames)
        if (ClipboardProcessor::isImageFileName(fileName))
            ::unlinkat(imagesFd, encoded(fileName).constData(), 0);
    platform::FileWriting::syncFolder(imagesFd);
}

void ClipboardFileStore::deleteOldImages(const QSet<QString>& keep) const
{
    const auto folders = openImagesQuietly();
    if (!folders)
        return;
    const int imagesFd = folders->second.get();
    // With the clock at 10,000 the cutoff is 9,400: a file modified at 9,399 goes, one at 9,400
    // stays. The margin spares young files, among them the temporary file of a write under way in
    // another process.
    const qint64 cutoff = qint64(std::time(nullptr)) - imagePruneAgeSeconds;
    bool deleted = false;
    // Walks all entries and not just image names, so abandoned ".new-" files are found as well.
    for (const QByteArray& entry : Files::listFolder(imagesFd)) {
        if (keep.contains(QString::fromUtf8(entry)))
            continue;
        const auto status = Files::statusAt(imagesFd, entry);
        // Only regular files are removed; a folder or a link inside the images folder stays.
        if (status && status->isRegular && status->stamp.modifiedSeconds < cutoff)
            deleted |= ::unlinkat(imagesFd, entry.constData(), 0) == 0;
    }
    if (deleted)
        platform::FileWriting::syncFolder(imagesFd);
}

} // namespace talvorn
