#pragma once

#include "TALVORN/output/ExportTracking.h"
#include "TALVORN/output/ArchiveCancellation.h"
#include "TALVORN/output/ArchiveDestination.h"
#include "TALVORN/output/ArchiveRecords.h"
#include "TALVORN/output/FilePreviewSchedule.h"
#include "TALVORN/output/FileToolRunner.h"
#include "TALVORN/files/pdf/PDFToolError.h"
#include "TALVORN/files/pdf/PDFToolRecords.h"
#include "TALVORN/vocabulary/ModuleEnums.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QUuid>

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace talvorn {

class PDFToolEngine;

// What a job of the PDF tools ends with.
using PDFToolJobOutcome =
    std::expected<std::variant<PDFToolWorkspace, PDFToolPreview, ArchiveDestination, ArchiveOutput>, PDFToolFailure>;

// The one model of the PDF tools: the sources and their pages in the user's arrangement with twenty
// undo steps, the options, the last preview, the destination and the last output, with at most one
// titled job at a time whose work runs on the PDF engine. Main thread only. Progress of a job that
// ended or was replaced is dropped; a job holds the controller weakly.
class PDFToolController final : public QObject, public FileToolRunner<PDFToolJobOutcome> {
    Q_OBJECT

public:
    static constexpr int historyLimit = 20;

    struct Dependencies {
        std::shared_ptr<PDFToolEngine> engine;
        // Shows one item in the file manager without waiting. Null: nothing is revealed.
        std::function<void(const QString& path)> reveal = {};
        // Puts plain text on the clipboard; answers whether it was taken. Null: never copied.
        std::function<bool(const QString& text)> copyText = {};
    };

    explicit PDFToolController(Dependencies dependencies, QObject* parent = nullptr);
    ~PDFToolController() override;

    // Called after every change that can alter `runtimeState`; set by the application model.
    std::function<void()> onStateChanged;
    // Starts tracking an export job as a task; set by the application model (none: exports are never
    // tracked).
    ExportTracking trackExport;

    const QList<PDFToolSource>& sources() const { return m_sources; }
    const QList<PDFToolPage>& pages() const { return m_pages; }
    int undoCount() const { return int(m_history.size()); }
    const std::optional<PDFToolPreview>& preview() const { return m_preview; }
    const std::optional<ArchiveDestination>& destination() const { return m_destination; }
    const PDFToolOptions& options() const { return m_options; }

    // The views and the file tools' recipes write it at any time.
    void setOptions(const PDFToolOptions& options);

    // Refuses (none, nothing changed) while off, busy, quitting or while a clean-up notice waits.
    std::optional<Task> runJob(const QString& title, bool tracked, Work work);
    // "Reading PDFs": the chosen files replace the sources and pages.
    std::optional<Task> readPages(const QStringList& paths);
    // "Checking Destination".
    std::optional<Task> checkDestination(const QString& folder);
    std::optional<Task> preparePreview();
    std::optional<Task> exportPreview();
    // The partial output's notice was read: the tool works again.
    void keepPartialOutput() { dismissCleanupIssue(); }

    bool canPreparePreview() const;
    bool isPreviewCurrent() const;
    bool canExport() const;
    std::optional<QString> plannedOutputPath() const;

    // The page arrangement. Every edit ends in `commitPages`; all are refused while a job runs.
    void movePage(const QUuid& id, int offset);
    void turnPage(const QUuid& id, bool clockwise);
    std::optional<QUuid> duplicatePage(const QUuid& id);
    void removePage(const QUuid& id);
    void keepPages(const QString& rangeText);
    void undo();
    void commitPages(const QList<PDFToolPage>& pages);

    // Pending for the quit: a job runs or a partial-output notice waits.
    bool hasPendingWork() const { return isBusy() || cleanupIssue().has_value(); }

    static QString defaultOutputName() { return QStringLiteral("Combined.pdf"); }

    // The studio's automatic preview, kept here so that a wait still pending when the page closes can
    // only start what the controller allows. Without a destination, the folder of the first source is
    // checked once for these sources: a folder the output rules refuse is not asked about again until
    // the sources change. Otherwise a preview starts `previewDelay` after the last call, unless the
    // same pages, turns and options were already tried.
    static constexpr int previewDelayMilliseconds = 600;
    void scheduleAutomaticPreview();
    // Choosing, adding or clearing PDFs lets the same arrangement be tried again.
    void clearAttempted() { m_schedule.clearAttempted(); }
    bool isPreviewScheduled() const { return m_schedule.isScheduled(); }
    // The pages with their turns and the options: what a preview was tried for.
    QString attemptKey() const;

Q_SIGNALS:
    // Any published value other than `progress` changed.
    void stateChanged();
    void progressChanged();

private:
    bool canEdit() const;
    void applyResult(const Result& result, bool cancelled);
    void editFailed(const PDFToolError& error);

    std::shared_ptr<PDFToolEngine> m_engine;

    QList<PDFToolSource> m_sources;
    QList<PDFToolPage> m_pages;
    QList<QList<PDFToolPage>> m_history;
    std::optional<PDFToolPreview> m_preview;
    std::optional<ArchiveDestination> m_destination;
    PDFToolOptions m_options;

    FilePreviewSchedule m_schedule{this, previewDelayMilliseconds,
                                   [this] { return canPreparePreview() && !isPreviewCurrent(); },
                                   [this] { preparePreview(); }};
};

} // namespace talvorn
