/*
 * Runs location checks and folder scans on a worker thread, one at a time, and publishes their
 * outcome on the main thread. beginWork gives out a generation number, the worker carries it along
 * with a stop token, and its queued callbacks change state only while isCurrent accepts that
 * number. Stopping raises the generation, so a worker that ignores the stop request still can't
 * publish its result. Reveals run beside this without marking the module busy and have a stop
 * source of their own.
 */
#include "TALVORN/automation/modeldata/ModelDataController.h"

#include "TALVORN/automation/modeldata/ModelStoreLocator.h"
#include "TALVORN/vocabulary/DiskSpaceScanning.h"
#include "TALVORN/vocabulary/FolderAccessing.h"
#include "TALVORN/vocabulary/FolderFavoritesError.h"
#include "platform/defaults/Defaults.h"

#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {

namespace {

const QString cancelledText = QStringLiteral("Cancelled. Previous results are unchanged.");
const QString folderText =
    QStringLiteral("The folder could not be verified or has changed. Use Choose Folder to select the intended location again.");

// Queued with the target as context: the work runs in the target's event loop and is discarded if
// the target is destroyed first.
template <typename Work>
void onMain(QObject* target, Work work) {
    QMetaObject::invokeMethod(target, std::move(work), Qt::QueuedConnection);
}

QString reasonOf(const DiskSpaceFailure& failure) {
    return failure.kind == DiskSpaceFailure::Kind::folder ? folderText : errorDescription(failure.error);
}

QString joined(const QString& root, const QString& relative) {
    return (root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/')) + relative;
}

} // namespace

ModelDataController::ModelDataController(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies)) {
    // A missing or unknown value falls back to the logical size. The text compared here has to
    // stay equal to what toString gives for the allocated metric, or the stored choice is no
    // longer recognised.
    const auto stored = m_deps.defaults.value(metricKey);
    m_metric = stored && stored->toString() == QStringLiteral("Allocated Size") ? DiskSpaceMetric::allocated
                                                                                : DiskSpaceMetric::logical;
}

// Asks the workers to stop without waiting for them. They hold their own shared pointers to the
// services, so those can outlive the controller.
ModelDataController::~ModelDataController() {
    m_stop.request_stop();
    m_revealStop.request_stop();
}

void ModelDataController::changed() {
    emit stateChanged();
    if (onStateChanged)
        onStateChanged();
}

void ModelDataController::setMessage(const std::optional<QString>& message) {
    m_message = message;
    emit messageChanged();
}

void ModelDataController::setMetric(DiskSpaceMetric metric) {
    m_metric = metric;
    static_cast<void>(m_deps.defaults.setValue(metricKey, toString(metric)));
    emit metricChanged();
}

ModuleRuntimeState ModelDataController::runtimeState() const {
    if (!m_enabled)
        return ModuleRuntimeState::disabled;
    if (m_busy)
        return ModuleRuntimeState::active;
    return m_failed ? ModuleRuntimeState::failed : ModuleRuntimeState::ready;
}

// Call it only when no check or scan is running: it replaces the stop source without stopping the
// old one, which can't be reset once used. The report and locations stay untouched, as the
// messages about unchanged previous results say.
quint64 ModelDataController::beginWork(bool checking) {
    m_revealStop.request_stop();
    m_stop = std::stop_source();
    ++m_generation;
    m_busy = true;
    m_checking = checking;
    m_failed = false;
    m_message.reset();
    m_progress = {};
    changed();
    emit messageChanged();
    emit progressChanged();
    return m_generation;
}

// Leaves m_failed alone: beginWork cleared it, and finishWithFailure sets it beforehand so that
// listeners already see the right runtimeState.
void ModelDataController::finishWork(const std::optional<QString>& message) {
    m_busy = false;
    m_checking = false;
    m_message = message;
    changed();
    emit messageChanged();
}

void ModelDataController::finishWithFailure(const QString& reason, bool cancelled, quint64 token) {
    if (!isCurrent(token))
        return;
    // A cancel is not a failure, so runtimeState goes back to ready.
    m_failed = !cancelled;
    finishWork(cancelled ? cancelledText : QStringLiteral("Could not finish. ") + reason + QStringLiteral(" Previous results are unchanged."));
}

bool ModelDataController::checkLocations() {
    if (!m_enabled || m_busy)
        return false;
    const quint64 token = beginWork(true);
    QPointer<ModelDataController> self(this);
    (void)QtConcurrent::run([self, locator = m_deps.locator, stop = m_stop.get_token(), token] {
        auto checked = locator->checkLocations(stop);
        if (self)
            onMain(self.data(), [self, token, stop, checked = std::move(checked)] {
                if (!self || !self->isCurrent(token))
                    return;
                // No result counts as a cancel: the earlier locations stay, and the reason is
                // empty because the cancelled text doesn't use it.
                if (!checked || stop.stop_requested()) {
                    self->finishWithFailure({}, true, token);
                    return;
                }
                self->m_locations = *checked;
                self->finishWork(QStringLiteral(
                    "Checked the three conventional locations. Select Scan to measure one, or choose a custom folder."));
            });
    });
    return true;
}

bool ModelDataController::scanLocation(ModelStoreKind kind) {
    // The list is empty until checkLocations has finished, so a check has to come first; a store
    // without a reference can't be scanned.
    const auto found = std::ranges::find(m_locations, kind, &ModelStoreLocation::kind);
    if (found == m_locations.end() || !found->reference)
        return false;
    return scan(std::nullopt, found->reference, kind);
}

bool ModelDataController::scan(const std::optional<QString>& folder, const std::optional<SavedFolderReference>& reference,
                               std::optional<ModelStoreKind> kind) {
    if (!m_enabled || m_busy)
        return false;
    const quint64 token = beginWork(false);
    QPointer<ModelDataController> self(this);
    (void)QtConcurrent::run([self, scanner = m_deps.scanner, access = m_deps.access, folder, reference, kind, token,
                             stop = m_stop.get_token()] {
        // Starts as an error, so a call with neither reference nor folder still returns true and
        // then ends as a failure through the usual path.
        std::expected<SavedFolderReference, DiskSpaceFailure> made =
            std::unexpected(DiskSpaceFailure::of(DiskSpaceError::localFolderRequired));
        if (reference) {
            made = *reference;
        } else if (folder) {
            auto fresh = access->makeReference(*folder, stop);
            made = fresh ? std::expected<SavedFolderReference, DiskSpaceFailure>(*fresh)
                         : std::unexpected(DiskSpaceFailure::of(fresh.error()));
        }
        if (!made) {
            if (self)
                onMain(self.data(), [self, token, failure = made.error()] {
                    if (self)
                        self->finishWithFailure(reasonOf(failure), failure.isCancelled(), token);
                });
            return;
        }
        if (self)
            onMain(self.data(), [self, token, kind, chosen = *made] {
                // The selection changes before the scan ends. If the scan then fails,
                // m_selectedFolder names the new folder while m_report still describes the old
                // one; reveal and copyPath use the report's root.
                if (self && self->isCurrent(token)) {
                    self->m_selectedFolder = chosen;
                    self->m_selectedKind = kind;
                    emit self->stateChanged();
                }
            });
        const auto progress = [self, token](const DiskSpaceProgress& now) {
            if (self)
                onMain(self.data(), [self, token, now] {
                    // finishWork doesn't raise the generation, so m_busy is tested too: it drops
                    // progress that arrives after the result.
                    if (self && self->isCurrent(token) && self->m_busy) {
                        self->m_progress = now;
                        emit self->progressChanged();
                    }
                });
        };
        auto result = scanner->scan(*made, progress, stop);
        if (self)
            onMain(self.data(), [self, token, kind, result = std::move(result)] {
                if (!self || !self->isCurrent(token))
                    return;
                if (!result) {
                    self->finishWithFailure(reasonOf(result.error()), result.error().isCancelled(), token);
                    return;
                }
                // An incomplete scan replaces the report as well; a failed one has returned above
                // and leaves it.
                self->m_report = ModelDataReport::build(*result, kind);
                self->m_selectedFolder = result->root;
                self->finishWork(result->isIncomplete()
                                     ? QStringLiteral("Partial scan finished. Review Scan Details for missing coverage.")
                                     : QStringLiteral("Scan finished. Sizes describe the selected folder at the scan time."));
            });
    });
    return true;
}

// After this no callback of the old work passes isCurrent, so finishWork won't run for it. The
// caller has to clear m_busy itself, or later checks and scans would be refused.
void ModelDataController::stopWork() {
    ++m_generation;
    m_stop.request_stop();
    m_revealStop.request_stop();
}

void ModelDataController::cancelScan() {
    stopWork();
    // Tested before the flag is cleared, so that an idle controller keeps its message.
    if (m_busy)
        setMessage(cancelledText);
    m_busy = false;
    m_checking = false;
    changed();
}

void ModelDataController::clearResults() {
    if (m_busy)
        return;
    // No scan is running at this point, but a reveal may be, and its message would otherwise
    // appear after the clearing.
    stopWork();
    m_locations.clear();
    m_report.reset();
    m_selectedFolder.reset();
    m_selectedKind.reset();
    m_progress = {};
    m_failed = false;
    setMessage(std::nullopt);
    changed();
}

void ModelDataController::setEnabled(bool enabled) {
    m_enabled = enabled;
    if (!enabled) {
        // Raising the generation matters although isCurrent also tests m_enabled: after off and on
        // again, an old result would otherwise be accepted.
        stopWork();
        m_busy = false;
        m_checking = false;
        m_locations.clear();
        m_report.reset();
        m_selectedFolder.reset();
        m_selectedKind.reset();
        m_failed = false;
        m_progress = {};
        setMessage(std::nullopt);
    }
    changed();
}

// Compared by value with the current report, so an item kept from an earlier one passes only if an
// equal item is still there.
bool ModelDataController::holds(const ModelDataItem& item) const {
    return m_report && m_report->items.contains(item);
}

void ModelDataController::reveal(const ModelDataItem& item) {
    if (!m_enabled || m_busy || !holds(item))
        return;
    // Two reveals can share a generation, so the token doesn't tell them apart. Stopping the
    // earlier one and testing its stop token in the callback lets just the latest set the message.
    m_revealStop.request_stop();
    m_revealStop = std::stop_source();
    const quint64 token = m_generation;
    QPointer<ModelDataController> self(this);
    // Resolving the root and looking for the item read the disk: off the main thread.
    (void)QtConcurrent::run([self, access = m_deps.access, root = m_report->scan.root, relative = item.entry.relativePath, token,
                             stop = m_revealStop.get_token()] {
        const auto folder = access->resolve(root, stop);
        std::optional<QString> target;
        QString failure;
        if (!folder) {
            failure = folderText;
        } else {
            const QString path = joined(*folder, relative);
            // exists follows links and is false for a broken one, which is still an entry in its
            // folder; isSymLink lets it through.
            if (QFileInfo(path).exists() || QFileInfo(path).isSymLink())
                target = path;
            else
                failure = errorDescription(DiskSpaceError::unavailableItem);
        }
        if (self)
            onMain(self.data(), [self, token, stop, target, failure] {
                if (!self || !self->isCurrent(token) || stop.stop_requested())
                    return;
                if (target && self->m_deps.reveal) {
                    self->m_deps.reveal(*target);
                    self->setMessage(QStringLiteral("Asked the file manager to reveal the current item at the scanned path."));
                } else {
                    self->setMessage(QStringLiteral("Could not reveal the item. ") + failure);
                }
            });
    });
}

void ModelDataController::copyPath(const ModelDataItem& item) {
    if (!m_enabled || !holds(item))
        return;
    // Built from the last known root path without resolving it or looking at the disk, so it stays
    // on the main thread and also works during a new scan.
    const QString path = joined(m_report->scan.root.lastKnownPath, item.entry.relativePath);
    const bool copied = m_deps.copyText && m_deps.copyText(path);
    setMessage(copied ? QStringLiteral("Scanned path copied.") : QStringLiteral("The path could not be copied. Try again."));
}

std::expected<QByteArray, ModelDataExportError> ModelDataController::exportReportData() const {
    // Refused during work even though the previous report is still held.
    if (!m_enabled || m_busy || !m_report)
        return std::unexpected(ModelDataExportError::noResult);
    return exportModelData(*m_report);
}

void ModelDataController::finishExport(const std::expected<QString, QString>& saved) {
    // An outcome that arrives after the module went off leaves no message behind.
    if (!m_enabled)
        return;
    setMessage(saved ? QStringLiteral("Model data report exported.") : QStringLiteral("Could not export the report. ") + saved.error());
}

} // namespace talvorn
