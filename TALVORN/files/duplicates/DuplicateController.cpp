/*
 * Finds duplicate files in one folder, holds the user's choice of a copy to keep per group, and
 * moves the other copies to the trash, with the disk work on two single-thread pools. A scan goes
 * from scan through runScan to finishScan or failScan, and only finishScan installs a new
 * snapshot, on which keeping, copying, revealing and moving rest. Jobs work on copies of that data
 * and post their outcome back to the controller's thread, where generations and stop tokens reject
 * scan and reveal results that were overtaken. While a move runs, a new scan or a switch-off is
 * put off and carried out when it ends.
 */
#include "TALVORN/files/duplicates/DuplicateController.h"
#include "TALVORN/files/duplicates/FileNameText.h"

#include "TALVORN/vocabulary/FolderAccessing.h"
#include "TALVORN/output/FileOps.h"
#include "TALVORN/kit/FileByteCount.h"
#include "TALVORN/kit/FolderPanel.h"
#include "platform/files/Trash.h"
#include "TALVORN/kit/CountedNoun.h"

#include <QMessageBox>
#include <QPushButton>

#include <QFile>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <limits>
#include <sys/stat.h>

namespace talvorn {

namespace {

// Shared by two paths: cancelScan sets it at once, and failScan sets it when the scan itself comes
// back as cancelled.
const QString scanCancelledText = QStringLiteral("Scan cancelled. The last result and keep selections are unchanged.");
const QString folderUnverifiedText =
    QStringLiteral("The selected folder could not be verified. Use Choose Folder to select the intended location again.");

// A folder failure gets the text that tells the user to choose again; other kinds speak for
// themselves.
QString reason(const DuplicateFailure& failure) {
    return failure.kind == DuplicateFailure::Kind::folder ? folderUnverifiedText : failure.message();
}

// Runs `work` on the main thread of `target`, dropped when the target is gone.
template <typename Work>
void onMain(QObject* target, Work work) {
    // Queued even when the caller is already on that thread, so the work cannot run inside the
    // call that posts it: a scan with no folder returns before its failure is handled.
    QMetaObject::invokeMethod(target, std::move(work), Qt::QueuedConnection);
}

// Owns one descriptor and closes it on each way out of a scope. Locals are destroyed in reverse
// order, so in moveCopies the file closes before its folder, and the folder before the root.
// Copying is barred because two owners would close the same number twice.
class Closing final {
public:
    Closing(FileOps& ops, int fd) : m_ops(ops), m_fd(fd) {}
    ~Closing() { m_ops.close(m_fd); }
    Closing(const Closing&) = delete;
    Closing& operator=(const Closing&) = delete;

private:
    FileOps& m_ops;
    int m_fd;
};

} // namespace

DuplicateController::DuplicateController(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies)) {
    // One thread per pool puts jobs in a queue: a scan started after a cancelled one waits until
    // that one has returned. Reveals and moves share the second pool, so a reveal asked for during
    // a move waits its turn, but neither waits for a scan.
    m_scanWorker.setMaxThreadCount(1);
    m_checkWorker.setMaxThreadCount(1);
}

DuplicateController::~DuplicateController() {
    // All stops are requested before the first wait, so both pools wind down together. The waits
    // must stay: a job may still post to this object or use the trash through a plain pointer, and
    // the object has to exist until the last one returns.
    m_scan.requestStop();
    m_revealStop.request_stop();
    m_moveStop.request_stop();
    m_scanWorker.waitForDone();
    m_checkWorker.waitForDone();
}

// For changes that can alter the runtime state, which the callback's owner follows too. Changes to
// progress, keep marks or messages alone emit changed() directly.
void DuplicateController::stateChanged() {
    Q_EMIT changed();
    if (onStateChanged)
        onStateChanged();
}

ModuleRuntimeState DuplicateController::runtimeState() const {
    return m_scan.runtimeState(m_enabled, m_failed);
}

void DuplicateController::setEnabled(bool enabled) {
    if (!enabled && m_moving) {
        // Copies still moving: the rest stay, and the switch waits for the copy in hand.
        m_moveStop.request_stop();
        // The switch stays on until the move has reported. The repeated call then finds m_moving
        // false and goes through.
        m_afterMove.append([this] { setEnabled(false); });
        return;
    }
    m_enabled = enabled;
    if (!enabled) {
        // In this order because cancelScan may leave its cancelled message, which dropResults then
        // clears along with the rest.
        cancelScan();
        dropResults();
    }
    stateChanged();
}

// Does not announce the new state itself; both callers end with stateChanged().
void DuplicateController::dropResults() {
    cancelReveal();
    m_snapshot.reset();
    m_selectedFolder.reset();
    m_keepers.clear();
    m_progress = {};
    m_message.reset();
    m_failed = false;
}

// Takes a saved reference or a plain path, and the reference wins when both are given. A path is
// first turned into a reference on the scan thread, then runScan queues the real work under the
// same generation, so both steps count as one scan. The old snapshot stays in place meanwhile.
void DuplicateController::scan(const std::optional<QString>& folder, const std::optional<SavedFolderReference>& reference) {
    if (!m_enabled || m_scan.isRunning())
        return;
    if (m_moving) {
        // The whole call is repeated later, so its first checks run again: if a switch-off was
        // queued ahead of it, the scan finds the module disabled and does nothing.
        m_afterMove.append([this, folder, reference] { scan(folder, reference); });
        return;
    }
    cancelReveal();
    // The two do different jobs: the token asks the worker to end early, while the generation lets
    // the main thread refuse an outcome that arrives after another scan took over.
    const auto [generation, stop] = m_scan.start();
    m_failed = false;
    m_message.reset();
    m_progress = {};
    stateChanged();

    if (reference) {
        runScan(*reference, generation, stop);
        return;
    }
    if (!folder) {
        onMain(this, [this, generation] { failScan(generation, DuplicateFailure::of(DuplicateError::localFolderRequired)); });
        return;
    }
    QPointer<DuplicateController> self(this);
    // The worker gets its own share of the access object, so it need not touch the controller's
    // members from its thread.
    std::shared_ptr<FolderAccessing> access = m_deps.access;
    (void)QtConcurrent::run(&m_scanWorker, [self, access, path = *folder, generation, stop] {
        auto made = access->makeReference(path, stop);
        if (!self)
            return;
        onMain(self.data(), [self, made = std::move(made), generation, stop] {
            if (!self)
                return;
            if (!made) {
                self->failScan(generation, DuplicateFailure::of(made.error()));
                return;
            }
            self->runScan(*made, generation, stop);
        });
    });
}

void DuplicateController::runScan(const SavedFolderReference& reference, QUuid generation, std::stop_token stop) {
    // Making the reference took time on another thread, during which the scan may have been
    // cancelled or the module switched off.
    if (!m_scan.isCurrent(generation) || !m_enabled || stop.stop_requested())
        return;
    // Set before the outcome is known, so rescan() goes to this folder even if the scan fails,
    // while the snapshot shown may still be of another one.
    m_selectedFolder = reference;
    Q_EMIT changed();
    QPointer<DuplicateController> self(this);
    std::shared_ptr<DuplicateScanner> scanner = m_deps.scanner;
    const DuplicateScanner::Progress progress =
        m_scan.reporter<DuplicateProgress>(this, generation, [this](const DuplicateProgress& now) {
            // Keeps a report handled after a switch-off from refilling the progress that
            // dropResults emptied.
            if (m_enabled) {
                m_progress = now;
                Q_EMIT changed();
            }
        });
    (void)QtConcurrent::run(&m_scanWorker, [self, scanner, reference, generation, stop, progress] {
        auto result = scanner->scan(reference, progress, stop);
        if (!self)
            return;
        onMain(self.data(), [self, generation, stop, result = std::move(result)]() mutable {
            if (!self)
                return;
            if (!result) {
                self->failScan(generation, result.error());
                return;
            }
            // The scan may have succeeded just before a cancel reached it; its result is dropped
            // so that the earlier one stays, as the cancel message says.
            if (stop.stop_requested())
                return;
            self->finishScan(generation, std::move(result));
        });
    });
}

// Expects a success, since it unwraps the result without a test; runScan has already sent failures
// to failScan.
void DuplicateController::finishScan(QUuid generation, std::expected<DuplicateSnapshot, DuplicateFailure> result) {
    if (!m_scan.isCurrent(generation) || !m_enabled)
        return;
    m_snapshot = std::move(*result);
    m_selectedFolder = m_snapshot->root;
    // Marks are keyed by the groups of the replaced snapshot, so they do not carry over, even when
    // the same folder was scanned again.
    m_keepers.clear();
    m_scan.finish();
    m_message = m_snapshot->isPartial() ? QStringLiteral("Partial scan finished. Review Scan Details for omitted files and limits.")
                                        : QStringLiteral("Scan finished. Choose a copy to keep in each duplicate group.");
    stateChanged();
}

// Leaves the snapshot and the keep marks alone in both branches. A cancel is not counted as a
// failure, so m_failed stays false for it.
void DuplicateController::failScan(QUuid generation, const DuplicateFailure& failure) {
    if (!m_scan.isCurrent(generation) || !m_enabled)
        return;
    m_scan.finish();
    if (failure.isCancelled()) {
        m_message = scanCancelledText;
    } else {
        m_failed = true;
        m_message = QStringLiteral("Scan failed. ") + reason(failure) + QStringLiteral(" The last result is unchanged.");
    }
    stateChanged();
}

void DuplicateController::cancelScan() {
    if (m_scan.cancel())
        m_message = scanCancelledText;
    stateChanged();
}

// Allowed during a move: its end then finds no snapshot to take the moved files from and only
// reports.
void DuplicateController::clearResults() {
    if (m_scan.isRunning())
        return;
    m_scan.forget();
    dropResults();
    stateChanged();
}

// Callers pass copies of a file and group that may come from an earlier result. The group must
// equal one in the present snapshot by value, and the file must be in it, before either is acted
// on.
bool DuplicateController::isCurrent(const DuplicateFile& file, const DuplicateGroup& group) const {
    if (!m_snapshot)
        return false;
    for (const DuplicateGroup& held : m_snapshot->groups)
        if (held == group)
            return held.files.contains(file);
    return false;
}

void DuplicateController::keep(const DuplicateFile& file, const DuplicateGroup& group) {
    if (!m_enabled || m_scan.isRunning() || !isCurrent(file, group))
        return;
    // Inserting replaces the group's earlier mark, so a group has at most one. A move does not
    // read these marks; it follows the plan it is given.
    m_keepers.insert(group.id(), file.relativePath);
    m_message = QStringLiteral("Marked ") + shownFileName(file.relativePath.section(QLatin1Char('/'), -1)) +
                QStringLiteral(" as the copy to keep. Files remain unchanged.");
    Q_EMIT changed();
}

void DuplicateController::clearKeeper(const DuplicateGroup& group) {
    if (!m_enabled || m_scan.isRunning() || !m_snapshot || !m_snapshot->groups.contains(group))
        return;
    m_keepers.remove(group.id());
    m_message = QStringLiteral("Keep selection cleared for this group.");
    Q_EMIT changed();
}

// Joins text without looking at the disk: "/data" and "a/b.txt" give "/data/a/b.txt", while a root
// of "/" already ends in a slash and gives "/a/b.txt".
std::optional<QString> DuplicateController::scannedPath(const DuplicateFile& file) const {
    if (!m_snapshot)
        return std::nullopt;
    QString root = m_snapshot->root.lastKnownPath;
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    return root + file.relativePath;
}

// Works during a scan too, unlike keep and reveal, because the earlier snapshot is still there and
// copying changes nothing in it.
void DuplicateController::copyPath(const DuplicateFile& file, const DuplicateGroup& group) {
    if (!m_enabled || !isCurrent(file, group))
        return;
    const auto path = scannedPath(file);
    const bool copied = path && m_deps.copyText && m_deps.copyText(*path);
    m_message = copied ? QStringLiteral("Scanned path copied.") : QStringLiteral("The path could not be copied. Try again.");
    Q_EMIT changed();
}

void DuplicateController::setMessage(const std::optional<QString>& message) {
    m_message = message;
    Q_EMIT changed();
}

// Runs on the check thread and uses only its arguments, no controller state. It resolves and opens
// the root, hashes the file from that descriptor and compares the result with the group's
// checksum. Success gives the file's full path; any failed step gives its reason.
std::expected<QString, DuplicateFailure> DuplicateController::checkFile(DuplicateScanner& scanner, const SavedFolderReference& root,
                                                                        const DuplicateFile& file, const QString& checksum,
                                                                        std::stop_token stop) {
    if (stop.stop_requested())
        return std::unexpected(DuplicateFailure::cancelled());
    const auto resolved = scanner.access()->resolve(root, stop);
    if (!resolved)
        return std::unexpected(DuplicateFailure::of(resolved.error()));
    auto fd = DuplicateScanner::openRoot(scanner.ops(), *resolved, root);
    if (!fd)
        return std::unexpected(fd.error());
    Closing closing(scanner.ops(), *fd);
    DuplicateFileReader reader(scanner.ops(), stop);
    // The reader needs somewhere to count; this record is thrown away, as a single check shows no
    // progress.
    DuplicateProgress record;
    const auto digest = reader.digest(file, *fd, scanner.limits().contentBytes, record, {});
    if (!digest)
        return std::unexpected(digest.error());
    if (*digest != checksum)
        return std::unexpected(DuplicateFailure::of(DuplicateError::changed));
    // A stop that came while the file was being read outweighs a matching checksum.
    if (stop.stop_requested())
        return std::unexpected(DuplicateFailure::cancelled());
    // Built on the folder as resolved just now, not on the path stored at scan time, so the two
    // may differ.
    return (resolved->endsWith(QLatin1Char('/')) ? *resolved : *resolved + QLatin1Char('/')) + file.relativePath;
}

// Hashes the file again before showing it, so a large one takes a while. A second request replaces
// the first.
void DuplicateController::reveal(const DuplicateFile& file, const DuplicateGroup& group) {
    if (!m_enabled || m_scan.isRunning() || !isCurrent(file, group))
        return;
    cancelReveal();
    m_revealing = true;
    const QUuid generation = m_scan.generation();
    const QUuid revealGeneration = QUuid::createUuid();
    m_revealGeneration = revealGeneration;
    // A stop once requested cannot be withdrawn, so each reveal needs a fresh source.
    m_revealStop = std::stop_source();
    const std::stop_token stop = m_revealStop.get_token();
    m_message = QStringLiteral("Checking the selected file before revealing it…");
    Q_EMIT changed();
    QPointer<DuplicateController> self(this);
    std::shared_ptr<DuplicateScanner> scanner = m_deps.scanner;
    (void)QtConcurrent::run(&m_checkWorker, [self, scanner, root = m_snapshot->root, file, checksum = group.checksum,
                                             generation, revealGeneration, stop] {
        auto checked = checkFile(*scanner, root, file, checksum, stop);
        if (!self)
            return;
        onMain(self.data(), [self, checked = std::move(checked), generation, revealGeneration, stop] {
            // An overtaken reveal leaves m_revealing as it is: cancelReveal has already lowered
            // it, and a newer reveal may have raised it again.
            if (!self || !self->m_enabled || !self->m_scan.isCurrent(generation) || self->m_revealGeneration != revealGeneration ||
                stop.stop_requested())
                return;
            if (checked) {
                if (self->m_deps.reveal)
                    self->m_deps.reveal(*checked);
                self->m_message = QStringLiteral("Asked the file manager to reveal the verified file.");
            } else {
                self->m_message = QStringLiteral("Could not reveal the file. ") + reason(checked.error());
            }
            self->m_revealing = false;
            Q_EMIT self->changed();
        });
    });
}

void DuplicateController::cancelReveal() {
    // The stop reaches only a check still running; the new generation also turns away a result
    // already posted to the main thread.
    m_revealGeneration = QUuid::createUuid();
    m_revealStop.request_stop();
    const bool was = std::exchange(m_revealing, false);
    if (was)
        Q_EMIT changed();
}

namespace {

// The copy's folder, reached again from the root by its path: still the very folder the check held.
bool sameFolderAtPath(DuplicateFileReader& reader, FileOps& ops, const DuplicateFile& file, int rootFd, int heldFolder) {
    auto again = reader.openParent(file, rootFd);
    if (!again)
        return false;
    Closing closing(ops, again->first);
    // Device and inode together identify a folder whatever its name. If the held one is inode 40
    // and the path now leads to inode 71, the answer is no, as it is when either status fails.
    const auto now = ops.status(again->first, {});
    const auto held = ops.status(heldFolder, {});
    return now && held && now->device == held->device && now->inode == held->inode;
}

} // namespace

// Runs on the check thread over a copied snapshot. The plan maps a group's id to the relative path
// of its keeper; a group with no entry, or whose keeper is not among its files, is skipped and not
// counted. In the other groups each extra copy ends up counted as moved or stayed.
DuplicateController::MoveOutcome DuplicateController::moveCopies(DuplicateScanner& scanner, platform::Trash* trash,
                                                                 const DuplicateSnapshot& snapshot,
                                                                 const QHash<QString, QString>& plan, std::stop_token stop) {
    MoveOutcome outcome;
    FileOps& ops = scanner.ops();
    for (const DuplicateGroup& group : snapshot.groups) {
        const auto planned = plan.find(group.id());
        if (planned == plan.end())
            continue;
        const auto keeper = std::find_if(group.files.begin(), group.files.end(),
                                         [&](const DuplicateFile& file) { return file.relativePath == *planned; });
        if (keeper == group.files.end())
            continue;
        // With four files and a failed keeper, three are counted as stayed.
        const int copies = int(group.files.size()) - 1;
        // The copy that stays must still be there and whole, or its group keeps every copy.
        if (!checkFile(scanner, snapshot.root, *keeper, group.checksum, stop)) {
            outcome.stayed += copies;
            continue;
        }
        for (const DuplicateFile& file : group.files) {
            if (file.relativePath == *planned)
                continue;
            // One answer for many early exits: each leaves the copy in place, and the closers
            // release its descriptors. After a stop the loop still runs on, so the remaining
            // copies are counted as stayed rather than left out.
            const bool moved = [&] {
                if (!trash || stop.stop_requested())
                    return false;
                // Resolved and opened again for each copy, because the tree can change while
                // earlier ones are hashed and moved.
                const auto resolved = scanner.access()->resolve(snapshot.root, stop);
                if (!resolved)
                    return false;
                auto root = DuplicateScanner::openRoot(ops, *resolved, snapshot.root);
                if (!root)
                    return false;
                Closing closingRoot(ops, *root);
                DuplicateFileReader reader(ops, stop);
                auto parent = reader.openParent(file, *root);
                if (!parent)
                    return false;
                Closing closingParent(ops, parent->first);
                auto fd = ops.openForReading(parent->first, parent->second);
                if (!fd)
                    return false;
                Closing closingFile(ops, *fd);
                // The check and the hash both use this one open descriptor, so they describe the
                // same file even if its name is given to another meanwhile.
                if (!reader.verify(*fd, file))
                    return false;
                DuplicateProgress record;
                const auto digest = reader.digestOpen(*fd, file, scanner.limits().contentBytes, record, {});
                if (!digest || *digest != group.checksum || stop.stop_requested())
                    return false;
                // The entry in the held folder must still be the checked file, and the folder must
                // still be where the path leads: a folder swapped for a link meanwhile moves nothing.
                const auto entry = ops.status(parent->first, parent->second);
                // The descriptor fixes the file that was hashed, but the move goes by name. If
                // inode 12 was hashed and the name now belongs to inode 15, the copy stays.
                if (!entry || entry->inode != file.stamp.inode || entry->device != file.stamp.device)
                    return false;
                if (!sameFolderAtPath(reader, ops, file, *root, parent->first))
                    return false;
                const QString path = (resolved->endsWith(QLatin1Char('/')) ? *resolved : *resolved + QLatin1Char('/')) +
                                     file.relativePath;
                return trash->moveEntryToTrash(parent->first, parent->second, path).has_value();
            }();
            if (moved) {
                ++outcome.moved;
                // Relative paths, as in the snapshot, which later drops these files from its
                // groups.
                outcome.movedPaths.insert(file.relativePath);
            } else {
                ++outcome.stayed;
            }
        }
    }
    return outcome;
}

// True means that a scan was asked for, not that it succeeded; during a move it is only queued. A
// cancelled dialog gives false.
bool DuplicateController::chooseFolderAndScan(QWidget* parent) {
    if (!m_enabled || m_scan.isRunning())
        return false;
    std::optional<QString> folder;
    if (m_deps.chooseFolder) {
        folder = m_deps.chooseFolder(parent);
    } else {
        folder = FolderPanel{QStringLiteral("Compare visible regular files in one local folder. TALVORN reads their "
                                            "contents without changing them."),
                             QStringLiteral("Find Duplicates")}
                     .choose(parent);
    }
    // The dialog ran its own loop: the module may be off, or a scan running, by now.
    if (!folder || !m_enabled || m_scan.isRunning())
        return false;
    scan(*folder, std::nullopt);
    return true;
}

void DuplicateController::rescan() {
    if (m_selectedFolder)
        scan(std::nullopt, m_selectedFolder);
}

// Every group counts all its files but one, whether or not a keeper is marked: groups of three and
// two files give 2 + 1 = 3. The lower bound keeps an empty group from taking one away.
qint64 DuplicateController::extraCopyCount() const {
    qint64 count = 0;
    if (m_snapshot)
        for (const DuplicateGroup& group : m_snapshot->groups)
            count += std::max<qint64>(0, group.files.size() - 1);
    return count;
}

// Skips the same groups as moveCopies, so the size covers what the move will try. Planned groups
// with 300 and 500 extra bytes give 800.
qint64 DuplicateController::plannedBytes(const QHash<QString, QString>& plan) const {
    if (!m_snapshot)
        return 0;
    qint64 total = 0;
    for (const DuplicateGroup& group : m_snapshot->groups) {
        const auto planned = plan.find(group.id());
        if (planned == plan.end())
            continue;
        if (std::none_of(group.files.begin(), group.files.end(), [&](const DuplicateFile& f) { return f.relativePath == *planned; }))
            continue;
        // A sum too large for the type is reported as its maximum instead of wrapping to a
        // negative size.
        if (__builtin_add_overflow(total, group.extraBytes(), &total))
            return std::numeric_limits<qint64>::max();
    }
    return total;
}

QString DuplicateController::moveConfirmationTitle() const {
    return QStringLiteral("Move %1 to the Trash?").arg(countedNoun(extraCopyCount(), QStringLiteral("copy"), QStringLiteral("copies")));
}

QString DuplicateController::moveConfirmationMessage(const QHash<QString, QString>& plan) const {
    // Only what the plan moves: sets whose clicked copy is no longer theirs keep every copy.
    return QStringLiteral("One copy of each set stays: the one marked Keep. About %1 goes to the Trash.")
        .arg(fileByteCount(plannedBytes(plan)));
}

// False means nothing was started and done is not called. True means the user agreed; the outcome
// comes later through the message and done.
bool DuplicateController::confirmAndMove(const QHash<QString, QString>& plan, QWidget* parent, std::function<void()> done) {
    if (!m_enabled || m_scan.isRunning() || m_moving || !m_snapshot || extraCopyCount() == 0)
        return false;
    const QString title = moveConfirmationTitle();
    const QString message = moveConfirmationMessage(plan);
    const QString label = QStringLiteral("Move to the Trash");
    bool confirmed = false;
    if (m_deps.confirm) {
        confirmed = m_deps.confirm(title, message, label);
    } else {
        QMessageBox box(QMessageBox::Warning, title, message, QMessageBox::Cancel, parent);
        QPushButton* move = box.addButton(label, QMessageBox::DestructiveRole);
        box.exec();
        // Anything but a click on the move button, Escape included, counts as no.
        confirmed = box.clickedButton() == move;
    }
    if (!confirmed)
        return false;
    // The question may have let other events run, so the state is tested again in there. If the
    // move can no longer start, done is called at once.
    moveExtraCopiesToTrash(plan, std::move(done));
    return true;
}

void DuplicateController::moveExtraCopiesToTrash(const QHash<QString, QString>& plan, std::function<void()> done) {
    // A refused move still calls done, so a caller waiting for it is not left hanging.
    if (!m_enabled || m_scan.isRunning() || !m_snapshot || m_moving) {
        if (done)
            done();
        return;
    }
    cancelReveal();
    m_moving = true;
    m_moveStop = std::stop_source();
    const std::stop_token stop = m_moveStop.get_token();
    // The worker reads its own copy, since results may be cleared on the main thread while files
    // are moving.
    const DuplicateSnapshot snapshot = *m_snapshot;
    Q_EMIT changed();
    QPointer<DuplicateController> self(this);
    std::shared_ptr<DuplicateScanner> scanner = m_deps.scanner;
    // Not shared like the scanner: the trash must outlive the job, which the destructor waits for.
    platform::Trash* trash = m_deps.trash;
    (void)QtConcurrent::run(&m_checkWorker, [self, scanner, trash, snapshot, plan, stop, done = std::move(done)] {
        MoveOutcome outcome = moveCopies(*scanner, trash, snapshot, plan, stop);
        if (!self)
            return;
        onMain(self.data(), [self, snapshot, outcome, done] {
            if (!self)
                return;
            // Lowered before done and the deferred calls, which test it and would otherwise be
            // refused or put off again.
            self->m_moving = false;
            // A result scanned since (another folder, or the same one again) keeps its files.
            if (self->m_snapshot && self->m_snapshot->root == snapshot.root && self->m_snapshot->completedAt == snapshot.completedAt)
                self->m_snapshot = self->m_snapshot->removing(outcome.movedPaths);
            const QString copies = outcome.moved == 1 ? QStringLiteral("1 copy") : QStringLiteral("%1 copies").arg(outcome.moved);
            self->m_message = outcome.stayed == 0
                                  ? QStringLiteral("Moved %1 to the Trash.").arg(copies)
                                  : QStringLiteral("Moved %1 to the Trash; %2 changed since the scan or couldn't be "
                                                   "moved, so they stayed.")
                                        .arg(copies)
                                        .arg(outcome.stayed);
            self->stateChanged();
            if (done)
                done();
            // Comes last, so listeners hear of the move's outcome before a waiting switch-off
            // clears it or a waiting scan replaces its message.
            self->afterMove();
        });
    });
}

void DuplicateController::afterMove() {
    // The list is emptied before its calls run, so one that is deferred again goes into the new
    // list and does not alter the one being walked.
    for (const std::function<void()>& work : std::exchange(m_afterMove, {}))
        work();
}

} // namespace talvorn
