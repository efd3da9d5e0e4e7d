/*
 * Takes a recording draft through its life: the one slot, `m_active`, is claimed by `begin`, which
 * creates the scratch folder, and emptied by `settle` or `keepForReview`. `settle` either ends the
 * draft through the scratch or first hands it to `save`, which seals it, checks it as media and
 * copies it through an archive writer. The mutex guards the slot and the settling flag for short
 * moments, while the file work runs without it. Failures of the scratch, the writer and the media
 * check meet in one `ScreenRecordingFailure`, which `settle` turns into a message.
 */
#include "TALVORN/capture/recording/ScreenRecordingFileStore.h"

#include "TALVORN/capture/recording/ScreenRecordingMedia.h"
#include "TALVORN/capture/recording/ScreenRecordingOptions.h"
#include "TALVORN/output/ArchiveFileSink.h"
#include "TALVORN/output/ArchiveOutputWriter.h"
#include "TALVORN/output/FileOps.h"
#include "TALVORN/output/VideoToolScratch.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QUuid>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {

namespace {

// These are free functions with no QObject behind them, so the translation context is spelled out
// here and has to match the one used by the translation files.
QString tr(const char* text) { return QCoreApplication::translate("ScreenRecordingFileStore", text); }

QString discardCleanupMessage() { return tr("The recording draft could not be safely removed. Review it in the file manager."); }
QString saveCleanupMessage() { return tr("The recording was saved, but its private draft still needs cleanup in the file manager."); }

// `std::visit` runs the lambda on whichever error the variant holds, so a new alternative there
// compiles only if `ScreenRecordingFailure` can be built from it.
ScreenRecordingFailure fromScratch(const VideoToolFailure& failure)
{
    return std::visit([](const auto& error) -> ScreenRecordingFailure { return error; }, failure);
}

// Opens the output writer as both `begin` and the save do: one file, no origin mark, no ZIP suffix.
std::expected<std::unique_ptr<ArchiveOutputWriter>, ArchiveError> openWriter(FileOps& ops,
                                                                              const ArchiveDestination& destination,
                                                                              const QString& name,
                                                                              const ArchiveCancellation& cancellation)
{
    return ArchiveOutputWriter::open(ops, destination, name, false, std::nullopt, false,
                                     ScreenRecordingFileStore::largestDraftBytes, cancellation);
}

} // namespace

ScreenRecordingFileStore::ScreenRecordingFileStore(FileOps& ops, QString base)
    : m_ops(ops)
    , m_base(std::move(base))
{
}

// Defined here because the header only forward-declares `VideoToolScratch`, and destroying the
// `unique_ptr` in the slot needs the full type.
ScreenRecordingFileStore::~ScreenRecordingFileStore() = default;

QString ScreenRecordingFileStore::defaultBase()
{
    QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return data + QStringLiteral("/TALVORN/RecordingDrafts");
}

std::unique_ptr<ScreenRecordingFileStore> ScreenRecordingFileStore::makeDefault(FileOps& ops)
{
    return std::make_unique<ScreenRecordingFileStore>(ops, defaultBase());
}

std::optional<ScreenRecordingWorkspace> ScreenRecordingFileStore::active() const
{
    std::lock_guard lock(m_mutex);
    // While `begin` is still preparing, the slot is claimed but has no scratch yet, and that
    // counts as no active recording.
    if (!m_active || !m_active->scratch)
        return std::nullopt;
    return m_active->workspace;
}

bool ScreenRecordingFileStore::settling() const
{
    std::lock_guard lock(m_mutex);
    return m_settling;
}

std::expected<bool, ScreenRecordingFailure> ScreenRecordingFileStore::ensureFolder(bool create)
{
    const QByteArray path = QFile::encodeName(m_base);
    const auto present = m_ops.status(AT_FDCWD, path);
    if (!present && present.error() != ENOENT)
        return std::unexpected(ScreenRecordingError::storage());
    if (!present) {
        if (!create)
            return false;
        // The parents are ordinary folders of the user's data folder; only the drafts folder is private.
        if (!QDir().mkpath(QFileInfo(m_base).absolutePath()) || (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST))
            return std::unexpected(ScreenRecordingError::storage());
    }
    // The checks run on the opened descriptor, so they describe the folder that was opened even if
    // the path is changed meanwhile. This also covers the EEXIST case above, where someone else
    // made the folder first.
    const auto fd = m_ops.openFolder(AT_FDCWD, path);
    if (!fd)
        return std::unexpected(ScreenRecordingError::storage());
    struct stat status {};
    // The mask 077 keeps the group and other bits: mode 0700 gives 0 and passes, 0750 gives 050
    // and is refused.
    const bool owned = ::fstat(*fd, &status) == 0 && status.st_uid == ::getuid() && (status.st_mode & 077) == 0
                    && S_ISDIR(status.st_mode);
    m_ops.close(*fd);
    if (!owned)
        return std::unexpected(ScreenRecordingError::storage());
    return true;
}

std::expected<qsizetype, ScreenRecordingFailure> ScreenRecordingFileStore::countEntries() const
{
    const auto fd = m_ops.openFolder(AT_FDCWD, QFile::encodeName(m_base));
    if (!fd)
        return std::unexpected(ScreenRecordingError::storage());
    // `fdopendir` takes over the descriptor on success, so `closedir` closes it; only after a
    // failure must it be closed by hand.
    DIR* folder = ::fdopendir(*fd);
    if (!folder) {
        m_ops.close(*fd);
        return std::unexpected(ScreenRecordingError::storage());
    }
    qsizetype count = 0;
    for (;;) {
        // `readdir` returns null both at the end and on an error, and only `errno` tells them
        // apart, so it is cleared before each call.
        errno = 0;
        const dirent* entry = ::readdir(folder);
        if (!entry)
            break;
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            ++count;
    }
    // Saved before `closedir`, which may overwrite `errno`.
    const int failed = errno;
    ::closedir(folder);
    if (failed != 0)
        return std::unexpected(ScreenRecordingError::storage());
    return count;
}

bool ScreenRecordingFileStore::keepForReview(const ScreenRecordingWorkspace& workspace)
{
    std::lock_guard lock(m_mutex);
    // Refused while settling because `settle` is then using the scratch that emptying the slot
    // would destroy.
    if (m_settling || !m_active || !m_active->scratch || m_active->workspace != workspace)
        return false;
    m_active.reset();
    return true;
}

std::expected<ScreenRecordingWorkspace, ScreenRecordingFailure>
ScreenRecordingFileStore::begin(const ArchiveDestination& destination, const QString& typedName)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_active)
            return std::unexpected(ScreenRecordingError::busy());
        // Held from here so a second begin meanwhile is busy too.
        m_active.emplace();
    }
    // Frees the claimed slot on each early return below; without it one failed `begin` would leave
    // the store busy for good.
    auto release = qScopeGuard([this] {
        std::lock_guard lock(m_mutex);
        m_active.reset();
    });
    const auto name = validatedRecordingFileName(typedName);
    if (!name)
        return std::unexpected(name.error());
    // Only a check, before anything is recorded, that the folder is usable and the name free.
    if (auto writer = openWriter(m_ops, destination, *name, {}); !writer)
        return std::unexpected(writer.error());
    if (auto folder = ensureFolder(true); !folder)
        return std::unexpected(folder.error());
    const auto entries = countEntries();
    if (!entries)
        return std::unexpected(entries.error());
    // Nine entries still pass and the new draft becomes the tenth; with ten there the next
    // recording is refused.
    if (*entries > maximumEntriesBeforeBegin)
        return std::unexpected(ScreenRecordingError::tooManyDrafts());
    // The space check is best effort: if the folder cannot be opened or the free space cannot be
    // read, `begin` goes on. Only a known value below 2147483648 bytes stops it.
    if (const auto fd = m_ops.openFolder(AT_FDCWD, QFile::encodeName(m_base))) {
        const auto available = m_ops.availableBytes(*fd);
        m_ops.close(*fd);
        if (available && *available < minimumAvailableBytes)
            return std::unexpected(ScreenRecordingError::storage());
    }
    auto scratch = VideoToolScratch::create(m_ops, m_base, largestDraftBytes);
    if (!scratch)
        return std::unexpected(fromScratch(scratch.error()));
    const auto file = (*scratch)->nativeOutputURL(QStringLiteral("mp4"));
    if (!file) {
        // The scratch folder already exists here. If it can be closed out, the caller gets the
        // original error; if not, the folder's path is reported instead so the leftover can be
        // found.
        if ((*scratch)->verify())
            return std::unexpected(fromScratch(file.error()));
        return std::unexpected(ArchiveError::cleanupIncomplete((*scratch)->path()));
    }
    const ScreenRecordingWorkspace workspace{QUuid::createUuid(), *file};
    // Dismissed before the slot is filled, or the guard would empty it again on return.
    release.dismiss();
    std::lock_guard lock(m_mutex);
    m_active = Active{workspace, std::move(*scratch)};
    return workspace;
}

std::expected<std::optional<QUrl>, ScreenRecordingFailure> ScreenRecordingFileStore::recoveryFolder()
{
    const auto exists = ensureFolder(false);
    if (!exists)
        return std::unexpected(exists.error());
    if (!*exists)
        return std::optional<QUrl>();
    const auto entries = countEntries();
    if (!entries)
        return std::unexpected(entries.error());
    if (*entries == 0)
        return std::optional<QUrl>();
    return std::optional<QUrl>(QUrl::fromLocalFile(m_base));
}

std::optional<QString> ScreenRecordingFileStore::recoveryPath(const ScreenRecordingWorkspace& workspace) const
{
    std::lock_guard lock(m_mutex);
    if (!m_active || !m_active->scratch || m_settling || m_active->workspace != workspace)
        return std::nullopt;
    return m_active->scratch->path();
}

ScreenRecordingSettlement ScreenRecordingFileStore::settle(const ScreenRecordingWorkspace& workspace,
                                                           const std::optional<ArchiveDestination>& destination,
                                                           const QString& name, bool expectsAudio,
                                                           const ArchiveCancellation& cancellation)
{
    // The bare pointer stays valid outside the lock because, while `m_settling` is set,
    // `keepForReview` and a second `settle` refuse and `begin` finds the slot taken, so nothing
    // else empties the slot.
    VideoToolScratch* scratch = nullptr;
    {
        std::lock_guard lock(m_mutex);
        if (m_settling || !m_active || !m_active->scratch || m_active->workspace != workspace)
            return ScreenRecordingSettlement{std::nullopt, std::nullopt, ScreenRecordingError::changed().message};
        m_settling = true;
        scratch = m_active->scratch.get();
    }
    ScreenRecordingSettlement settlement;
    const QString draftFolder = scratch->path();
    if (!destination) {
        if (!scratch->verify()) {
            settlement.recoveryPath = draftFolder;
            settlement.error = discardCleanupMessage();
        }
    } else if (auto saved = save(*scratch, workspace.file, *destination, name, expectsAudio, cancellation); !saved) {
        settlement.recoveryPath = draftFolder;
        settlement.error = messageOf(saved.error());
    } else {
        // The output is set even when the cleanup then fails, so a settlement can carry both a
        // saved file and an error with the draft's path.
        settlement.output = *saved;
        if (!scratch->verify()) {
            settlement.recoveryPath = draftFolder;
            settlement.error = saveCleanupMessage();
        }
    }
    // The slot is emptied and the flag cleared under one lock, so no other call sees the one
    // without the other. The slot is freed after a failed save too, which lets a new recording
    // begin.
    std::lock_guard lock(m_mutex);
    m_active.reset();
    m_settling = false;
    return settlement;
}

std::expected<ArchiveOutput, ScreenRecordingFailure>
ScreenRecordingFileStore::save(VideoToolScratch& scratch, const QUrl& file, const ArchiveDestination& destination,
                               const QString& typedName, bool expectsAudio, const ArchiveCancellation& cancellation)
{
    const auto name = validatedRecordingFileName(typedName);
    if (!name)
        return std::unexpected(name.error());
    if (!scratch.nativeOutput())
        return std::unexpected(VideoToolError::encode());
    const QString draftName = *scratch.nativeOutput();
    const auto sealed = scratch.seal(draftName, scratch.outputLimit(), cancellation);
    if (!sealed) {
        const auto* tools = std::get_if<VideoToolError>(&sealed.error());
        if (tools && tools->kind == VideoToolError::Kind::limit)
            return std::unexpected(ScreenRecordingError::tooLarge());
        return std::unexpected(fromScratch(sealed.error()));
    }
    if (sealed->bytes <= 0)
        return std::unexpected(ScreenRecordingError::invalidMedia());
    // Checked before the writer is opened, so a draft that is refused as media leaves the
    // destination untouched.
    if (auto checked = verifyMedia(file.toLocalFile(), expectsAudio, cancellation); !checked)
        return std::unexpected(checked.error());
    auto writer = openWriter(m_ops, destination, *name, cancellation);
    if (!writer)
        return std::unexpected(writer.error());
    // The write callback can return only an `ArchiveError`, so the failure meant for the caller is
    // kept here and takes precedence over the writer's own.
    std::optional<ScreenRecordingFailure> copyFailure;
    auto written = (*writer)->writeFile(*name, [&](ArchiveFileSink& sink) -> std::expected<void, ArchiveError> {
        const auto copied = scratch.copyFile(draftName, scratch.outputLimit(), cancellation, sink);
        if (!copied) {
            // A draft found changed is this store's `changed`, which tells the user it was kept.
            const auto* tools = std::get_if<VideoToolError>(&copied.error());
            copyFailure = tools && tools->kind == VideoToolError::Kind::changed
                            ? ScreenRecordingFailure(ScreenRecordingError::changed())
                            : fromScratch(copied.error());
            return std::unexpected(ArchiveError::changed());
        }
        // The copied bytes must be the sealed ones: the same length with another digest still
        // counts as changed.
        if (copied->bytes != sealed->bytes || copied->digest != sealed->digest) {
            copyFailure = ScreenRecordingError::changed();
            return std::unexpected(ArchiveError::changed());
        }
        return {};
    });
    // Committed only after a complete write. A failure of either step ends in `discard`, and if
    // that fails too, its leftover path outranks the original error.
    if (written)
        written = (*writer)->commit();
    if (!written) {
        if (!(*writer)->discard())
            return std::unexpected(ArchiveError::cleanupIncomplete((*writer)->path()));
        if (copyFailure)
            return std::unexpected(*copyFailure);
        return std::unexpected(written.error());
    }
    return ArchiveOutput{(*writer)->url(), false, 1, sealed->bytes, sealed->bytes, QDateTime::currentDateTime()};
}

} // namespace talvorn
