#pragma once

#include "TALVORN/kit/KitAnnouncement.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QProgressBar;
class QTableView;
class QToolButton;

namespace talvorn {

class ArchiveController;
class ArchivePreviewModel;
class KitBorderedButton;
class KitSegmentedControl;
class ArchiveSelectableText;
class KitText;

// The classic form of the Archives tool, for ZIPs only: choose the operation and the sources or the
// ZIP, search the preview table, choose the parent folder and a new name, follow the progress, and
// act on the last output. It keeps only its search, selection and focus; the rest is the
// controller's. Main thread only.
class ArchivesView final : public QWidget {
    Q_OBJECT

public:
    struct Dependencies {
        ArchiveController& controller;
        // The panels; tests replace them. Empty / none: the user cancelled.
        std::function<QStringList(QWidget* parent, bool create)> chooseSources = {};
        std::function<std::optional<QString>(QWidget* parent)> chooseDestination = {};
        // Makes the last output's "Add to Shelf…"; null: none is offered.
        std::function<QWidget*()> addToShelf = {};
    };

    explicit ArchivesView(Dependencies dependencies, QWidget* parent = nullptr);

    ArchivePreviewModel& preview() const { return *m_preview; }
    QLineEdit* searchField() const { return m_search; }
    QLineEdit* passwordField() const { return m_password; }
    QTableView* table() const { return m_table; }
    KitBorderedButton* mainButton() const { return m_start; }
    KitBorderedButton* cancelButton() const { return m_cancel; }
    KitBorderedButton* clearButton() const { return m_clear; }
    KitSegmentedControl* operation() const { return m_operation; }
    QString progressText() const;
    QString summaryText() const;
    QString captionText() const; // the shown caption lines, joined by newlines
    QWidget* limits() const { return m_limits; }
    void openLimits(bool open);

    // "<phase> · <n> of <total> items", or "<phase>…" before anything is counted.
    static QString progressLine(const QString& phase, qint64 completed, qint64 total);

private:
    void refresh();
    void refreshPreview();
    void refreshCaptions();
    void chooseSources();
    void chooseDestination();
    void clear();

    ArchiveController& m_controller;
    Dependencies m_dependencies;
    ArchivePreviewModel* m_preview = nullptr;
    // A job's outcome and an action's, each told to a screen reader as it appears.
    KitAnnouncement m_messageTold;
    KitAnnouncement m_actionTold;

    QWidget* m_cleanup = nullptr;
    ArchiveSelectableText* m_cleanupPath = nullptr;
    KitBorderedButton* m_keep = nullptr;
    QWidget* m_progressRow = nullptr;
    KitText* m_progressText = nullptr;
    ArchiveSelectableText* m_progressItem = nullptr;
    KitBorderedButton* m_cancel = nullptr;
    ArchiveSelectableText* m_message = nullptr;
    ArchiveSelectableText* m_actionMessage = nullptr;
    QWidget* m_off = nullptr;
    QWidget* m_on = nullptr;
    KitSegmentedControl* m_operation = nullptr;
    KitBorderedButton* m_clear = nullptr;
    KitBorderedButton* m_source = nullptr;
    QComboBox* m_compression = nullptr;
    QLineEdit* m_password = nullptr;
    QWidget* m_previewBlock = nullptr;
    QWidget* m_previewEmpty = nullptr;
    KitText* m_previewEmptyTitle = nullptr;
    KitText* m_previewEmptyText = nullptr;
    KitText* m_previewTitle = nullptr;
    KitText* m_summary = nullptr;
    QLineEdit* m_search = nullptr;
    QTableView* m_table = nullptr;
    ArchiveSelectableText* m_selected = nullptr;
    KitText* m_emptyMessage = nullptr;
    KitText* m_countLine = nullptr;
    QWidget* m_destinationBlock = nullptr;
    ArchiveSelectableText* m_destinationPath = nullptr;
    QLineEdit* m_name = nullptr;
    KitBorderedButton* m_start = nullptr;
    KitText* m_nameProblem = nullptr;
    ArchiveSelectableText* m_outputPath = nullptr;
    QWidget* m_lastOutput = nullptr;
    KitText* m_lastTitle = nullptr;
    ArchiveSelectableText* m_lastPath = nullptr;
    KitText* m_lastLine = nullptr;
    QToolButton* m_limitsToggle = nullptr;
    QWidget* m_limits = nullptr;

    QString m_selection;
    // What empties the search: another mode, another plan or ZIP, the module switched off.
    QString m_previewKey;
    bool m_wasEnabled = false;
};

} // namespace talvorn
