/*
 * Keeps the captures folder as a list of items plus an index of records keyed by file name.
 * Listings run on a worker, and only the newest request is published; folder events restart a
 * short timer that leads to the same reload. Edits to records go through one index write, which
 * takes effect in memory even when the disk refuses and is then tried again. New pictures and
 * imports are written under hidden names and moved to a free one. Renaming and trashing take the
 * project and draft files along. Construction reads only the index; listing starts with a reload
 * or a watch.
 */
#include "TALVORN/capture/library/CaptureLibrary.h"

#include "TALVORN/capture/library/CaptureFolderFiles.h"
#include "TALVORN/capture/library/CaptureFolderWatcher.h"
#include "TALVORN/capture/library/CaptureLibraryIndex.h"
#include "TALVORN/output/ScreenshotError.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "TALVORN/kit/QueuedContinuation.h"
#include "platform/files/FileWriting.h"
#include "platform/files/Trash.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {
namespace {

constexpr int longestBaseName = 160;
constexpr qsizetype longestFileNameBytes = 255;

QString describe(int error) { return CaptureFolderFiles::describe(error); }

QString fileNameOf(const QString& path) { return QFileInfo(path).fileName(); }

// Gives whole milliseconds: 5 s and 250,999,999 ns are 5000 + 250 = 5250 ms.
QDateTime fromTimestamp(qint64 seconds, quint32 nanoseconds) {
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000 + nanoseconds / 1000000);
}

// Names that are not UTF-8 cannot key a record or name a companion file: they are not listed.
std::optional<QString> utf8Name(const char* name) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(name));
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Looks at the entry itself, relative to the open folder, so neither a link to a picture nor a
// folder named `x.png` is a capture. The mask tells which fields the file system filled in.
// Without a birth time the modification time dates the item; without either it gets a date far in
// the past, which the newest-first order puts last.
std::optional<CaptureItem> itemFor(int folderFd, const QString& folder, const QString& name) {
    if (name.startsWith(QLatin1Char('.')) || name.startsWith(QStringLiteral("._")))
        return std::nullopt;
    const auto kind = CaptureItem::kindForFile(name);
    if (!kind)
        return std::nullopt;
    struct statx status {};
    if (::statx(folderFd, QFile::encodeName(name).constData(), AT_SYMLINK_NOFOLLOW,
                STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME, &status) != 0)
        return std::nullopt;
    if (!(status.stx_mask & STATX_TYPE) || !S_ISREG(status.stx_mode))
        return std::nullopt;
    CaptureItem item;
    item.path = QDir(folder).absoluteFilePath(name);
    item.kind = *kind;
    if (status.stx_mask & STATX_MTIME)
        item.modified = fromTimestamp(status.stx_mtime.tv_sec, status.stx_mtime.tv_nsec);
    if (status.stx_mask & STATX_BTIME)
        item.date = fromTimestamp(status.stx_btime.tv_sec, status.stx_btime.tv_nsec);
    else
        item.date = item.modified.value_or(QDateTime::fromMSecsSinceEpoch(std::numeric_limits<qint64>::min() / 2));
    item.bytes = (status.stx_mask & STATX_SIZE) ? static_cast<qint64>(status.stx_size) : 0;
    return item;
}

QString indexPath(const QString& folder) { return QDir(folder).filePath(CaptureLibrary::indexName); }

} // namespace

// Only the text after the last dot counts, so `a.mov.PNG` is an image, while `name.` and a name
// without a dot are nothing. A bare `.png` passes here too, though listings drop names that begin
// with a dot.
std::optional<CaptureItem::Kind> CaptureItem::kindForFile(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return std::nullopt;
    const QString extension = fileName.mid(dot + 1).toLower();
    static const QStringList images{QStringLiteral("png"),  QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                    QStringLiteral("heic"), QStringLiteral("tiff"), QStringLiteral("tif"),
                                    QStringLiteral("gif"),  QStringLiteral("webp")};
    static const QStringList videos{QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v")};
    if (images.contains(extension))
        return Kind::image;
    if (videos.contains(extension))
        return Kind::video;
    return std::nullopt;
}

// Never deleted, so a worker's answer still has a context when the library that asked is gone; the
// callbacks therefore check their own QPointer. The object belongs to the thread whose call makes
// it, so the first call has to come from the library's thread.
QObject* CaptureLibrary::continuationContext() {
    static QObject* const context = new QObject;
    return context;
}

// Without `files` the Linux file operations are used. Both timers are single-shot: `m_pending`
// gathers folder events before a listing, and `m_indexRetry` spaces the attempts to save a held
// index. The items stay empty until something asks for a listing.
CaptureLibrary::CaptureLibrary(std::optional<QString> folder, std::shared_ptr<FileOps> files, QObject* parent)
    : QObject(parent)
    , m_folder(folder.value_or(defaultFolder()))
    , m_files(files ? std::move(files) : std::make_shared<FileOpsLinux>())
    , m_indexRetry(new QTimer(this))
    , m_pending(new QTimer(this)) {
    m_pending->setSingleShot(true);
    m_pending->setInterval(reloadDelayMilliseconds);
    connect(m_pending, &QTimer::timeout, this, &CaptureLibrary::reload);
    m_indexRetry->setSingleShot(true);
    m_indexRetry->setInterval(indexRetryMilliseconds);
    connect(m_indexRetry, &QTimer::timeout, this, &CaptureLibrary::saveHeldIndex);
    // Room freed a moment before the user quits is used.
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &CaptureLibrary::saveHeldIndex);
    readIndex();
}

CaptureLibrary::~CaptureLibrary() = default;

QString CaptureLibrary::defaultFolder() {
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty())
        pictures = QDir::home().filePath(QStringLiteral("Pictures"));
    return QDir(pictures).filePath(QStringLiteral("TALVORN Captures"));
}

// Dots between hours, minutes and seconds pass sanitizedCaptureFileName unchanged, where colons
// would become dashes: 14:07:09 reads 14.07.09. The C locale keeps the digits independent of the
// user's language.
QString CaptureLibrary::captureTimestamp(const QDateTime& date) {
    return QLocale::c().toString(date.toLocalTime(), QStringLiteral("yyyy-MM-dd 'at' HH.mm.ss"));
}

// The order matters: separators and control characters go first, then leading dots and spaces,
// then the cut, which may end on a space and is trimmed again. `. .a/b` becomes `. .a-b`, then
// `.a-b`, then `a-b`. A text with nothing left is named `Capture`.
QString CaptureLibrary::sanitizedCaptureFileName(const QString& text) {
    QString name = text;
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    name.replace(QLatin1Char(':'), QLatin1Char('-'));
    // A NUL would end the name the system sees early, and other control characters can't be typed
    // back: each becomes a space.
    for (QChar& character : name) {
        if (character.category() == QChar::Other_Control)
            character = QLatin1Char(' ');
    }
    // Dots and spaces in any order at the start: ". .x" would otherwise come out hidden.
    name = name.trimmed();
    while (name.startsWith(QLatin1Char('.'))) {
        name.remove(0, 1);
        name = name.trimmed();
    }
    name = capturetext::leftCharacters(name, longestBaseName).trimmed();
    return name.isEmpty() ? QStringLiteral("Capture") : name;
}

// Cuts `base` so that it and `suffix` fit into 255 bytes together, in whole graphemes so that no
// joined character is split. With `.png` the room is 251 bytes: 160 characters of three bytes each
// take 480, so 83 of them stay (249 bytes), as the 84th would make 252. If not even the first
// grapheme fits, the name is `Capture`.
QString CaptureLibrary::fittedBaseName(const QString& base, const QString& suffix) {
    const qsizetype room = longestFileNameBytes - suffix.toUtf8().size();
    if (base.toUtf8().size() <= room)
        return base;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, base);
    qsizetype fits = 0;
    while (finder.toNextBoundary() != -1 && base.left(finder.position()).toUtf8().size() <= room)
        fits = finder.position();
    const QString cut = base.left(fits).trimmed();
    return cut.isEmpty() ? QStringLiteral("Capture") : cut;
}

// The held index must be written before `m_folder` changes, since writeIndex writes to the current
// folder. That attempt may fail and mark the index as held again, so the flag and the timer are
// cleared after it; otherwise a retry meant for the old folder would write in the new one.
void CaptureLibrary::setFolder(const std::optional<QString>& folder) {
    const QString next = folder.value_or(defaultFolder());
    if (QDir::cleanPath(next) == QDir::cleanPath(m_folder))
        return;
    // What waits for the old folder's disk is tried there once more; the new folder reads its own.
    saveHeldIndex();
    m_indexUnsaved = false;
    m_indexRetry->stop();
    m_folder = next;
    emit folderChanged();
    readIndex();
    // A watcher is bound to one folder, and watchFolder only reloads while one exists, so the old
    // one is dropped first.
    if (m_watcher) {
        stopWatching();
        watchFolder();
    }
}

// Works from its argument alone, so it can run on a worker without touching the library's state. A
// folder that exists but won't open gets a different message from a missing one; because of lstat,
// a dangling link counts as existing.
CaptureLibrary::Listing CaptureLibrary::list(const QString& folder) {
    Listing listing;
    const QByteArray path = QFile::encodeName(folder);
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* directory = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!directory) {
        if (fd >= 0)
            ::close(fd);
        struct stat status {};
        listing.issue = ::lstat(path.constData(), &status) == 0
                            ? QStringLiteral("The captures folder can't be read.")
                            : QStringLiteral("The captures folder was moved or removed.");
        return listing;
    }
    int looked = 0;
    while (looked < maximumListedEntries) {
        errno = 0;
        const dirent* entry = ::readdir(directory);
        if (!entry)
            break;
        // Hidden names, such as our own partials and the projects folder, don't use up the limit;
        // other entries do, whether they are captures or not.
        if (entry->d_name[0] == '.')
            continue;
        ++looked;
        const auto name = utf8Name(entry->d_name);
        if (!name)
            continue;
        if (auto item = itemFor(fd, folder, *name))
            listing.items.append(std::move(*item));
    }
    ::closedir(directory);
    // Stable, so captures with the same date keep the order in which the folder gave them.
    std::stable_sort(listing.items.begin(), listing.items.end(),
                     [](const CaptureItem& a, const CaptureItem& b) { return a.date > b.date; });
    return listing;
}

std::optional<CaptureItem> CaptureLibrary::makeItem(const QString& folder, const QString& name) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    auto item = itemFor(fd, folder, name);
    ::close(fd);
    return item;
}

// Each call takes the next number, and only the answer to the latest is used: if listing 5 starts
// while 4 still runs, 4 is dropped whenever it arrives. Partials are swept, before the folder is
// read, only when its cleaned path differs from the one stored by the last reload.
void CaptureLibrary::reload() {
    m_pending->stop();
    const quint64 request = ++m_listingRequest;
    const QString folder = m_folder;
    const bool sweep = std::exchange(m_sweptFolder, QDir::cleanPath(folder)) != QDir::cleanPath(folder);
    thenQueued(QtConcurrent::run([folder, sweep] {
        if (sweep)
            CaptureFolderFiles::sweepPartials(folder);
        return list(folder);
    }), continuationContext(), [self = QPointer<CaptureLibrary>(this), request](Listing listing) {
        if (!self || request != self->m_listingRequest)
            return;
        // The issue goes out before the items and `listed` comes last, so its receivers find both
        // up to date. `listed` is sent even when neither has changed.
        self->setIssue(listing.issue);
        self->publishItems(std::move(listing.items));
        emit self->listed();
    });
}

void CaptureLibrary::publishItems(QList<CaptureItem> items) {
    if (items == m_items)
        return;
    m_items = std::move(items);
    emit itemsChanged();
}

void CaptureLibrary::setIssue(const std::optional<QString>& issue) {
    if (issue == m_issue)
        return;
    m_issue = issue;
    emit issueChanged();
}

// Kept apart from the listing's issue: a later good listing clears only that one, while a message
// about a failed edit or rename stays until this is called again.
void CaptureLibrary::setOperationIssue(const std::optional<QString>& issue) {
    if (issue == m_operationIssue)
        return;
    m_operationIssue = issue;
    emit operationIssueChanged();
}

// A call while already watching only lists again. If the folder can't be made, the list is emptied
// and no watcher is set. Where the kernel refuses the watch, `m_watcher` stays null, the listing
// still arrives, and the next call tries to watch again.
void CaptureLibrary::watchFolder() {
    if (m_watcher) {
        reload();
        return;
    }
    if (auto ready = ensureFolder(); !ready) {
        ++m_listingRequest; // a listing still under way must not overwrite this
        setIssue(ready.error().message);
        publishItems({});
        return;
    }
    reload();
    m_watcher = CaptureFolderWatcher::watch(m_folder);
    if (m_watcher)
        connect(m_watcher.get(), &CaptureFolderWatcher::changed, this, &CaptureLibrary::scheduleReload);
}

void CaptureLibrary::stopWatching() {
    m_watcher.reset();
    m_pending->stop();
}

// Starting a running timer begins its interval afresh, so a burst of events ends in one listing,
// made once the folder has been quiet for the whole delay.
void CaptureLibrary::scheduleReload() { m_pending->start(); }

// Replaces the records in memory by those of the current folder. A missing file is a normal, empty
// index. One that fails to read, to parse or to match the current version clears
// `m_indexReadable`; writeIndex then refuses, so the file on disk isn't overwritten by an empty
// set.
void CaptureLibrary::readIndex() {
    const bool hadRecords = !m_metadata.isEmpty();
    const bool hadCollections = !m_collections.isEmpty();
    m_metadata.clear();
    m_collections.clear();
    m_indexReadable = true;
    std::optional<QString> issue;
    const auto data = CaptureFolderFiles::readRegular(indexPath(m_folder), indexLimit);
    if (data) {
        auto index = CaptureLibraryIndex::fromJson(*data);
        if (index && index->version == CaptureLibraryIndex::currentVersion) {
            for (auto it = index->records.cbegin(); it != index->records.cend(); ++it)
                m_metadata.insert(it.key(), it.value().normalized());
            m_collections = collectionsOf(m_metadata, index->collections);
        } else {
            m_indexReadable = false;
        }
    } else if (data.error() != ENOENT && data.error() != ENOTDIR) {
        // A link, a FIFO, a folder or an oversized file in the index's name: kept as it is.
        m_indexReadable = false;
    }
    if (!m_indexReadable)
        issue = unreadableIndexMessage;
    setOperationIssue(issue);
    if (hadRecords || !m_metadata.isEmpty())
        emit metadataChanged();
    if (hadCollections || !m_collections.isEmpty())
        emit collectionsChanged();
}

// An error comes back only while nothing has changed yet: unreadable index, unusable folder or
// data over the limit. Past these checks the new records take effect in memory, and a refused disk
// write still answers success, with the index held for another try. Callers that undo their work
// on an error rely on this split.
std::expected<void, QString> CaptureLibrary::writeIndex(const QMap<QString, CaptureMetadata>& records,
                                                        const QStringList& collections) {
    if (!m_indexReadable)
        return std::unexpected(QStringLiteral("The library notes index couldn't be read, so it is kept as it is."));
    if (auto ready = ensureFolder(); !ready)
        return std::unexpected(ready.error().message);
    CaptureLibraryIndex index;
    index.records = records;
    index.collections = collections;
    const QByteArray data = index.toJson();
    if (data.size() > indexLimit)
        return std::unexpected(describe(ENOSPC) + QLatin1Char('.'));
    const auto saved = CaptureFolderFiles::replace(m_folder, indexName, data);
    // Compared before the members are assigned and signalled after, so receivers read the new
    // state. saveHeldIndex passes the members themselves; then nothing differs and neither of
    // these two signals goes out.
    const bool recordsChanged = records != m_metadata;
    const bool collectionsChanged = collections != m_collections;
    m_metadata = records;
    m_collections = collections;
    if (saved) {
        m_indexUnsaved = false;
        m_indexRetry->stop();
        setOperationIssue(std::nullopt);
    } else {
        // A full or read-only disk is often put right while TALVORN runs: the change stays in effect and
        // is written again, never dropped while the page shows it.
        m_indexUnsaved = true;
        m_indexRetry->start();
        m_refusalCause = platform::FileWriting::refusalCause(saved.error());
        const QString message = unsavedIndexMessage(m_refusalCause);
        if (m_operationIssue != message)
            qWarning("%s", qUtf8Printable(message));
        setOperationIssue(message);
    }
    if (recordsChanged)
        emit metadataChanged();
    if (collectionsChanged)
        emit this->collectionsChanged();
    return {};
}

QString CaptureLibrary::unsavedIndexMessage(const QString& cause) {
    return QStringLiteral("Library information isn't saved yet: %1. Your changes stay in effect, and TALVORN saves "
                          "them as soon as it can.")
        .arg(cause);
}

// Does nothing unless a write is held. A disk write that fails again restarts the single-shot
// timer, which leads back here.
void CaptureLibrary::saveHeldIndex() {
    if (m_indexUnsaved)
        (void)writeIndex(m_metadata, m_collections);
}

// Records are keyed by the bare file name, so they still fit when the whole folder is moved. A
// capture without a record gets a default one.
CaptureMetadata CaptureLibrary::metadata(const QString& path) const {
    return m_metadata.value(fileNameOf(path));
}

// Merges the names used by records with `names`, so a collection without captures survives as long
// as it is in `names`. Records with `Work` and an empty name, and `names` with `Home` and `Work`,
// leave one `Work` and one `Home`.
QStringList CaptureLibrary::collectionsOf(const QMap<QString, CaptureMetadata>& records, const QStringList& names) {
    QStringList all;
    for (const CaptureMetadata& record : records)
        all.append(record.collection);
    all += names;
    all.removeAll(QString());
    all.removeDuplicates();
    std::sort(all.begin(), all.end(), capturetext::plainLess);
    return all;
}

// `change` works on a copy, and the normalized result is compared with the current record: an edit
// that normalizes away writes nothing and counts as success. True also covers a change that is in
// effect but still held for the disk; false means that the records stayed as they were. The known
// collections are passed along, so taking the last capture out of one doesn't delete it.
bool CaptureLibrary::setMetadata(const QString& path, const std::function<void(CaptureMetadata&)>& change) {
    const CaptureMetadata current = metadata(path);
    CaptureMetadata next = current;
    change(next);
    next = next.normalized();
    if (next == current)
        return true;
    QMap<QString, CaptureMetadata> records = m_metadata;
    records.insert(fileNameOf(path), next);
    const QStringList collections = collectionsOf(records, QStringList{next.collection} + m_collections);
    if (auto saved = writeIndex(records, collections); !saved) {
        setOperationIssue(QStringLiteral("Couldn't save library information: ") + saved.error());
        return false;
    }
    return true;
}

bool CaptureLibrary::clearReminder(const QString& path) {
    return setMetadata(path, [](CaptureMetadata& m) { m.reminder.reset(); });
}

bool CaptureLibrary::setCollection(const QString& path, const QString& name) {
    return setMetadata(path, [&name](CaptureMetadata& m) { m.collection = name; });
}

bool CaptureLibrary::removeFromCollection(const QString& path) {
    return setMetadata(path, [](CaptureMetadata& m) { m.collection.clear(); });
}

bool CaptureLibrary::markFavorite(const QString& path) {
    return setMetadata(path, [](CaptureMetadata& m) { m.favorite = true; });
}

bool CaptureLibrary::toggleFavorite(const QString& path) {
    return setMetadata(path, [](CaptureMetadata& m) { m.favorite = !m.favorite; });
}

bool CaptureLibrary::setRecognizedText(const QString& path, const QString& text) {
    return setMetadata(path, [&text](CaptureMetadata& m) { m.recognizedText = text; });
}

void CaptureLibrary::createCollection(const QString& name) {
    const QString cut = capturetext::leftCharacters(name.trimmed(), CaptureMetadata::collectionLimit).trimmed();
    if (cut.isEmpty() || m_collections.contains(cut))
        return;
    QStringList collections = QStringList{cut} + m_collections;
    std::sort(collections.begin(), collections.end(), capturetext::plainLess);
    if (auto saved = writeIndex(m_metadata, collections); !saved)
        setOperationIssue(QStringLiteral("Couldn't create the collection: ") + saved.error());
}

bool CaptureLibrary::matches(const QString& path, const QString& query) const {
    return matchesWords(path, searchWords(query));
}

// The words are folded here and the capture's text in matchesWords, so both sides have the same
// form. With the split kept separate, one query can be tested against many captures without
// repeating it.
QStringList CaptureLibrary::searchWords(const QString& query) {
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QStringList words = query.split(space, Qt::SkipEmptyParts);
    for (QString& word : words)
        word = capturetext::folded(word);
    return words;
}

// Each word has to occur somewhere, in any order and also inside longer words: `red shoe` finds
// `shoes in red`. An empty list matches every capture.
bool CaptureLibrary::matchesWords(const QString& path, const QStringList& words) const {
    if (words.isEmpty())
        return true;
    const QString searched =
        capturetext::folded(QFileInfo(path).completeBaseName() + QLatin1Char(' ') + metadata(path).searchText());
    return std::all_of(words.begin(), words.end(), [&searched](const QString& word) { return searched.contains(word); });
}

// stat follows links, so a link to a folder is accepted, and anything else under the name is
// EEXIST. When stat fails but lstat succeeds, the name is taken by a link that leads nowhere, and
// mkdir couldn't use it.
std::expected<void, CaptureLibraryError> CaptureLibrary::ensureFolder(const QString& folder) {
    const auto unusable = [](int error) {
        return std::unexpected(
            CaptureLibraryError{QStringLiteral("The captures folder can't be used: ") + describe(error) + QLatin1Char('.')});
    };
    struct stat status {};
    const QByteArray path = QFile::encodeName(folder);
    if (::stat(path.constData(), &status) == 0)
        return S_ISDIR(status.st_mode) ? std::expected<void, CaptureLibraryError>{} : unusable(EEXIST);
    if (::lstat(path.constData(), &status) == 0)
        return unusable(EEXIST); // a dangling link
    const QString parent = QFileInfo(folder).absolutePath();
    if (!QDir().mkpath(parent)) {
        // QDir says only that it failed; the last step's own errno says why.
        return unusable(::mkdir(QFile::encodeName(parent).constData(), 0755) == 0 ? EIO : errno);
    }
    // Captures show whatever was on the screen: a folder made for them is the user's alone from the
    // start, where the folders above it are left as the user keeps them.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return unusable(errno);
    return {};
}

std::expected<QString, CaptureLibraryError>
CaptureLibrary::writeNewCapture(const QString& folderPath, FileOps& files, const QByteArray& png, const QString& prefix,
                                const QDateTime& date, const std::optional<QString>& name) {
    if (auto ready = ensureFolder(folderPath); !ready)
        return std::unexpected(ready.error());
    // Room is kept for the highest number the loop below can add, so one base serves each try.
    const QString base = fittedBaseName(
        sanitizedCaptureFileName(name.value_or(prefix + QLatin1Char(' ') + captureTimestamp(date))),
        QStringLiteral(" %1.png").arg(highestNameNumber));
    const auto writeFailed = [&folderPath](int error) {
        return std::unexpected(CaptureLibraryError{
            QStringLiteral("The capture could not be saved in “%1”: %2.").arg(folderPath, platform::FileWriting::refusalCause(error))});
    };
    const std::expected<int, int> folder = files.openFolder(AT_FDCWD, QFile::encodeName(folderPath));
    if (!folder)
        return writeFailed(folder.error());

    // Written whole under a hidden name first, so a crash or a full disk never leaves a cut picture
    // in the listing; the move to the free name is what makes it a capture.
    const QByteArray partial = CaptureFolderFiles::partialName(QStringLiteral(".png"));
    const std::expected<int, int> file = files.createFile(*folder, partial, 0644);
    if (!file) {
        files.close(*folder);
        return writeFailed(file.error());
    }
    CaptureFolderFiles::reach("picture.afterCreate");
    qint64 written = 0;
    int failure = 0;
    // In pieces of at most 1 MiB, so a crash test can stop between them.
    constexpr qint64 piece = 1048576;
    while (written < png.size()) {
        const auto step = files.write(*file, png.constData() + written, std::min<qint64>(piece, png.size() - written));
        if (!step) {
            failure = step.error();
            break;
        }
        written += *step;
        if (written < png.size())
            CaptureFolderFiles::reach("picture.midWrite");
    }
    // Synced before the move, so the visible name isn't given to data the disk doesn't have yet.
    if (!failure)
        if (const auto synced = files.sync(*file); !synced)
            failure = synced.error();
    files.close(*file);
    if (!failure)
        CaptureFolderFiles::reach("picture.afterSync");

    QString fileName;
    if (!failure) {
        // EEXIST starts the loop and keeps it going: with `Shot.png` and `Shot 2.png` taken, the
        // third try gives `Shot 3.png`. Success or another error ends it, and if the numbers run
        // out EEXIST is the reported failure.
        failure = EEXIST;
        for (int number = 1; number <= highestNameNumber && failure == EEXIST; ++number) {
            fileName = number == 1 ? base + QStringLiteral(".png") : QStringLiteral("%1 %2.png").arg(base).arg(number);
            const auto moved = CaptureFolderFiles::moveNoReplace(*folder, partial, *folder, QFile::encodeName(fileName));
            failure = moved ? 0 : moved.error();
        }
    }
    if (failure) {
        files.remove(*folder, partial, false);
        files.close(*folder);
        return writeFailed(failure);
    }
    CaptureFolderFiles::reach("picture.afterMove");
    // Syncing the folder makes the new name itself last. The result isn't used, as the capture is
    // already in place.
    files.sync(*folder);
    files.close(*folder);
    return QDir(folderPath).absoluteFilePath(fileName);
}

// Answers at once from the file itself, without waiting for the listing that reload has only
// started. `date` and `bytes` serve only when the file can't be looked up, and the item is then
// called an image.
CaptureItem CaptureLibrary::itemAt(const QString& path, const QDateTime& date, qint64 bytes) {
    reload();
    const QFileInfo info(path);
    if (auto item = makeItem(info.absolutePath(), info.fileName()))
        return *item;
    return CaptureItem{path, CaptureItem::Kind::image, date, bytes, std::nullopt};
}

std::expected<CaptureItem, CaptureLibraryError>
CaptureLibrary::makeCaptureURL(const QByteArray& png, const QString& prefix, const QDateTime& date,
                               const std::optional<QString>& name) {
    auto path = writeNewCapture(m_folder, *m_files, png, prefix, date, name);
    if (!path)
        return std::unexpected(path.error());
    return itemAt(*path, date, png.size());
}

// The hash covers the file name with its extension but not the folder, so the project is still
// found when the folder moves, yet has to be moved along when the capture is renamed. Its name has
// one length, 64 hex digits and `.json`, however long the capture's name is.
QString CaptureLibrary::projectPath(const QString& capturePath) {
    const QFileInfo info(capturePath);
    const QByteArray digest =
        QCryptographicHash::hash(info.fileName().toUtf8(), QCryptographicHash::Sha256).toHex();
    return QDir(info.absolutePath()).filePath(QStringLiteral(".talvorn-projects/") + QString::fromLatin1(digest) +
                                              QStringLiteral(".json"));
}

QString CaptureLibrary::draftPath(const QString& capturePath) {
    QString path = projectPath(capturePath);
    path.chop(5);
    return path + QStringLiteral(".motion.json");
}

namespace {

bool existsNoFollow(const QString& path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

std::expected<void, int> movePath(const QString& from, const QString& to) {
    return CaptureFolderFiles::moveNoReplace(AT_FDCWD, QFile::encodeName(from), AT_FDCWD, QFile::encodeName(to));
}

// Copies a regular file to a new name in `folder`: written hidden, then moved to the first free name
// of `base` and `suffix`. Answers the new path.
std::expected<QString, int> copyToFreeName(const QString& source, const QString& folder, const QString& base,
                                           const QString& suffix) {
    // O_NONBLOCK keeps a FIFO from blocking the open, and O_NOFOLLOW makes a link fail with ELOOP,
    // which copyIntoFolder reports as not a picture. fstat asks about the opened file, so a swap
    // of the name in between changes nothing.
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return std::unexpected(errno);
    struct stat status {};
    if (::fstat(in, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(in);
        return std::unexpected(EINVAL);
    }
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        const int error = errno;
        ::close(in);
        return std::unexpected(error);
    }
    const QByteArray partial = CaptureFolderFiles::partialName(suffix);
    const int out = ::openat(dir, partial.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    int failure = out < 0 ? errno : 0;
    if (!failure) {
        char buffer[1 << 16];
        for (;;) {
            const ssize_t got = ::read(in, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                failure = got < 0 ? errno : 0;
                break;
            }
            // A write may take only part of the buffer, so the loop goes on from `done`; after
            // EINTR neither branch runs and the same bytes are tried again.
            for (ssize_t done = 0; done < got && !failure;) {
                const ssize_t put = ::write(out, buffer + done, static_cast<size_t>(got - done));
                if (put < 0 && errno != EINTR)
                    failure = errno;
                else if (put > 0)
                    done += put;
            }
            if (failure)
                break;
        }
        if (!failure && ::fsync(out) != 0)
            failure = errno;
        ::close(out);
    }
    ::close(in);
    QString fileName;
    if (!failure) {
        failure = EEXIST;
        for (int number = 1; number <= CaptureLibrary::highestNameNumber && failure == EEXIST; ++number) {
            fileName = number == 1 ? base + suffix : QStringLiteral("%1 %2%3").arg(base).arg(number).arg(suffix);
            const auto moved =
                CaptureFolderFiles::moveNoReplace(dir, partial, dir, QFile::encodeName(fileName));
            failure = moved ? 0 : moved.error();
        }
    }
    if (failure && out >= 0)
        ::unlinkat(dir, partial.constData(), 0);
    ::close(dir);
    if (failure)
        return std::unexpected(failure);
    return QDir(folder).absoluteFilePath(fileName);
}

CaptureLibraryError notAPicture() {
    return CaptureLibraryError{ScreenshotError::make(ScreenshotError::Kind::decode).message};
}

} // namespace

std::expected<QString, CaptureLibraryError> CaptureLibrary::copyIntoFolder(const QString& folder, const QString& source) {
    const QFileInfo info(source);
    const auto kind = CaptureItem::kindForFile(info.fileName());
    if (!kind)
        return std::unexpected(notAPicture());
    if (auto ready = ensureFolder(folder); !ready)
        return std::unexpected(ready.error());
    // A kind was found, so the name has a dot. The ending keeps its letter case, and a source
    // named just `.png` gives an empty base, which becomes `Capture`.
    const qsizetype dot = info.fileName().lastIndexOf(QLatin1Char('.'));
    const QString suffix = info.fileName().mid(dot);
    const QString base = fittedBaseName(sanitizedCaptureFileName(info.fileName().left(dot)),
                                        QStringLiteral(" %1").arg(highestNameNumber) + suffix);
    auto copied = copyToFreeName(source, folder, base, suffix);
    if (!copied) {
        if (copied.error() == EINVAL || copied.error() == ELOOP)
            return std::unexpected(notAPicture());
        return std::unexpected(CaptureLibraryError{
            QStringLiteral("The capture couldn't be copied: ") + describe(copied.error()) + QLatin1Char('.')});
    }
    return *copied;
}

std::expected<CaptureItem, CaptureLibraryError> CaptureLibrary::importFiles(const QString& source) {
    auto copied = copyIntoFolder(m_folder, source);
    if (!copied)
        return std::unexpected(copied.error());
    return itemAt(*copied, QDateTime::currentDateTime(), 0);
}

// The folder is taken now, so a later setFolder doesn't redirect a copy under way. If the library
// is gone when the copy ends, `done` isn't called, though the copied file stays.
void CaptureLibrary::importFilesInBackground(
    const QString& source, std::function<void(std::expected<CaptureItem, CaptureLibraryError>)> done) {
    QPointer<CaptureLibrary> self(this);
    const QString folder = m_folder;
    auto copying = QtConcurrent::run([folder, source] { return copyIntoFolder(folder, source); });
    thenQueued(copying, continuationContext(), [self, done = std::move(done)](std::expected<QString, CaptureLibraryError> copied) {
        if (!self)
            return;
        if (!copied) {
            done(std::unexpected(copied.error()));
            return;
        }
        done(self->itemAt(*copied, QDateTime::currentDateTime(), 0));
    });
}

// The capture is copied first because the copy's project path is derived from the name it finally
// got. The source's record, if there is one, is then taken over whole.
std::expected<CaptureItem, CaptureLibraryError> CaptureLibrary::duplicate(const CaptureItem& item) {
    auto copy = importFiles(item.path);
    if (!copy)
        return copy;
    const QString project = projectPath(item.path);
    if (existsNoFollow(project)) {
        const QFileInfo target(projectPath(copy->path));
        QDir().mkpath(target.absolutePath());
        auto copied = copyToFreeName(project, target.absolutePath(), target.completeBaseName(), QStringLiteral(".json"));
        if (!copied)
            return std::unexpected(CaptureLibraryError{
                QStringLiteral("The capture's editable project couldn't be copied: ") + describe(copied.error()) +
                QLatin1Char('.')});
    }
    const QString source = QFileInfo(item.path).fileName();
    if (m_metadata.contains(source)) {
        const CaptureMetadata record = m_metadata.value(source);
        setMetadata(copy->path, [&record](CaptureMetadata& m) { m = record; });
    }
    return copy;
}

// Nothing moves until the target names have been found free, so a clash seen here needs no undo;
// movePath refuses to replace as well, in case a name is taken later. A failed move or a refused
// index puts the finished steps back in reverse order. A disk that can't take the index just now
// is no failure here: the rename stands, and the record is held under its new name.
std::expected<CaptureItem, CaptureLibraryError> CaptureLibrary::rename(const CaptureItem& item, const QString& baseName) {
    const QFileInfo info(item.path);
    const qsizetype dot = info.fileName().lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot < 0 ? QString() : info.fileName().mid(dot);
    const QString target =
        QDir(info.absolutePath()).absoluteFilePath(fittedBaseName(sanitizedCaptureFileName(baseName), suffix) + suffix);
    if (target == info.absoluteFilePath())
        return item;
    const auto failed = [](int error) {
        return std::unexpected(
            CaptureLibraryError{QStringLiteral("The capture couldn't be renamed: ") + describe(error) + QLatin1Char('.')});
    };
    if (existsNoFollow(target))
        return failed(EEXIST);
    struct Step {
        QString from;
        QString to;
    };
    QList<Step> plan;
    for (const Step& step : {Step{item.path, target}, Step{projectPath(item.path), projectPath(target)},
                             Step{draftPath(item.path), draftPath(target)}})
        if (existsNoFollow(step.from))
            plan.append(step);
    for (const Step& step : plan)
        if (existsNoFollow(step.to))
            return failed(EEXIST);

    const Move move = m_move ? m_move : Move(&movePath);
    QList<Step> done;
    const auto undo = [&] {
        for (auto it = done.crbegin(); it != done.crend(); ++it)
            if (auto back = move(it->to, it->from); !back)
                setOperationIssue(QStringLiteral("The rename couldn't be fully undone. Check the capture and its project "
                                                 "in the captures folder: ") +
                                  describe(back.error()));
        reload();
    };
    for (const Step& step : plan) {
        if (auto moved = move(step.from, step.to); !moved) {
            undo();
            return failed(moved.error());
        }
        done.append(step);
        if (done.size() == 1)
            CaptureFolderFiles::reach("rename.afterCapture");
    }
    CaptureFolderFiles::reach("rename.afterCompanions");
    const QString oldName = info.fileName();
    const QString newName = QFileInfo(target).fileName();
    if (m_metadata.contains(oldName)) {
        QMap<QString, CaptureMetadata> records = m_metadata;
        records.insert(newName, records.take(oldName));
        if (auto saved = writeIndex(records, m_collections); !saved) {
            undo();
            return std::unexpected(CaptureLibraryError{QStringLiteral("The capture couldn't be renamed: ") + saved.error()});
        }
    }
    return itemAt(target, item.date, item.bytes);
}

// A capture that can't be moved is reported and skipped, and the others go on. With three items of
// which the second fails, the answer is 2; project and draft files aren't counted. The records are
// edited in one copy and written once at the end.
int CaptureLibrary::moveToTrash(const QList<CaptureItem>& items, platform::Trash& trash) {
    QMap<QString, CaptureMetadata> records = m_metadata;
    int count = 0;
    for (const CaptureItem& item : items) {
        const QFileInfo info(item.path);
        if (auto moved = trash.moveToTrash(item.path); !moved) {
            setOperationIssue(QStringLiteral("Couldn't move %1 to the Trash: %2")
                                  .arg(info.completeBaseName(), moved.error().message));
            continue;
        }
        ++count;
        records.remove(info.fileName());
        for (const QString& companion : {projectPath(item.path), draftPath(item.path)})
            if (existsNoFollow(companion))
                if (auto moved = trash.moveToTrash(companion); !moved)
                    setOperationIssue(
                        QStringLiteral("The capture is in the Trash, but its editable project couldn't be moved: ") +
                        moved.error().message);
    }
    if (records.size() < m_metadata.size()) {
        // A successful writeIndex clears the operation issue, so a message from the loop above is
        // kept and put back.
        const std::optional<QString> kept = m_operationIssue;
        // A failed write keeps the old records; the files are in the Trash either way.
        (void)writeIndex(records, m_collections);
        if (kept)
            setOperationIssue(kept);
    }
    reload();
    return count;
}

// An empty array means that there is no picture to offer, the normal answer for a video that
// exists; offerToPasteboard then leaves out the image entry. A file already in PNG is passed on
// byte for byte, and other images are converted.
std::expected<QByteArray, CaptureLibraryError> CaptureLibrary::pasteboardPicture(const CaptureItem& item) {
    if (item.kind != CaptureItem::Kind::image) {
        if (!QFileInfo::exists(item.path))
            return std::unexpected(CaptureLibraryError{copyGoneMessage});
        return QByteArray();
    }
    const auto data = CaptureFolderFiles::readRegular(item.path, 128LL * 1024 * 1024);
    if (!data)
        return std::unexpected(CaptureLibraryError{data.error() == ENOENT ? copyGoneMessage : copyUnreadableMessage});
    // A cut-off file still carries a PNG signature; only a picture that decodes whole is offered.
    QImage picture;
    if (!picture.loadFromData(*data) || picture.isNull())
        return std::unexpected(CaptureLibraryError{copyUnreadableMessage});
    if (data->startsWith("\x89PNG\r\n\x1a\n"))
        return *data;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG"))
        return std::unexpected(CaptureLibraryError{copyUnreadableMessage});
    return png;
}

// Reading and decoding run on a worker; the pasteboard is used only in the continuation. It is
// held by reference and must live until then. If `context` is gone by that time, nothing is
// written and `done` isn't called.
void CaptureLibrary::copyToPasteboard(const CaptureItem& item, platform::Pasteboard& pasteboard, QObject* context,
                                      Copied done) {
    const QPointer<QObject> alive(context);
    thenQueued(QtConcurrent::run([item] { return pasteboardPicture(item); }),
        context, [alive, item, &pasteboard, done = std::move(done)](
                           std::expected<QByteArray, CaptureLibraryError> png) {
            if (!alive)
                return;
            std::expected<void, CaptureLibraryError> copied =
                png ? offerToPasteboard(item, *png, pasteboard) : std::unexpected(png.error());
            if (done)
                done(std::move(copied));
        });
}

// Both forms go into one item, so the receiving program can take the picture or the file. The
// address line ends in CR LF, as text/uri-list requires, and is offered for videos as well.
std::expected<void, CaptureLibraryError> CaptureLibrary::offerToPasteboard(const CaptureItem& item, const QByteArray& png,
                                                                           platform::Pasteboard& pasteboard) {
    platform::Pasteboard::Item entry;
    if (!png.isEmpty())
        entry.entries.append({QStringLiteral("image/png"), png});
    entry.entries.append({QStringLiteral("text/uri-list"), QUrl::fromLocalFile(item.path).toEncoded() + "\r\n"});
    if (!pasteboard.write(entry))
        return std::unexpected(CaptureLibraryError{copyRefusedMessage});
    return {};
}

} // namespace talvorn
