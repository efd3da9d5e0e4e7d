#pragma once

#include "TALVORN/files/images/ClassicToolPieces.h"
#include "TALVORN/output/ArchiveRecords.h"
#include "TALVORN/files/video/VideoToolRecords.h"

#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QToolButton;
class QVBoxLayout;

namespace talvorn {

class ArchiveSelectableText;
class FileSizeLimitPicker;
class KitBorderedButton;
class KitText;
class VideoToolController;

// The classic page of the video tools: choose up to eight MOV or MP4 clips, set the container, the
// preset and an optional size target, prepare them, compare frames, play a prepared video and export
// the prepared bytes into a new folder. It keeps only which clip is selected; the rest is the
// controller's. Main thread only.
class VideoToolsView final : public QWidget {
    Q_OBJECT

public:
    struct Dependencies {
        VideoToolController& controller;
        // The panels; tests replace them. Empty / none: the user cancelled.
        std::function<QStringList(QWidget* parent)> chooseVideos = {};
        std::function<std::optional<QString>(QWidget* parent)> chooseDestination = {};
        // Makes the last export's Shelf button; null: none is offered.
        std::function<QWidget*()> addToShelf = {};
    };

    explicit VideoToolsView(Dependencies dependencies, QWidget* parent = nullptr);

    // "1920 × 1080 · 12.50 s · Stereo audio".
    static QString summary(const VideoToolInfo& info);
    // "Preparing Videos · Video 3 of 3", or the phase alone without a count.
    static QString progressText(const ArchiveProgress& progress);
    // The target field's byte count for the options.
    static qint64 targetFieldBytes(const VideoToolOptions& options);

    const std::optional<QUuid>& selection() const { return m_selection; }
    void select(const QUuid& id);
    KitBorderedButton* button(const QString& title) const;
    QComboBox* formatBox() const { return m_format; }
    QComboBox* presetBox() const { return m_preset; }
    QCheckBox* targetSwitch() const { return m_target; }
    QComboBox* scopeBox() const { return m_scope; }
    QLineEdit* nameField() const { return m_name; }
    // Every text the page shows now, one per line: what the user reads.
    QString shownText() const;
    void openDisclosures(bool open);

private:
    void refresh();
    void rebuildList();
    void writeOptions();

    VideoToolController& m_controller;
    Dependencies m_dependencies;
    std::optional<QUuid> m_selection;
    QList<QUuid> m_lastInputs;
    bool m_lastEnabled = false;
    bool m_refreshing = false;
    ClassicToolPieces::Buttons m_buttons;

    ClassicToolPieces::Frame m_frame;
    KitBorderedButton* m_keep = nullptr;
    QWidget* m_previewLine = nullptr;
    QProgressBar* m_previewSpinner = nullptr;
    KitText* m_previewText = nullptr;
    KitBorderedButton* m_showWindow = nullptr;
    KitBorderedButton* m_closePreview = nullptr;
    ArchiveSelectableText* m_message = nullptr;
    ArchiveSelectableText* m_action = nullptr;
    ArchiveSelectableText* m_playbackMessage = nullptr;
    ArchiveSelectableText* m_tracking = nullptr;
    QWidget* m_inputsRow = nullptr;
    KitBorderedButton* m_clear = nullptr;
    QWidget* m_optionsBox = nullptr;
    QComboBox* m_format = nullptr;
    KitText* m_presetTitle = nullptr;
    QComboBox* m_preset = nullptr;
    QCheckBox* m_target = nullptr;
    QComboBox* m_scope = nullptr;
    FileSizeLimitPicker* m_targetField = nullptr;
    KitText* m_help = nullptr;
    KitText* m_optionsIssue = nullptr;
    KitBorderedButton* m_prepare = nullptr;
    KitText* m_preparedAt = nullptr;
    QWidget* m_stale = nullptr;
    QWidget* m_empty = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listColumn = nullptr;
    QWidget* m_exportBox = nullptr;
    ArchiveSelectableText* m_destination = nullptr;
    QLineEdit* m_name = nullptr;
    KitBorderedButton* m_export = nullptr;
    KitText* m_nameIssue = nullptr;
    ArchiveSelectableText* m_planned = nullptr;
    QWidget* m_last = nullptr;
    KitText* m_lastTitle = nullptr;
    ArchiveSelectableText* m_lastPath = nullptr;
    KitText* m_lastCounts = nullptr;
    QToolButton* m_trackingToggle = nullptr;
    QWidget* m_trackingBox = nullptr;
    QCheckBox* m_track = nullptr;
    QCheckBox* m_awake = nullptr;
    QToolButton* m_limitsToggle = nullptr;
    QWidget* m_limits = nullptr;
};

} // namespace talvorn
