/*
 * Follows the partial files in one folder and reports their growth and their completion. A folder
 * change or a one-second tick starts a scan, which lists the folder on the thread pool; the result
 * comes back through the application's event queue to be compared with the previous one. That
 * comparison yields the items to show, the finished files and whether the tick has to go on. A
 * generation number, raised by start and stop, drops results that come back too late.
 */
#include "TALVORN/island/sources/IslandDownloads.h"

#include "TALVORN/kit/QueuedContinuation.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFuture>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <array>

namespace talvorn {

namespace {

constexpr std::array partialEndings{".crdownload", ".download", ".part"};

qint64 itemSize(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return 0;
    // A link to a folder is not walked and counts as 0.
    if (!info.isDir() || info.isSymLink())
        return info.isFile() ? info.size() : 0;
    qint64 total = 0;
    QDirIterator files(path, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        files.next();
        const QFileInfo file = files.fileInfo();
        if (!file.isSymLink())
            total += file.size();
    }
    return total;
}

} // namespace

IslandDownloads::IslandDownloads(platform::ContinuousClock& clock, QString folder, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_folder(std::move(folder)) {}

IslandDownloads::~IslandDownloads() = default;

std::optional<QString> IslandDownloads::finalName(const QString& name) {
    for (const char* ending : partialEndings) {
        const QLatin1String suffix(ending);
        if (name.size() > suffix.size() && name.endsWith(suffix))
            return name.chopped(suffix.size());
    }
    return std::nullopt;
}

IslandDownloads::Listing IslandDownloads::list(const QString& folder) {
    Listing listing;
    const QDir dir(folder);
    listing.names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : listing.names) {
        if (finalName(name))
            listing.partialSizes.insert(name, itemSize(dir.filePath(name)));
    }
    return listing;
}

void IslandDownloads::start() {
    if (m_started || m_folder.isEmpty())
        return;
    // Kept local until the path is accepted, so a failed start leaves the object as it was.
    auto watcher = std::make_unique<QFileSystemWatcher>();
    // A folder that is not there (yet) is tried again at the next start.
    if (!watcher->addPath(m_folder))
        return;
    connect(watcher.get(), &QFileSystemWatcher::directoryChanged, this, [this] { scan(); });
    m_watcher = std::move(watcher);
    m_started = true;
    ++m_generation;
    m_baseline = true;
    scan();
}

void IslandDownloads::stop() {
    if (!m_started)
        return;
    m_started = false;
    ++m_generation;
    m_watcher.reset();
    m_ticker.reset();
    m_known.clear();
    m_items.clear();
    m_lastNames.clear();
    // A scan under way is dropped before it can clear these flags, so a later start would find
    // m_scanning still set and never scan.
    m_scanning = m_scanAgain = false;
}

void IslandDownloads::scan() {
    if (!m_started)
        return;
    if (m_scanning) {
        // However many requests arrive during a scan, they add up to one more scan after it.
        m_scanAgain = true;
        return;
    }
    m_scanning = true;
    thenQueued(QtConcurrent::run([folder = m_folder] { return list(folder); }), qApp,
               [self = QPointer(this), generation = m_generation](const Listing& listing) {
                   if (!self || generation != self->m_generation)
                       return;
                   self->m_scanning = false;
                   self->apply(listing);
                   if (std::exchange(self->m_scanAgain, false))
                       self->scan();
               });
}

void IslandDownloads::apply(const Listing& listing) {
    const QSet<QString> names(listing.names.begin(), listing.names.end());
    // With the last names set to the current ones nothing can count as gone, so the first look
    // announces no finished file.
    if (std::exchange(m_baseline, false))
        m_lastNames = names;

    QList<Item> items;
    QHash<QString, qint64> sizes;
    for (const QString& name : listing.names) {
        const std::optional<QString> base = finalName(name);
        if (!base)
            continue;
        const qint64 size = listing.partialSizes.value(name);
        sizes.insert(name, size);
        // A name not seen before is compared with its own size: 1500 bytes after 1000 grew by 500,
        // a new item of 1500 by 0.
        const qint64 grown = size - m_known.value(name, size);
        items.push_back(Item{*base, size, grown < 0 ? 0.0 : double(grown)});
    }
    QStringList finished;
    for (const QString& gone : std::as_const(m_lastNames)) {
        if (names.contains(gone))
            continue;
        // Both halves are needed: "a.zip.part" gone and "a.zip" there is finished, while
        // "a.zip.part" gone with no "a.zip" is not announced.
        if (const std::optional<QString> base = finalName(gone); base && names.contains(*base))
            finished.push_back(QDir(m_folder).filePath(*base));
    }
    m_known = std::move(sizes);
    m_lastNames = names;

    const QPointer self(this);
    for (const QString& path : finished) {
        if (onFinished)
            onFinished(path);
        // After a stop() from the callback, going on would fill the cleared list again and arm the
        // ticker.
        if (!self || !m_started)
            return;
    }
    // Speed is compared too, so a download that stalls is reported once more as its speed falls to
    // 0, then not again while nothing changes.
    if (items != m_items) {
        m_items = items;
        if (onChange)
            onChange(m_items);
        if (!self || !m_started)
            return;
    }
    // The tick runs only while there are partial items. One already running is left alone, so
    // folder changes do not put it off.
    if (m_items.isEmpty()) {
        m_ticker.reset();
    } else if (!m_ticker) {
        armTicker();
    }
}

// Each wake-up arms the next one a second later; the chain ends when apply or stop resets
// m_ticker.
void IslandDownloads::armTicker() {
    m_ticker = m_clock.wakeAt(m_clock.continuousNow() + tick, [this] {
        // The wake-up that is calling is let go after its call, not from within it.
        std::shared_ptr<platform::ContinuousClock::Wakeup> fired = std::move(m_ticker);
        QTimer::singleShot(0, this, [fired] {});
        armTicker();
        scan();
    });
}

} // namespace talvorn
