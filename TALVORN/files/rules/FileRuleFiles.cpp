/*
 * Finds the files in a rule's source folder that match it, and carries out the rule's action on
 * one file at a time. Simulating lists the folder, filters it and gives each match an output name,
 * a receipt and possibly an issue, without changing anything. Rechecking and performing take one
 * such candidate, open the folders afresh and refuse if the file, its tags or a folder no longer
 * fits what was recorded. Folders are held by descriptor and compared with a stored stamp, so a
 * path that now leads elsewhere is noticed. The receipt returned by an action is what a later
 * simulation needs in its receipt set to treat the file as handled.
 */
#include "TALVORN/files/rules/FileRuleFiles.h"

#include "platform/files/FileDescriptor.h"

#include "TALVORN/files/archives/ArchiveEngine.h"
#include "TALVORN/files/imagetools/PreparedImage.h"
#include "TALVORN/output/ArchiveCreatePlan.h"
#include "TALVORN/output/ArchiveFileSink.h"
#include "TALVORN/output/ArchiveOutputWriter.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "TALVORN/files/duplicates/FileNameText.h"
#include "TALVORN/files/rename/RenamePlanning.h"
#include "TALVORN/files/rename/SystemRenameFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn::files {

namespace {

using Code = FileRuleError::Code;

std::unexpected<FileRuleError> fail(Code code) {
    return std::unexpected(FileRuleError::make(code));
}

// Cancellation keeps its own code so that callers can tell a stop from a failure; of any other
// kind only the message survives.
std::unexpected<FileRuleError> fail(const ArchiveError& error) {
    if (error.kind == ArchiveError::Kind::cancelled)
        return fail(Code::cancelled);
    return std::unexpected(FileRuleError::other(error.message));
}

std::unexpected<FileRuleError> fail(const ImageToolError& error) {
    if (error.kind == ImageToolError::Kind::cancelled)
        return fail(Code::cancelled);
    return std::unexpected(FileRuleError::other(error.message));
}

// Closes a descriptor on every way out.
using Fd = platform::FileDescriptor;

// Returns 0 or the errno of the failed call. The kernel tests the target name and renames in one
// step, so an item created after requireFreeName looked gives EEXIST instead of being overwritten.
int renameNoReplace(int fromFolder, const QByteArray& from, int toFolder, const QByteArray& to) {
    return ::renameat2(fromFolder, from.constData(), toFolder, to.constData(), RENAME_NOREPLACE) == 0 ? 0 : errno;
}

QByteArray encoded(const QString& name) {
    return fileNameBytes(name);
}

// The platform's plain order: precomposed, then by code point.
bool canonicalLess(const QString& a, const QString& b) {
    // Comparing whole code points matters outside the basic plane: U+1F600 is stored as a
    // surrogate pair starting with 0xD83D, so by UTF-16 units it would sort before U+FF01, but by
    // code point it sorts after it.
    const QList<uint> left = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> right = b.normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
}

// Takes what follows the last dot, in lower case: "Report.PDF" gives "pdf", "a.tar.gz" gives "gz".
// A name without a dot, or ending in one, gives an empty text.
QString extensionOf(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

// Judges by the name alone and never opens the file, so wrongly named content passes here and is
// first met by prepareImage.
bool isJPEGOrPNG(const QString& name) {
    static const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    return type.inherits(QStringLiteral("image/jpeg")) || type.inherits(QStringLiteral("image/png"));
}

// A failed lookup gives -1, which the caller's comparison with 1 refuses just like a file with
// several links. A symbolic link is counted itself, not its target.
int linkCount(int folder, const QString& name) {
    struct stat status {};
    if (::fstatat(folder, encoded(name).constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return -1;
    return int(status.st_nlink);
}

// Names are looked up relative to a folder descriptor, where "a/b" or ".." would lead out of that
// folder and a null character would cut the name short.
bool isSingleComponent(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".")
        && name != QLatin1String("..") && !name.contains(QChar(0));
}

// A renamed file that already carries the rule's prefix and suffix: a watched rule never renames its
// own result again.
bool carriesRenameAffixes(const FileRule& rule, const QString& name) {
    const QString extension = renameExtension(name);
    const QString stem = extension.isEmpty() ? name : name.left(name.size() - extension.size() - 1);
    // The length test keeps prefix and suffix from sharing characters: with prefix "ab" and suffix
    // "ba", the stem "aba" passes both text tests but has 3 characters where 4 are needed.
    return stem.size() >= rule.prefix.size() + rule.suffix.size() && stem.startsWith(rule.prefix)
        && stem.endsWith(rule.suffix);
}

} // namespace

// Decomposing first splits "É" into "E" and a combining accent, which is then dropped, so "Résumé"
// and "resume" fold to the same text. Use it for comparing only: simulate matches names and tags
// with it and finds clashing output names, while the files themselves keep their real names.
QString foldedRuleText(const QString& text) {
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString kept;
    kept.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            kept += c;
    return kept.normalized(QString::NormalizationForm_C).toCaseFolded();
}

// Hashes the file's fingerprint, the rule's revision, the source path and the name. A change in
// any of them gives another receipt, so the file counts as new again. Altering this byte layout
// would make receipts already saved stop matching.
QString handledFileReceipt(const FileRule& rule, const QString& name, const ArchiveStamp& stamp) {
    QByteArray bytes = stamp.fingerprintJson();
    bytes += rule.revision.toString(QUuid::WithoutBraces).toUpper().toUtf8();
    bytes += '\n';
    // Without a source the line stays empty but its newline is still written, so the name keeps
    // its place in the hashed bytes.
    if (rule.source)
        bytes += rule.source->path.toUtf8();
    bytes += '\n';
    bytes += fileNameBytes(name);
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QStringList fileTagsFromAttribute(const QByteArray& value) {
    // Splitting an empty text would give one empty tag instead of none.
    if (value.isEmpty())
        return {};
    return QString::fromUtf8(value).split(QLatin1Char(','));
}

// An open folder together with the stamp it must keep matching. It owns the descriptor, and
// copying is disabled because two copies would close it twice. The pointer to the file operations
// is borrowed from the FileRuleFiles that opened the folder, so a Folder must not outlive it.
struct FileRuleFiles::Folder {
    FileOps* ops = nullptr;
    QString path;
    ArchiveStamp stamp;
    int fd = -1;
    Folder() = default;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder() {
        if (fd >= 0 && ops)
            ops->close(fd);
    }
};

// A null `ops` or an empty `move` falls back to the real system calls. A replacement for the move
// must return 0 on success, since moveFile takes every other value as a failure.
FileRuleFiles::FileRuleFiles(std::shared_ptr<FileOps> ops, MoveCall move,
                             std::shared_ptr<const ArchiveWorkingNames> workingNames)
    : m_ops(ops ? std::move(ops) : std::make_shared<FileOpsLinux>())
    , m_move(move ? std::move(move) : MoveCall(renameNoReplace))
    , m_workingNames(std::move(workingNames)) {}

// Turns a stored reference into an open folder. The bookmark must still resolve to the recorded
// path on a local volume, and the item actually opened must match the recorded stamp; otherwise
// the rule is refused instead of working in another folder.
std::expected<std::unique_ptr<FileRuleFiles::Folder>, FileRuleError>
FileRuleFiles::open(const ArchiveDestination& reference) const {
    if (!isUsableRuleFolder(reference))
        return fail(Code::changed);
    const auto resolved = ArchiveDestination::resolve(reference.bookmark);
    if (!resolved)
        return fail(resolved.error());
    if (QDir::cleanPath(*resolved) != QDir::cleanPath(reference.path) || !isLocalVolume(reference.path))
        return fail(Code::changed);
    auto folder = std::make_unique<Folder>();
    folder->ops = m_ops.get();
    folder->path = QDir::cleanPath(reference.path);
    folder->stamp = reference.stamp;
    // O_NOFOLLOW refuses a link only in the last part of the path. Links higher up are turned away
    // by folderReference when the folder is chosen.
    folder->fd = ::open(encoded(folder->path).constData(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
    if (folder->fd < 0)
        return fail(Code::changed);
    if (auto checked = verify(*folder); !checked)
        return std::unexpected(checked.error());
    return folder;
}

// Checks both the held descriptor and the path. If the folder is renamed away and another takes
// its place, the descriptor still matches and only the look-up by path shows the change. The
// stamps are compared with sameItem because adding or removing a file alters the folder's own
// modification time.
std::expected<void, FileRuleError> FileRuleFiles::verify(const Folder& folder) const {
    const auto open = ArchiveStamp::ofDescriptor(*m_ops, folder.fd);
    if (!open)
        return fail(ArchiveError::inaccessible());
    const auto named = ArchiveStamp::ofPath(*m_ops, folder.path);
    if (!open->sameItem(folder.stamp) || !named || !named->sameItem(folder.stamp))
        return fail(Code::changed);
    return {};
}

// For "a.txt" both "a.txt" and "._a.txt" must be absent. Only ENOENT counts as free, so a name
// that can't be examined is reported as taken. The name isn't reserved: it may be taken before the
// action runs.
std::expected<void, FileRuleError> FileRuleFiles::requireFreeName(const Folder& folder, const QString& name) const {
    for (const QString& candidate : {name, QStringLiteral("._") + name}) {
        const auto status = m_ops->status(folder.fd, encoded(candidate));
        if (status || status.error() != ENOENT)
            return fail(ArchiveError::destinationExists());
    }
    return {};
}

// Reads the tags through one descriptor, refusing values beyond the size, count and length limits.
// `unsupported` may be null and is only ever set to true, so the caller must start it as false.
std::expected<QStringList, FileRuleError> FileRuleFiles::tagsOf(int folder, const QString& name, bool* unsupported) const {
    const auto opened = m_ops->openForReading(folder, encoded(name));
    if (!opened)
        return fail(Code::changed);
    const Fd file(*opened);
    const auto size = m_ops->attributeSize(file.get(), fileTagsAttribute);
    if (!size) {
        if (size.error() == ENODATA)
            return QStringList();
        // A volume without extended attributes (FAT, older tmpfs) holds no tags and takes none.
        if (size.error() == EOPNOTSUPP || size.error() == ENOTSUP) {
            if (unsupported)
                *unsupported = true;
            return QStringList();
        }
        return fail(Code::changed);
    }
    if (*size > maxTagAttributeBytes)
        return fail(Code::changed);
    const auto value = m_ops->readAttribute(file.get(), fileTagsAttribute, *size);
    // A length other than the one just reported means the attribute changed between the two calls.
    if (!value || value->size() != *size)
        return fail(Code::changed);
    const QStringList tags = fileTagsFromAttribute(*value);
    if (tags.size() > maxTags)
        return fail(Code::changed);
    for (const QString& tag : tags)
        if (tag.toUtf8().size() > maxTagBytes)
            return fail(Code::changed);
    return tags;
}

// Failures of a single file are counted as skipped or noted as its issue, while a changed folder,
// a limit, an unusable output name or cancellation ends the whole simulation. Files that merely
// don't match are in `scanned` but not in `skipped`: with 10 scanned, 2 skipped and 5 items, the
// other 3 didn't match.
std::expected<FileRuleSimulation, FileRuleError> FileRuleFiles::simulate(const FileRule& rule, const QSet<QString>& receipts,
                                                                         const QDateTime& now,
                                                                         const ArchiveCancellation& cancellation) {
    if (const auto message = rule.validationMessage())
        return std::unexpected(FileRuleError::invalid(*message));
    auto opened = openFolders(rule);
    if (!opened)
        return std::unexpected(opened.error());
    const Folder& source = *opened->source;
    const Folder* const destination = opened->destination.get();

    QStringList names;
    {
        // The stream takes over the descriptor it is given and closedir closes it, so it gets a
        // duplicate; source.fd is still needed for every look-up below.
        const auto copy = m_ops->duplicate(source.fd);
        if (!copy)
            return fail(Code::changed);
        DIR* stream = ::fdopendir(*copy);
        if (!stream) {
            // When fdopendir fails it has not taken the descriptor, so it must be closed here.
            m_ops->close(*copy);
            return fail(Code::changed);
        }
        const auto closeStream = qScopeGuard([stream] { ::closedir(stream); });
        for (;;) {
            if (isCancelled(cancellation))
                return fail(Code::cancelled);
            // readdir returns null both at the end and on an error, and only errno tells them
            // apart, so an older value must be cleared before each call.
            errno = 0;
            const dirent* entry = ::readdir(stream);
            if (!entry) {
                if (errno != 0)
                    return fail(Code::changed);
                break;
            }
            // Kept byte for byte: a name that is not UTF-8 takes part as itself, not as another name.
            const QString name = fileNameText(entry->d_name);
            // Also drops "." and "..". Hidden names count neither as scanned nor towards the entry
            // limit.
            if (name.startsWith(QLatin1Char('.')))
                continue;
            if (names.size() >= maxEntries)
                return fail(Code::limit);
            names.append(name);
        }
    }
    std::sort(names.begin(), names.end(), canonicalLess);

    FileRuleSimulation simulation;
    simulation.rule = rule;
    simulation.created = now;
    simulation.scanned = names.size();
    const QSet<QString> extensions = rule.extensionSet();
    const QString needle = foldedRuleText(rule.nameContains);
    const QString wantedTag = foldedRuleText(rule.requiredTag);
    // The age is counted in seconds back from `now`: 7 days are 604,800 seconds. A file modified
    // exactly at the cutoff still matches, as only later ones are dropped.
    const qint64 cutoff = now.toSecsSinceEpoch() - rule.olderThanDays * 86'400;
    qint64 total = 0;
    int matched = 0;
    // Maps a folded output name to the index in simulation.items of the first file that claimed
    // it.
    QHash<QString, qsizetype> claimed;
    for (const QString& name : std::as_const(names)) {
        if (isCancelled(cancellation))
            return fail(Code::cancelled);
        const auto status = m_ops->status(source.fd, encoded(name));
        if (!status) {
            ++simulation.skipped; // gone since the listing
            continue;
        }
        if (!S_ISREG(status->mode)) {
            ++simulation.skipped; // folders, links, devices, sockets
            continue;
        }
        const auto stamp = ArchiveStamp::fromStatus(*status);
        if (!stamp) {
            ++simulation.skipped;
            continue;
        }
        // A file that vanishes, can't be read or changes while examined waits for the next pass: a
        // download in progress must not end a watched folder's simulation.
        bool tagsUnsupported = false;
        const auto tags = tagsOf(source.fd, name, &tagsUnsupported);
        // The second stamp is taken after the tags were read; if it equals the first, stamp and
        // tags can be recorded together as one state of the file.
        const auto again = ArchiveStamp::ofName(*m_ops, source.fd, encoded(name));
        if (!tags || !again || *again != *stamp) {
            ++simulation.skipped;
            continue;
        }

        // From here on a file that fails a criterion is left out without being counted as skipped.
        // An empty needle, extension set or wanted tag, and an age of 0, let every file through.
        if (!needle.isEmpty() && !foldedRuleText(name).contains(needle))
            continue;
        if (!extensions.isEmpty() && !extensions.contains(extensionOf(name)))
            continue;
        if (!fileRuleKindMatches(rule.kind, name))
            continue;
        // Both bounds are inclusive: a minimum of 1 KiB accepts 1024 bytes but not 1023, and a
        // maximum of 1 KiB accepts 1024 but not 1025.
        if (stamp->size < rule.minimumKiB * 1024 || stamp->size > rule.maximumKiB * 1024)
            continue;
        if (rule.olderThanDays > 0 && stamp->modifiedSeconds > cutoff)
            continue;
        // The whole tag must match after folding: "work" finds "Work" but not "homework".
        if (!wantedTag.isEmpty()
            && std::none_of(tags->begin(), tags->end(), [&](const QString& tag) { return foldedRuleText(tag) == wantedTag; }))
            continue;

        // Exceeding a limit fails the simulation instead of returning a shortened list. Files
        // already handled count towards the limits too, because this comes before they are
        // recognised.
        if (matched >= maxMatches || stamp->size > maxFileBytes || total + stamp->size > maxTotalBytes)
            return fail(Code::limit);
        ++matched;
        total += stamp->size;

        FileRuleCandidate candidate;
        candidate.name = name;
        candidate.stamp = *stamp;
        candidate.tags = *tags;
        const auto output = rule.outputName(name);
        if (!output)
            return fail(output.error());
        candidate.outputName = *output;
        candidate.receipt = handledFileReceipt(rule, name, *stamp);
        // Besides a known receipt, the result itself can show that the work is done. The added tag
        // is compared exactly, unlike the required tag above, so a file tagged "Work" still gets
        // "work".
        candidate.alreadyHandled = receipts.contains(candidate.receipt)
            || (rule.action == FileRuleAction::tag && tags->contains(rule.addedTag))
            || (rule.action == FileRuleAction::rename && carriesRenameAffixes(rule, name));
        // A handled file isn't checked further: the copy made earlier would otherwise make its
        // output name look taken and show up as an issue.
        if (!candidate.alreadyHandled) {
            if (rule.action == FileRuleAction::tag && tagsUnsupported)
                candidate.issue = QStringLiteral("This volume cannot store tags.");
            else if (auto checked = checkCandidate(candidate, rule, source, destination); !checked)
                candidate.issue = checked.error().message;
        }
        // Tagging creates no name, so it can't clash. If items 0, 2 and 5 share an output name, 0
        // claims it, 2 marks 0 and itself, and 5 marks 0 and itself, so none of the three stays
        // without an issue.
        if (!candidate.issue && !candidate.alreadyHandled && rule.action != FileRuleAction::tag) {
            const QString key = foldedRuleText(candidate.outputName);
            const auto first = claimed.constFind(key);
            if (first == claimed.constEnd()) {
                claimed.insert(key, simulation.items.size());
            } else {
                const QString clash = QStringLiteral("Two matching files produce the same output name.");
                simulation.items[*first].issue = clash;
                candidate.issue = clash;
            }
        }
        simulation.items.append(candidate);
    }
    // Everything above was read through descriptors opened at the start, so the result is given
    // out only if the paths still lead to the same folders.
    if (auto checked = verify(source); !checked)
        return std::unexpected(checked.error());
    if (destination)
        if (auto checked = verify(*destination); !checked)
            return std::unexpected(checked.error());
    return simulation;
}

// Tests whether the action can be done on this file now. simulate turns a refusal into the
// candidate's issue, and openChecked applies the same tests again just before the change.
std::expected<void, FileRuleError> FileRuleFiles::checkCandidate(const FileRuleCandidate& candidate, const FileRule& rule,
                                                                 const Folder& source, const Folder* destination) const {
    switch (rule.action) {
    case FileRuleAction::copy:
    case FileRuleAction::archive:
        if (!destination)
            return fail(Code::changed);
        return requireFreeName(*destination, candidate.outputName);
    case FileRuleAction::move: {
        if (!destination)
            return fail(Code::changed);
        const RenameVolumeSupport from = SystemRenameFiles::volumeSupport(source.fd);
        const RenameVolumeSupport to = SystemRenameFiles::volumeSupport(destination->fd);
        // A rename can't cross devices. moveFile also relies on the volume refusing to replace an
        // existing name, and on the file keeping its identity so that it can be recognised under
        // the new one.
        if (destination->stamp.device != source.stamp.device || !from.exclusiveRename || !from.lastingInodes
            || !to.exclusiveRename || !to.lastingInodes)
            return fail(Code::unsupportedMove);
        return requireFreeName(*destination, candidate.outputName);
    }
    case FileRuleAction::rename: {
        const RenameVolumeSupport volume = SystemRenameFiles::volumeSupport(source.fd);
        if (!volume.exclusiveRename || !volume.lastingInodes)
            return fail(Code::unsupportedMove);
        return requireFreeName(source, candidate.outputName);
    }
    case FileRuleAction::optimize:
        if (candidate.stamp.size < 1 || candidate.stamp.size > maxImageBytes)
            return fail(ImageToolError::limit());
        if (!isJPEGOrPNG(candidate.name))
            return fail(ImageToolError::unsupported());
        if (!destination)
            return fail(Code::changed);
        return requireFreeName(*destination, candidate.outputName);
    case FileRuleAction::tag:
        // Unlike tagsOf, which accepts exactly maxTags, this refuses at that number because one
        // more tag is to be added.
        if (candidate.tags.size() >= maxTags)
            return std::unexpected(FileRuleError::invalid(QStringLiteral("This file already has 100 tags.")));
        // Extended attributes belong to the inode, so a tag set through one hard link would appear
        // under all the others.
        if (linkCount(source.fd, candidate.name) != 1)
            return std::unexpected(
                FileRuleError::invalid(QStringLiteral("Tags cannot be changed on a file with multiple hard links.")));
        return {};
    }
    return fail(Code::changed);
}

// Takes the stamp before and after reading the tags, so that a change in between is noticed. The
// tags must match in the same order as recorded.
std::expected<void, FileRuleError> FileRuleFiles::verifyUnchanged(const FileRuleCandidate& candidate,
                                                                  const Folder& source) const {
    if (!isSingleComponent(candidate.name))
        return fail(Code::changed);
    const auto before = ArchiveStamp::ofName(*m_ops, source.fd, encoded(candidate.name));
    if (!before || *before != candidate.stamp)
        return fail(Code::changed);
    const auto tags = tagsOf(source.fd, candidate.name, nullptr);
    if (!tags || *tags != candidate.tags)
        return fail(Code::changed);
    const auto after = ArchiveStamp::ofName(*m_ops, source.fd, encoded(candidate.name));
    if (!after || *after != candidate.stamp)
        return fail(Code::changed);
    return verify(source);
}

// The destination stays null when the action writes no output or the rule names none, so callers
// must test it before use.
std::expected<FileRuleFiles::Opened, FileRuleError> FileRuleFiles::openFolders(const FileRule& rule) const {
    if (!rule.source)
        return fail(Code::changed);
    auto source = open(*rule.source);
    if (!source)
        return std::unexpected(source.error());
    Opened folders{std::move(*source), nullptr};
    if (fileRuleActionWritesOutput(rule.action) && rule.destination) {
        auto destination = open(*rule.destination);
        if (!destination)
            return std::unexpected(destination.error());
        folders.destination = std::move(*destination);
    }
    return folders;
}

// Opens the folders, confirms the file is the one simulated, then repeats the action's own tests.
// The folders are returned still open so that perform acts through the very descriptors that were
// checked.
std::expected<FileRuleFiles::Opened, FileRuleError> FileRuleFiles::openChecked(const FileRuleCandidate& candidate,
                                                                                const FileRule& rule) const {
    auto opened = openFolders(rule);
    if (!opened)
        return std::unexpected(opened.error());
    Opened folders = std::move(*opened);
    if (auto same = verifyUnchanged(candidate, *folders.source); !same)
        return std::unexpected(same.error());
    if (auto checked = checkCandidate(candidate, rule, *folders.source, folders.destination.get()); !checked)
        return std::unexpected(checked.error());
    return folders;
}

// Runs the checks of perform without the action. The source was verified along with the file, so
// only the destination is left to verify.
std::expected<void, FileRuleError> FileRuleFiles::recheck(const FileRuleCandidate& candidate, const FileRule& rule) {
    auto folders = openChecked(candidate, rule);
    if (!folders)
        return std::unexpected(folders.error());
    if (folders->destination)
        return verify(*folders->destination);
    return {};
}

// Returns the receipt to remember. Moving, renaming and tagging alter the file, so they compute a
// new one; the other actions leave the source as it was and return the candidate's. Cancellation
// is not passed on to moving, renaming or tagging, which run to their end once past the first
// test.
std::expected<QString, FileRuleError> FileRuleFiles::perform(const FileRuleCandidate& candidate, const FileRule& rule,
                                                             const ArchiveCancellation& cancellation) {
    if (isCancelled(cancellation))
        return fail(Code::cancelled);
    auto folders = openChecked(candidate, rule);
    if (!folders)
        return std::unexpected(folders.error());
    const std::unique_ptr<Folder>& destination = folders->destination;
    const Folder& source = *folders->source;
    switch (rule.action) {
    case FileRuleAction::move:
        if (!destination)
            return fail(Code::changed);
        return moveFile(candidate, rule, source, *destination);
    case FileRuleAction::rename:
        return moveFile(candidate, rule, source, source);
    case FileRuleAction::tag:
        return addTag(candidate, rule, source);
    case FileRuleAction::copy:
    case FileRuleAction::optimize:
    case FileRuleAction::archive:
        if (!destination)
            return fail(Code::changed);
        return writeOutput(candidate, rule, source, cancellation);
    }
    return fail(Code::changed);
}

// Serves both moving and renaming; for a rename source and target are the same folder. Failures
// after the rename also give Code::write, so that code alone doesn't tell whether the file has
// moved.
std::expected<QString, FileRuleError> FileRuleFiles::moveFile(const FileRuleCandidate& candidate, const FileRule& rule,
                                                              const Folder& source, const Folder& target) const {
    if (m_move(source.fd, encoded(candidate.name), target.fd, encoded(candidate.outputName)) != 0)
        return fail(Code::write); // an item that took the name meanwhile is never replaced
    const auto gone = m_ops->status(source.fd, encoded(candidate.name));
    if (gone || gone.error() != ENOENT)
        return fail(Code::write);
    const auto moved = ArchiveStamp::ofName(*m_ops, target.fd, encoded(candidate.outputName));
    // The rename itself can alter the file's change time, so only its identity is compared with
    // the candidate.
    if (!moved || !moved->sameItem(candidate.stamp))
        return fail(Code::write);
    if (!verify(source) || !verify(target))
        return fail(Code::write);
    const auto settled = ArchiveStamp::ofName(*m_ops, target.fd, encoded(candidate.outputName));
    if (!settled)
        return fail(Code::write);
    // Made from the new name and the settled stamp. After a rename the file is still in the source
    // folder, and this is the receipt the next simulation computes for it.
    return handledFileReceipt(rule, candidate.outputName, *settled);
}

// Checks, writes and reads back through one descriptor, so that replacing the name meanwhile can't
// direct the tag to another file.
std::expected<QString, FileRuleError> FileRuleFiles::addTag(const FileRuleCandidate& candidate, const FileRule& rule,
                                                            const Folder& source) const {
    const auto opened = m_ops->openForReading(source.fd, encoded(candidate.name));
    if (!opened)
        return fail(Code::changed);
    const Fd file(*opened);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0 || status.st_nlink != 1)
        return fail(Code::changed);
    const auto first = ArchiveStamp::ofDescriptor(*m_ops, file.get());
    if (!first)
        return fail(ArchiveError::inaccessible());
    if (*first != candidate.stamp)
        return fail(Code::changed);
    const auto size = m_ops->attributeSize(file.get(), fileTagsAttribute);
    QByteArray stored;
    if (size) {
        if (*size > maxTagAttributeBytes)
            return fail(Code::changed);
        const auto value = m_ops->readAttribute(file.get(), fileTagsAttribute, *size);
        if (!value)
            return fail(Code::changed);
        stored = *value;
    } else if (size.error() != ENODATA) {
        return fail(Code::changed);
    }
    QStringList storedTags = fileTagsFromAttribute(stored);
    QStringList expected = candidate.tags;
    // Order is ignored here: both lists are sorted before they are compared.
    std::sort(storedTags.begin(), storedTags.end());
    std::sort(expected.begin(), expected.end());
    if (storedTags != expected)
        return fail(Code::changed);
    // Appends to the stored bytes as they are: "red,blue" and "work" give "red,blue,work". Without
    // stored tags no comma is written, as it would read back as an empty first tag.
    const QByteArray updated = stored.isEmpty() ? rule.addedTag.toUtf8() : stored + ',' + rule.addedTag.toUtf8();
    // Stamped again right before the write to catch a change made while the tags were being read.
    const auto before = ArchiveStamp::ofDescriptor(*m_ops, file.get());
    if (!before)
        return fail(ArchiveError::inaccessible());
    if (*before != candidate.stamp)
        return fail(Code::changed);
    // From here on nothing is undone: a failure in the steps below leaves the attribute as
    // written.
    if (!m_ops->setAttribute(file.get(), fileTagsAttribute, updated))
        return fail(Code::write);
    const auto readBack = m_ops->readAttribute(file.get(), fileTagsAttribute, updated.size());
    if (!readBack || *readBack != updated || !m_ops->sync(file.get()))
        return fail(Code::write);
    const auto after = ArchiveStamp::ofDescriptor(*m_ops, file.get());
    if (!after)
        return fail(ArchiveError::inaccessible());
    const auto named = ArchiveStamp::ofName(*m_ops, source.fd, encoded(candidate.name));
    // Writing the attribute alters the file's change time, so the old stamp is compared by
    // identity only. The name must lead to exactly the state just read through the descriptor.
    if (!after->sameItem(candidate.stamp) || !named || *named != *after)
        return fail(Code::write);
    if (auto checked = verify(source); !checked)
        return std::unexpected(checked.error());
    return handledFileReceipt(rule, candidate.name, *after);
}

// Writes a new file into the destination and leaves the source alone. rule.destination must be
// set; perform ensures this, because a destination folder is opened only from it.
std::expected<QString, FileRuleError> FileRuleFiles::writeOutput(const FileRuleCandidate& candidate, const FileRule& rule,
                                                                 const Folder& source,
                                                                 const ArchiveCancellation& cancellation) const {
    const QString path = source.path + QLatin1Char('/') + candidate.name;
    const auto plan = ArchiveCreatePlan::capture(*m_ops, {path}, cancellation);
    if (!plan)
        return fail(plan.error());
    // The plan was captured by path and not through the source descriptor, so the stamp ties it to
    // the file that was checked. A single file must give exactly one root and one entry.
    if (plan->roots.size() != 1 || plan->entries.size() != 1 || plan->entries.first().stamp != candidate.stamp)
        return fail(Code::changed);
    if (rule.action == FileRuleAction::archive) {
        ArchiveEngine engine(m_ops, m_workingNames);
        const auto made = engine.createZIP(*plan, *rule.destination, candidate.outputName, ArchiveCompression::deflate, {},
                                           cancellation)
                              .result();
        // Cancellation is recognised by its message text, so this depends on the engine reporting
        // the same text as ArchiveError::cancelled().
        if (!made)
            return std::unexpected(made.error().message == ArchiveError::cancelled().message
                                       ? FileRuleError::make(Code::cancelled)
                                       : FileRuleError::other(made.error().message));
        return candidate.receipt;
    }
    auto read = ArchiveCreatePlan::verifySources(*m_ops, plan->entries.first(), plan->roots.first(), cancellation);
    if (!read)
        return fail(read.error());
    QByteArray bytes = std::move(read->contents);
    if (rule.action == FileRuleAction::optimize) {
        ImageToolOptions options;
        // The result is JPEG for PNG input too. JPEG has no transparency, hence the background
        // colour.
        options.format = ImageToolFormat::jpeg;
        options.quality = rule.imageQuality;
        options.maximumEdge = rule.imageMaxEdge;
        options.background = ImageToolBackground::white;
        const auto prepared = prepareImage(bytes, options, cancellation);
        if (!prepared)
            return fail(prepared.error());
        bytes = prepared->data;
    }
    auto opened = ArchiveOutputWriter::open(*m_ops, *rule.destination, candidate.outputName, false, read->quarantine, false,
                                            maxFileBytes, cancellation, m_workingNames.get());
    if (!opened)
        return fail(opened.error());
    ArchiveOutputWriter& writer = **opened;
    const auto written = writer.commitOrDiscard(
        [&] { return writer.writeFile(writer.name(), [&](ArchiveFileSink& sink) { return sink.write(bytes); }); }, {});
    if (!written)
        return fail(written.error());
    return candidate.receipt;
}

// The path must equal its canonical form: if "/data/link" points to "/data/real", then
// "/data/link/in" resolves to "/data/real/in" and is refused. Cleaning the path first lets a
// trailing slash pass.
std::expected<ArchiveDestination, FileRuleError> FileRuleFiles::folderReference(const QString& path) {
    const auto captured = ArchiveDestination::capture(*m_ops, path);
    if (!captured)
        return fail(captured.error());
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (QDir::cleanPath(path) != resolved)
        return std::unexpected(FileRuleError::invalid(QStringLiteral("Choose a folder without symbolic links in its path.")));
    return *captured;
}

} // namespace talvorn::files
