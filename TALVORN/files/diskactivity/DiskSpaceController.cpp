/*
 * Runs folder scans and reveal requests on worker threads and keeps the outcome, progress and
 * message for whoever listens to `changed`. `scan` takes or makes a folder reference on the
 * worker, runs the scanner and posts the result back to `finish` on the controller's own thread.
 * Scans carry a generation, and a posted result counts only while its generation is current and
 * the controller is enabled. The last snapshot stays in place until a new scan succeeds or the
 * results are dropped, and copying or revealing works only for entries that it holds.
 */
#include "TALVORN/files/diskactivity/DiskSpaceController.h"
#include "TALVORN/files/duplicates/FileNameText.h"

#include "TALVORN/vocabulary/FolderAccessing.h"
#include "platform/defaults/Defaults.h"

#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <fcntl.h>
#include <sys/stat.h>

namespace talvorn {

namespace {

const QString cancelledText = QStringLiteral("Scan cancelled. The last completed result is unchanged.");

// Queued, so the work runs from the target's event loop and not inside the caller. Qt discards it
// if the target is destroyed first.
template <typename Work>
void onMain(QObject* target, Work work) {
    QMetaObject::invokeMethod(target, std::move(work), Qt::QueuedConnection);
}

// Avoids a double slash for the root "/", and with an empty `relative` it gives the root with a
// closing slash, which `reveal` uses as a prefix.
QString joined(const QString& root, const QString& relative) {
    return (root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/')) + relative;
}

} // namespace

DiskSpaceController::DiskSpaceController(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies)) {
    // One thread per pool runs jobs of a kind one after another, and separate pools let a reveal
    // start without waiting for a scan job to end.
    m_scanWorker.setMaxThreadCount(1);
    m_revealWorker.setMaxThreadCount(1);
    const auto stored = m_deps.defaults.value(metricKey);
    // A missing or unknown stored value falls back to the logical size.
    m_metric = stored && stored->toString() == toString(DiskSpaceMetric::allocated) ? DiskSpaceMetric::allocated
                                                                                    : DiskSpaceMetric::logical;
}

// Both stops are requested before the first wait, so the workers wind down side by side. Waiting
// in the body lets them end while the members still exist.
DiskSpaceController::~DiskSpaceController() {
    m_scan.requestStop();
    m_revealStop.request_stop();
    m_scanWorker.waitForDone();
    m_revealWorker.waitForDone();
}

// For changes that can alter `runtimeState`; progress, metric and message updates emit only
// `changed`.
void DiskSpaceController::stateChanged() {
    Q_EMIT changed();
    if (onStateChanged)
        onStateChanged();
}

// The choice takes effect even if it cannot be saved, since the result of the write is ignored.
void DiskSpaceController::setMetric(DiskSpaceMetric metric) {
    m_metric = metric;
    (void)m_deps.defaults.setValue(metricKey, toString(metric));
    Q_EMIT changed();
}

ModuleRuntimeState DiskSpaceController::runtimeState() const {
    return m_scan.runtimeState(m_enabled, m_failed);
}

void DiskSpaceController::setEnabled(bool enabled) {
    // Set first, so that results already queued find the controller disabled and do nothing.
    m_enabled = enabled;
    if (!enabled) {
        // The order matters: `cancelScan` may leave its message, which `dropResults` then clears.
        cancelScan();
        dropResults();
    }
    stateChanged();
}

// Does not touch a running scan, so callers deal with that first: `setEnabled` cancels it and
// `clear` refuses to run.
void DiskSpaceController::dropResults() {
    m_revealStop.request_stop();
    m_snapshot.reset();
    m_selectedFolder.reset();
    m_message.reset();
    m_failed = false;
    m_progress = {};
}

QString DiskSpaceController::failureText(const DiskSpaceFailure& failure) {
    // `kind` decides which of the two error members applies.
    if (failure.kind == DiskSpaceFailure::Kind::diskSpace)
        return errorDescription(failure.error);
    switch (failure.folder) {
    case FolderFavoritesError::unavailable:
    case FolderFavoritesError::changed:
        return QStringLiteral("The selected folder or disk is unavailable or has changed. Use Choose Folder or Disk to select "
                              "the intended location again.");
    case FolderFavoritesError::identityUnavailable:
        return QStringLiteral("This folder does not provide a usable identity. Use Choose Folder or Disk to select another location.");
    case FolderFavoritesError::chooseFolder:
        return QStringLiteral("Choose an accessible folder or disk root. Applications and file packages cannot be used as scan roots.");
    default:
        return QStringLiteral("The selected location could not be verified. Use Choose Folder or Disk to select it again.");
    }
}

// `reference` wins if both arguments are given, and with neither the scan ends in
// `localFolderRequired`. A call while disabled or during another scan does nothing.
void DiskSpaceController::scan(const std::optional<QString>& folder, const std::optional<SavedFolderReference>& reference) {
    if (!m_enabled || m_scan.isRunning())
        return;
    // A reveal still under way belongs to the earlier result.
    m_revealStop.request_stop();
    const auto [generation, stop] = m_scan.start();
    m_failed = false;
    m_message.reset();
    m_progress = {};
    stateChanged();
    QPointer<DiskSpaceController> self(this);
    const DiskSpaceScanner::Progress progress =
        m_scan.reporter<DiskSpaceProgress>(this, generation, [this](const DiskSpaceProgress& now) {
            if (m_enabled) {
                m_progress = now;
                Q_EMIT changed();
            }
        });
    (void)QtConcurrent::run(&m_scanWorker, [self, scanner = m_deps.scanner, access = m_deps.access, folder, reference, generation,
                                            stop, progress] {
        // Starts as the failure for the case that neither argument is given.
        std::expected<SavedFolderReference, DiskSpaceFailure> made = std::unexpected(DiskSpaceFailure::of(DiskSpaceError::localFolderRequired));
        if (reference) {
            made = *reference;
        } else if (folder) {
            auto fresh = access->makeReference(*folder, stop);
            made = fresh ? std::expected<SavedFolderReference, DiskSpaceFailure>(*fresh)
                         : std::unexpected(DiskSpaceFailure::of(fresh.error()));
        }
        if (!made) {
            if (self)
                onMain(self.data(), [self, generation, failure = made.error()] {
                    if (self)
                        self->finish(generation, std::unexpected(failure));
                });
            return;
        }
        // Posted before the scan begins, so the chosen folder shows while it runs; the snapshot
        // changes only in `finish`.
        if (self)
            onMain(self.data(), [self, generation, chosen = *made] {
                if (self && self->m_scan.isCurrent(generation) && self->m_enabled) {
                    self->m_selectedFolder = chosen;
                    Q_EMIT self->changed();
                }
            });
        auto result = scanner->scan(*made, progress, stop);
        if (self)
            onMain(self.data(), [self, generation, result = std::move(result)]() mutable {
                // The lambda is `mutable` so that the snapshot can be moved on and need not be
                // copied.
                if (self)
                    self->finish(generation, std::move(result));
            });
    });
}

void DiskSpaceController::finish(QUuid generation, std::expected<DiskSpaceSnapshot, DiskSpaceFailure> result) {
    // Must come before `m_scan.finish()`, or an outdated result would end the scan that replaced
    // it.
    if (!m_scan.isCurrent(generation) || !m_enabled)
        return;
    m_scan.finish();
    if (result) {
        m_snapshot = std::move(*result);
        // From here on the root recorded by the scan is the selection, in place of the reference
        // it was started with.
        m_selectedFolder = m_snapshot->root;
        m_message = m_snapshot->isIncomplete()
                        ? QStringLiteral("Partial scan finished. Some content could not be included; review Scan Details.")
                        : QStringLiteral("Scan finished.");
    } else if (result.error().isCancelled()) {
        // Cancelling is not a failure, so `runtimeState` is not given one.
        m_failed = false;
        m_message = cancelledText;
    } else {
        m_failed = true;
        m_message = QStringLiteral("Scan failed. ") + failureText(result.error()) + QStringLiteral(" The last completed result is unchanged.");
    }
    stateChanged();
}

void DiskSpaceController::cancelScan() {
    if (m_scan.cancel())
        m_message = cancelledText;
    stateChanged();
}

void DiskSpaceController::clear() {
    if (m_scan.isRunning())
        return;
    m_scan.forget();
    dropResults();
    stateChanged();
}

bool DiskSpaceController::holds(const DiskSpaceEntry& entry) const {
    if (!m_snapshot)
        return false;
    // Only the list for the entry's kind is searched, so an entry kept from an earlier snapshot is
    // refused unless an equal one is still there.
    return (entry.isDirectory ? m_snapshot->directories : m_snapshot->files).contains(entry);
}

// Uses the root's path as last known and does not look at the disk, unlike `reveal`, which
// resolves the root anew.
std::optional<QString> DiskSpaceController::scannedPath(const DiskSpaceEntry& entry) const {
    if (!m_snapshot)
        return std::nullopt;
    return joined(m_snapshot->root.lastKnownPath, entry.relativePath);
}

void DiskSpaceController::copyPath(const DiskSpaceEntry& entry) {
    if (!m_enabled || !holds(entry))
        return;
    // `holds` has shown that a snapshot exists, so `scannedPath` has a value here. A missing
    // `copyText` counts as a failed copy.
    const bool copied = m_deps.copyText && m_deps.copyText(*scannedPath(entry));
    m_message = copied ? QStringLiteral("Scanned path copied.") : QStringLiteral("The path could not be copied. Try again.");
    Q_EMIT changed();
}

void DiskSpaceController::reveal(const DiskSpaceEntry& entry) {
    if (!m_enabled || m_scan.isRunning() || !holds(entry))
        return;
    m_revealStop.request_stop();
    // A stop source cannot be reset, so each reveal gets a new one; the token of the one before
    // stays stopped.
    m_revealStop = std::stop_source();
    const std::stop_token stop = m_revealStop.get_token();
    const QUuid generation = m_scan.generation();
    QPointer<DiskSpaceController> self(this);
    (void)QtConcurrent::run(&m_revealWorker, [self, access = m_deps.access, root = m_snapshot->root, entry, generation, stop] {
        std::expected<QString, DiskSpaceFailure> found = std::unexpected(DiskSpaceFailure::of(DiskSpaceError::unavailableItem));
        if (const auto resolved = access->resolve(root, stop); !resolved) {
            found = std::unexpected(DiskSpaceFailure::of(resolved.error()));
        } else {
            // The item by its own bytes; a name that is not UTF-8 cannot travel as a file manager's
            // path, so the folder holding it is shown instead.
            const QByteArray bytes = QFile::encodeName(joined(*resolved, QString())) + fileNameBytes(entry.relativePath);
            struct stat status {};
            // Looks at the item itself and does not follow a link, so a link whose target is gone
            // can still be revealed. If the call fails, `found` keeps `unavailableItem`.
            if (::fstatat(AT_FDCWD, bytes.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
                QString shown = entry.relativePath;
                // Drops the last part until the rest is the same in UTF-8 as on disk. If only "x"
                // in "docs/x/y" is not UTF-8, this goes through "docs/x" to "docs"; if even the
                // first part is not, the root is shown.
                while (fileNameBytes(shown) != shown.toUtf8() && shown.contains(QLatin1Char('/')))
                    shown = shown.section(QLatin1Char('/'), 0, -2);
                found = fileNameBytes(shown) == shown.toUtf8() ? joined(*resolved, shown) : *resolved;
            }
        }
        if (self)
            onMain(self.data(), [self, found, generation, stop] {
                // Checked again on the controller's thread, since a newer reveal, a scan or
                // disabling may have come while this one was queued.
                if (!self || !self->m_enabled || !self->m_scan.isCurrent(generation) || stop.stop_requested())
                    return;
                if (found) {
                    if (self->m_deps.reveal)
                        self->m_deps.reveal(*found);
                    self->m_message = QStringLiteral("Asked the file manager to reveal the current item at this scanned path.");
                } else {
                    self->m_message = QStringLiteral("Could not reveal the item. ") + failureText(found.error());
                }
                Q_EMIT self->changed();
            });
    });
}

} // namespace talvorn
