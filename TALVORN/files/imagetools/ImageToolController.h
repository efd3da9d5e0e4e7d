#pragma once

#include "TALVORN/output/ExportTracking.h"
#include "TALVORN/output/FilePreviewSchedule.h"
#include "TALVORN/files/imagetools/ImageToolFailure.h"
#include "TALVORN/files/imagetools/ImageToolRecords.h"
#include "TALVORN/output/ArchiveCancellation.h"
#include "TALVORN/output/ArchiveDestination.h"
#include "TALVORN/output/ArchiveRecords.h"
#include "TALVORN/output/FileToolRunner.h"
#include "TALVORN/vocabulary/ModuleEnums.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QStringList>
#include <QUuid>

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace talvorn {

namespace platform {
class Defaults;
}

class ImageToolEngine;

// What a job of the image tool ends with.
using ImageToolJobOutcome =
    std::expected<std::variant<QList<ImageToolInput>, ImageToolPreview, ArchiveDestination, ArchiveOutput>, ImageToolFailure>;

// The one model of the image tool: the pictures read in, the options, the preview, the destination
// and the last output, with at most one titled job at a time whose work runs on the image engine.
// Main thread only. Progress reports of a job that ended or was replaced are dropped; a job holds the
// controller weakly, so a controller that goes away applies nothing.
class ImageToolController final : public QObject, public FileToolRunner<ImageToolJobOutcome> {
    Q_OBJECT

public:
    static constexpr const char* optionsKey = "talvorn.images.options.v1";

    struct Dependencies {
        platform::Defaults& defaults;
        std::shared_ptr<ImageToolEngine> engine;
        // Shows one item in the file manager without waiting. Null: nothing is revealed.
        std::function<void(const QString& path)> reveal = {};
        // Puts plain text on the clipboard; answers whether it was taken. Null: never copied.
        std::function<bool(const QString& text)> copyText = {};
    };

    explicit ImageToolController(Dependencies dependencies, QObject* parent = nullptr);
    ~ImageToolController() override;

    // Called after every change that can alter `runtimeState`; set by the application model.
    std::function<void()> onStateChanged;
    // Starts tracking an export job as a task; set by the application model (none: exports are never
    // tracked).
    ExportTracking trackExport;

    const QList<ImageToolInput>& inputs() const { return m_inputs; }
    const std::optional<ImageToolPreview>& preview() const { return m_preview; }
    const std::optional<ArchiveDestination>& destination() const { return m_destination; }
    const ImageToolOptions& options() const { return m_options; }

    // The pages and recipes set them directly; `saveOptions` stores them.
    void setOptions(const ImageToolOptions& options);

    // Refuses (none, nothing changed) while off, busy, quitting or while a clean-up notice waits.
    std::optional<Task> runJob(const QString& title, Work work);
    std::optional<Task> load(const QStringList& paths);
    std::optional<Task> chooseDestination(const QString& folder);
    std::optional<Task> preparePreview();
    std::optional<Task> exportPreview();

    void removeInput(const QUuid& id);
    // Stores valid options; an undecodable stored record is first kept under the key's ".recovery".
    void saveOptions();

    bool canPreparePreview() const;
    bool isPreviewCurrent() const;
    bool canExport() const;
    std::optional<QString> outputNameIssue() const;
    std::optional<QString> plannedOutputPath() const;
    // The files the last export wrote, in the preview's order: inside its folder, so that showing
    // them opens that folder rather than the one it was made in. Empty without an output.
    QStringList outputFiles() const;

    static QString defaultOutputName() { return QStringLiteral("Converted Images"); }
    // "Converted Images", else the first free "Converted Images N" in the folder up to 999 (that
    // last one when every name is taken).
    static QString freeOutputName(const QString& folder);

    // The studio's automatic preview, kept here so that a wait still pending when the page closes
    // can only start what the controller allows. Without a destination the first picture's folder is
    // checked once; otherwise a preview starts `previewDelay` after the last call, unless the same
    // pictures and options were already tried.
    static constexpr int previewDelayMilliseconds = 450;
    void scheduleAutomaticPreview();
    // Adding pictures and clearing let the same pictures and options be tried again.
    void clearAttempted();
    bool isPreviewScheduled() const { return m_schedule.isScheduled(); }
    // While a recipe drives the tool through its steps, the studio's automatic jobs stay off: one of
    // them slipping in between two steps would make the recipe's next step be refused.
    void setHeldByRecipe(bool held);
    bool isHeldByRecipe() const { return m_heldByRecipe; }

Q_SIGNALS:
    // Any published value other than `progress` changed.
    void stateChanged();
    void progressChanged();

private:
    void applyResult(const Result& result, bool cancelled);
    QString attemptKey() const;
    QStringList m_outputFiles;

    platform::Defaults& m_defaults;
    std::shared_ptr<ImageToolEngine> m_engine;

    QList<ImageToolInput> m_inputs;
    std::optional<ImageToolPreview> m_preview;
    std::optional<ArchiveDestination> m_destination;
    ImageToolOptions m_options;

    bool m_heldByRecipe = false;

    FilePreviewSchedule m_schedule{this, previewDelayMilliseconds,
                                   [this] { return !m_heldByRecipe && canPreparePreview() && !isPreviewCurrent(); },
                                   [this] { preparePreview(); }};
};

} // namespace talvorn
