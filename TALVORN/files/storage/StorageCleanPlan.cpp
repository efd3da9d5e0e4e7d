/*
 * Decides which entries of a storage spot may go to the Trash and later moves them there. make()
 * lists the spot's folders, drops what is hidden, the program's own, kept or held open, and
 * records the rest with its identity and allocated bytes. moveToTrash() receives those items some
 * time later and compares each identity with a new look at the path before moving it. itemAt()
 * serves both steps, so the two identities are built the same way and can be compared field by
 * field.
 */
#include "TALVORN/files/storage/StorageCleanPlan.h"

#include "TALVORN/files/duplicates/FileNameText.h"
#include "TALVORN/files/storage/StorageScanner.h"
#include "platform/files/Trash.h"
#include "platform/instances/RunningApplications.h"

#include <QDir>
#include <QFile>

#include <cstring>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {

namespace {

// Reads the identity of whatever sits at `path`, or nothing when statx fails, for example because
// the entry is gone. A symbolic link is described itself, not its target.
std::optional<StorageCleanPlan::Item> itemAt(const QString& path) {
    struct statx facts {};
    if (::statx(AT_FDCWD, fileNameBytes(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME | STATX_CTIME, &facts) != 0)
        return std::nullopt;
    // stx_mask tells which fields the filesystem really filled in; without a birth time the change
    // time takes its place.
    const bool born = (facts.stx_mask & STATX_BTIME) != 0;
    const auto& when = born ? facts.stx_btime : facts.stx_ctime;
    // The major number fills the upper 32 bits so that two devices never share a value: 8:1
    // becomes 34359738369.
    return StorageCleanPlan::Item{path, (quint64(facts.stx_dev_major) << 32) | facts.stx_dev_minor, quint64(facts.stx_ino),
                                  qint64(when.tv_sec), qint64(when.tv_nsec)};
}

// The entries of `folder` by their own bytes, kept losslessly, so a name that is not UTF-8 is
// planned, sized and moved as itself.
QStringList entryNames(const QString& folder) {
    QStringList names;
    const auto closeDir = [](DIR* dir) { ::closedir(dir); };
    const std::unique_ptr<DIR, decltype(closeDir)> dir(::opendir(fileNameBytes(folder).constData()), closeDir);
    // A folder that cannot be opened leaves `dir` null, so the loop never runs and the list stays
    // empty.
    while (const dirent* entry = dir ? ::readdir(dir.get()) : nullptr)
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.append(fileNameText(entry->d_name));
    return names;
}

// An unreadable path gives an invalid QDateTime, which make() takes as a reason to leave the file
// alone.
QDateTime modifiedAt(const QString& path) {
    struct stat facts {};
    if (::lstat(fileNameBytes(path).constData(), &facts) != 0)
        return {};
    return QDateTime::fromSecsSinceEpoch(facts.st_mtim.tv_sec).addMSecs(facts.st_mtim.tv_nsec / 1'000'000);
}

} // namespace

qint64 StorageCleanPlan::allocatedSize(const QString& path) {
    qint64 total = 0;
    const auto add = [&](const QString&, qint64 bytes, const QString&) { total += bytes; };
    StorageScanner::walk(path, add, {}, add);
    return total;
}

// A spot that is not clearable comes back with its plan empty. `uses` is a snapshot taken by the
// caller.
StorageCleanPlan StorageCleanPlan::make(const StorageSpot& spot, const QList<platform::FileInUse>& uses, const QDateTime& now) {
    StorageCleanPlan plan;
    plan.spot = spot;
    if (!spot.clearable)
        return plan;
    QStringList holders;
    // Entries named after this program's own identifier ("app.talvorn…") are its own.
    static const QString ownPrefix = platform::talvornApplicationIdentifier().section(QLatin1Char('.'), 0, 1).toLower();
    for (const QString& folder : spot.paths) {
        for (const QString& name : entryNames(folder)) {
            const QString lower = name.toLower();
            // The name is compared in lower case, so a kept name matches only if it is stored in
            // lower case.
            if (lower.startsWith(QLatin1Char('.')) || lower.startsWith(ownPrefix)
                || lower == QLatin1String("talvorn") || spot.keptNames.contains(lower))
                continue;
            const QString path = folder + QLatin1Char('/') + name;
            if (const platform::FileInUse* holder = platform::FilesInUse::holderAtOrBelow(uses, path)) {
                if (!holders.contains(holder->processName))
                    holders.append(holder->processName);
                // Outside the logs spot one held file keeps the whole entry back. For logs the
                // entry is walked and judged file by file.
                if (spot.id != QLatin1String("logs"))
                    continue;
                StorageScanner::walk(path, [&](const QString& file, qint64 bytes, const QString&) {
                    if (platform::FilesInUse::holderAtOrBelow(uses, file))
                        return;
                    const QDateTime modified = modifiedAt(file);
                    // The limit is strict: a file modified exactly 86,400 seconds ago stays, one
                    // second older goes.
                    if (!modified.isValid() || modified.secsTo(now) <= oldLogSeconds)
                        return;
                    if (const auto item = itemAt(file)) {
                        plan.items.append(*item);
                        plan.bytes += bytes;
                    }
                });
                continue;
            }
            // An entry that vanished since the listing adds neither an item nor bytes.
            if (const auto item = itemAt(path)) {
                plan.items.append(*item);
                plan.bytes += allocatedSize(path);
            }
        }
    }
    holders.sort();
    plan.openApps = holders;
    return plan;
}

StorageCleanPlan::Outcome StorageCleanPlan::moveToTrash(const QList<Item>& items, platform::Trash& trash,
                                                        const QList<platform::FileInUse>& uses) {
    Outcome outcome;
    for (const Item& item : items) {
        const auto now = itemAt(item.path);
        // The path alone is not enough: another entry may have taken the same name since the plan
        // was made.
        if (!now || *now != item
            || platform::FilesInUse::holderAtOrBelow(uses, item.path)) {
            ++outcome.stayed;
            continue;
        }
        // By its folder and its name's bytes: a path spelled back from text may name another entry.
        const qsizetype slash = item.path.lastIndexOf(QLatin1Char('/'));
        // For "/a" the slash is at 0 and left(0) would be empty, so the root folder is named
        // explicitly.
        const int folderFd = ::open(fileNameBytes(slash > 0 ? item.path.left(slash) : QStringLiteral("/")).constData(),
                                    O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // A folder that will not open short-circuits to false, and the item counts as stayed.
        const bool moved = folderFd >= 0 && trash.moveEntryToTrash(folderFd, fileNameBytes(item.path.mid(slash + 1)), item.path);
        if (folderFd >= 0)
            ::close(folderFd);
        ++(moved ? outcome.moved : outcome.stayed);
    }
    return outcome;
}

} // namespace talvorn
