/*
 * Moves one scanned item into the home Trash and tidies up records whose item never arrived.
 * moveToTrash first proves that the root, the parent folder and the item are still what the scan
 * saw, then holds them as descriptors so that later steps don't walk the paths again. The record
 * is written and synced before the rename, and a failed rename takes it back. Refusals before the
 * Trash is prepared come back as errors; later ones are results with a detail text.
 * removeOrphanRecords works on plain paths and handles what an interrupted move leaves behind.
 */
#include "TALVORN/apps/uninstaller/NativeUninstallTrash.h"

#include "TALVORN/apps/uninstaller/UninstallFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {

namespace {

using Code = UninstallError::Code;
using Descriptor = UninstallFiles::Descriptor;

std::unexpected<UninstallError> fail(Code code) { return std::unexpected(UninstallError{code}); }

QString cut(const QString& text) { return text.left(1000); }

// A real folder of ours below `folder`, made 0700 when missing; no link is ever followed.
Descriptor ownFolder(int folder, const QByteArray& name, quint32 user) {
    // A folder that already exists is fine here; the open and the owner check below decide whether
    // it is usable.
    if (::mkdirat(folder, name.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    auto [fd, error] = UninstallFiles::openBeneath(folder, name, O_PATH | O_DIRECTORY | O_NOFOLLOW);
    if (!fd.valid())
        return {};
    const auto [facts, factsError] = UninstallFiles::status(fd.get(), {});
    if (!facts || !facts->isDirectory() || facts->uid != user)
        return {};
    // A structured binding is not moved implicitly on return, so the move is spelled out.
    return std::move(fd);
}

// Reopens the folder for reading because fsync refuses a descriptor opened with O_PATH. Syncing is
// best effort: a failure is not reported.
void syncFolder(int folder) {
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

NativeUninstallTrash::NativeUninstallTrash(const UninstallLocations& locations) : m_locations(locations) {}

QString NativeUninstallTrash::otherDiskDetail() {
    return QStringLiteral("This item lies on another disk than your Trash, so TALVORN left it where it is.");
}

std::expected<UninstallResult, UninstallError> NativeUninstallTrash::moveToTrash(const UninstallCandidate& candidate) {
    if (!candidate.isSelectable() || candidate.root.isEmpty() || candidate.relative.isEmpty())
        return fail(Code::changed);
    if (m_locations.runningAsRoot)
        return fail(Code::superuser);
    const QString home = m_locations.home;
    // The slash makes the root lie strictly below home: with /home/ab, both /home/abc/x and
    // /home/ab itself are refused.
    if (home.isEmpty() || !candidate.root.startsWith(home + QLatin1Char('/')))
        return fail(Code::changed);
    // The root again: no link on the way, ours, and still the folder that was resolved at start.
    auto [root, rootError] = UninstallFiles::openFolderPath(QFile::encodeName(candidate.root));
    if (!root.valid())
        return fail(Code::changed);
    const auto [rootFacts, rootFactsError] = UninstallFiles::status(root.get(), {});
    if (!rootFacts || rootFacts->uid != m_locations.user)
        return fail(Code::changed);
    // The same path can lead to a new folder if the old one was replaced, so device and inode must
    // match too.
    for (const auto& [kind, folder] : m_locations.roots)
        if (folder.path == candidate.root && (folder.device != rootFacts->device || folder.inode != rootFacts->inode))
            return fail(Code::changed);

    // Splits a/b/c into the parent a/b and the name c. Without a slash lastIndexOf gives -1, so
    // the name is the whole text and the root itself is the parent.
    const qsizetype slash = candidate.relative.lastIndexOf('/');
    const QByteArray name = candidate.relative.mid(slash + 1);
    Descriptor parent;
    if (slash < 0) {
        parent = std::move(root);
    } else {
        auto [opened, openError] =
            UninstallFiles::openBeneath(root.get(), candidate.relative.left(slash), O_PATH | O_DIRECTORY);
        if (!opened.valid())
            return fail(Code::changed);
        parent = std::move(opened);
    }
    const auto [item, itemError] = UninstallFiles::status(parent.get(), name);
    if (!item)
        return fail(Code::unavailable);
    // The stamp from the scan must still hold, otherwise the user would lose from its place
    // something other than what was shown.
    if (item->stamp() != candidate.tree->root || item->uid != m_locations.user)
        return fail(Code::changed);

    // Starts as failed, so the early returns below only need to add a detail.
    UninstallResult result{candidate.id, candidate.url, UninstallOutcome::failed, std::nullopt, std::nullopt};
    const UninstallLocations::Folder data = m_locations.folder(UninstallLocations::Root::data);
    auto [dataFd, dataError] = UninstallFiles::openFolderPath(QFile::encodeName(data.path));
    if (!data.usable() || !dataFd.valid())
        return fail(Code::unavailable);
    Descriptor trash = ownFolder(dataFd.get(), "Trash", m_locations.user);
    Descriptor files = trash.valid() ? ownFolder(trash.get(), "files", m_locations.user) : Descriptor();
    Descriptor info = trash.valid() ? ownFolder(trash.get(), "info", m_locations.user) : Descriptor();
    if (!files.valid() || !info.valid()) {
        result.detail = QStringLiteral("The Trash folder could not be prepared, so TALVORN left this item where it is.");
        return result;
    }
    const auto [filesFacts, filesError] = UninstallFiles::status(files.get(), {});
    // A rename can't cross file systems, so this is settled before a record is written.
    if (!filesFacts || trashDevice(filesFacts->device) != item->device) {
        result.detail = otherDiskDetail();
        return result;
    }

    // An exclusive record of where the item came from, under a name nothing in the Trash has.
    QByteArray unique;
    QByteArray infoName;
    // Tries name, then name.2, name.3 and so on up to name.10000. O_EXCL claims a record name in
    // one step, so two movers can't both get it.
    for (int attempt = 1; attempt <= 10'000 && unique.isEmpty(); ++attempt) {
        const QByteArray trial = attempt == 1 ? name : name + '.' + QByteArray::number(attempt);
        const QByteArray trialInfo = trial + ".trashinfo";
        const int fd = ::openat(info.get(), trialInfo.constData(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            result.detail = cut(QString::fromLocal8Bit(std::strerror(errno)));
            return result;
        }
        Descriptor record(fd);
        // An item can lie in the Trash without a record. The record just claimed is then given
        // back and the next name tried.
        if (UninstallFiles::status(files.get(), trial).first) {
            ::unlinkat(info.get(), trialInfo.constData(), 0);
            continue;
        }
        // Percent encoding keeps slashes but turns a space into %20 and a line break into %0A, so
        // an odd file name can't add lines to the record.
        const QByteArray text = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(candidate.url, "/") + "\nDeletionDate="
                              + now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() + "\n";
        // A short write counts as a failure, since half a record could not lead the item back.
        if (::write(record.get(), text.constData(), size_t(text.size())) != ssize_t(text.size()) || ::fsync(record.get()) != 0) {
            ::unlinkat(info.get(), trialInfo.constData(), 0);
            result.detail = QStringLiteral("The Trash record could not be written, so TALVORN left this item where it is.");
            return result;
        }
        unique = trial;
        infoName = trialInfo;
    }
    if (unique.isEmpty()) {
        result.detail = QStringLiteral("The Trash has no free name for this item, so TALVORN left it where it is.");
        return result;
    }
    // Makes the record's folder entry durable before the item moves, so a crash should not leave a
    // trashed item without its origin.
    syncFolder(info.get());

    if (beforeRename)
        beforeRename(candidate);
    // RENAME_NOREPLACE makes the call fail if the name was taken after the check above, instead of
    // overwriting what is there.
    if (::renameat2(parent.get(), name.constData(), files.get(), unique.constData(), RENAME_NOREPLACE) != 0) {
        // Read errno before unlinkat, which may overwrite it.
        const QString message = cut(QString::fromLocal8Bit(std::strerror(errno)));
        ::unlinkat(info.get(), infoName.constData(), 0);
        const auto [after, afterError] = UninstallFiles::status(parent.get(), name);
        // Failed means the item is still in place with its scanned stamp. If it is missing,
        // changed or can't be read, the outcome is uncertain.
        result.outcome = after && after->stamp() == candidate.tree->root ? UninstallOutcome::failed
                                                                         : UninstallOutcome::uncertain;
        result.detail = message;
        return result;
    }
    // The rename changed both folders, so both are synced.
    syncFolder(files.get());
    syncFolder(parent.get());

    const QString trashPath = data.path + QStringLiteral("/Trash/files/") + QFile::decodeName(unique);
    result.trash = trashPath;
    const auto [gone, goneError] = UninstallFiles::status(parent.get(), name);
    const auto [arrived, arrivedError] = UninstallFiles::status(files.get(), unique);
    // Only ENOENT proves that the old name is gone; another error would leave it open. The arrival
    // is compared with the facts taken before the rename.
    if (!gone && goneError == ENOENT && arrived && arrived->sameItem(*item)) {
        result.outcome = UninstallOutcome::moved;
        return result;
    }
    result.outcome = UninstallOutcome::uncertain;
    result.detail = QStringLiteral("The move could not be fully verified. Review the original location and the Trash.");
    return result;
}

int NativeUninstallTrash::removeOrphanRecords(const QString& trashFolder, const QStringList& sources) {
    if (sources.isEmpty())
        return 0;
    const QDir info(trashFolder + QStringLiteral("/info"));
    int removed = 0;
    // Hidden is needed because the record of a dot file, such as .foo.trashinfo, is itself hidden.
    for (const QFileInfo& record : info.entryInfoList({QStringLiteral("*.trashinfo")}, QDir::Files | QDir::Hidden)) {
        // A record is a few lines; a link or anything large is not one we wrote.
        if (record.isSymLink() || record.size() > 64 * 1024)
            continue;
        QFile file(record.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QString path;
        // Decodes the path as moveToTrash encoded it, so sources must hold plain paths. If several
        // lines match, the last one counts.
        for (const QByteArray& line : file.readAll().split('\n'))
            if (line.startsWith("Path="))
                path = QUrl::fromPercentEncoding(line.mid(5));
        file.close();
        if (!sources.contains(path))
            continue;
        // Drops just the last suffix: foo.desktop.2.trashinfo belongs to foo.desktop.2.
        const QString item = trashFolder + QStringLiteral("/files/") + record.completeBaseName();
        struct stat facts {};
        // lstat finds a dangling link as an item too. The record goes only on ENOENT, so an
        // unreadable folder doesn't cost a valid record.
        if (::lstat(QFile::encodeName(item).constData(), &facts) == 0 || errno != ENOENT)
            continue;
        if (::unlink(QFile::encodeName(record.filePath()).constData()) == 0)
            ++removed;
    }
    return removed;
}

} // namespace talvorn
