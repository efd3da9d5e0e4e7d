#include "TALVORN/files/storage/StorageCleanPlan.h"

#include "TALVORN/files/storage/StorageScanner.h"
#include "platform/files/Trash.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace talvorn {

namespace {

std::optional<StorageCleanPlan::Item> itemAt(const QString& path) {
    struct stat facts {};
    if (::lstat(QFile::encodeName(path).constData(), &facts) != 0)
        return std::nullopt;
    return StorageCleanPlan::Item{path, quint64(facts.st_dev), quint64(facts.st_ino)};
}

} // namespace

qint64 StorageCleanPlan::allocatedSize(const QString& path) {
    qint64 total = 0;
    StorageScanner::walk(path, [&](const QString&, qint64 bytes, const QString&) { total += bytes; });
    return total;
}

StorageCleanPlan StorageCleanPlan::make(const StorageSpot& spot, const QList<platform::FileInUse>& uses, const QDateTime& now) {
    StorageCleanPlan plan;
    plan.spot = spot;
    if (!spot.clearable)
        return plan;
    QStringList holders;
    for (const QString& folder : spot.paths) {
        const QDir dir(folder);
        if (!dir.exists())
            continue;
        const QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
        for (const QString& name : names) {
            const QString lower = name.toLower();
            if (lower.startsWith(QLatin1Char('.')) || lower.startsWith(QLatin1String("app.talvorn"))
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
        if (!now || now->device != item.device || now->inode != item.inode
            || platform::FilesInUse::holderAtOrBelow(uses, item.path) || !trash.moveToTrash(item.path)) {
            ++outcome.stayed;
            continue;
        }
        ++outcome.moved;
    }
    return outcome;
}

} // namespace talvorn
