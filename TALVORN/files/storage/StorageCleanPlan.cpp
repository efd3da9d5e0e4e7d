#include "TALVORN/files/storage/StorageCleanPlan.h"

#include "TALVORN/files/storage/StorageScanner.h"
#include "platform/files/Trash.h"
#include "platform/instances/RunningApplications.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

namespace talvorn {

namespace {

std::optional<StorageCleanPlan::Item> itemAt(const QString& path) {
    struct statx facts {};
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME | STATX_CTIME, &facts) != 0)
        return std::nullopt;
    const bool born = (facts.stx_mask & STATX_BTIME) != 0;
    const auto& when = born ? facts.stx_btime : facts.stx_ctime;
    return StorageCleanPlan::Item{path, (quint64(facts.stx_dev_major) << 32) | facts.stx_dev_minor, quint64(facts.stx_ino),
                                  qint64(when.tv_sec), qint64(when.tv_nsec)};
}

} // namespace

qint64 StorageCleanPlan::allocatedSize(const QString& path) {
    qint64 total = 0;
    const auto add = [&](const QString&, qint64 bytes, const QString&) { total += bytes; };
    StorageScanner::walk(path, add, {}, add);
    return total;
}

StorageCleanPlan StorageCleanPlan::make(const StorageSpot& spot, const QList<platform::FileInUse>& uses, const QDateTime& now) {
    StorageCleanPlan plan;
    plan.spot = spot;
    if (!spot.clearable)
        return plan;
    QStringList holders;
    // Entries named after this program's own identifier ("app.talvorn…") are its own.
    static const QString ownPrefix = platform::talvornApplicationIdentifier().section(QLatin1Char('.'), 0, 1).toLower();
    for (const QString& folder : spot.paths) {
        const QDir dir(folder);
        if (!dir.exists())
            continue;
        const QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
        for (const QString& name : names) {
            const QString lower = name.toLower();
            if (lower.startsWith(QLatin1Char('.')) || lower.startsWith(ownPrefix)
                || lower == QLatin1String("talvorn") || spot.keptNames.contains(lower))
                continue;
            const QString path = dir.filePath(name);
            if (const platform::FileInUse* holder = platform::FilesInUse::holderAtOrBelow(uses, path)) {
                if (!holders.contains(holder->processName))
                    holders.append(holder->processName);
                if (spot.id != QLatin1String("logs"))
                    continue;
                StorageScanner::walk(path, [&](const QString& file, qint64 bytes, const QString&) {
                    if (platform::FilesInUse::holderAtOrBelow(uses, file))
                        return;
                    const QDateTime modified = QFileInfo(file).lastModified();
                    if (!modified.isValid() || modified.secsTo(now) <= oldLogSeconds)
                        return;
                    if (const auto item = itemAt(file)) {
                        plan.items.append(*item);
                        plan.bytes += bytes;
                    }
                });
                continue;
            }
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
        if (!now || *now != item
            || platform::FilesInUse::holderAtOrBelow(uses, item.path) || !trash.moveToTrash(item.path)) {
            ++outcome.stayed;
            continue;
        }
        ++outcome.moved;
    }
    return outcome;
}

} // namespace talvorn
