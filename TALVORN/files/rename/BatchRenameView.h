#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QProgressBar;
class QStackedWidget;
class QTableWidget;

namespace talvorn {
class KitBorderedButton;
class KitText;
}

namespace talvorn::files {

class BatchRenameController;
class RenameOptionsView;

// The full batch rename page: choose files, set every option, preview every new name, rename after a
// confirmation, and review, undo, export or clear the last batch's record. Everything shown is the
// controller's; the page keeps nothing but what it is asking.
class BatchRenameView final : public QWidget {
public:
    // Asks the user to confirm `title`; false when they did not.
    using Confirmation = std::function<bool(QWidget* parent, const QString& title, const QString& text,
                                            const QString& confirm, bool destructive)>;

    struct Dependencies {
        BatchRenameController& controller;
        // The panels and confirmations; tests replace them. Empty / none / false: the user cancelled.
        std::function<QStringList(QWidget* parent)> chooseFiles = {};
        std::function<std::optional<QString>(QWidget* parent)> chooseExport = {};
        Confirmation confirm = {};
    };

    explicit BatchRenameView(Dependencies dependencies, QWidget* parent = nullptr);

    // The panels as the desktop shows them.
    static QStringList chooseFilesPanel(QWidget* parent);
    static std::optional<QString> exportPanel(QWidget* parent);
    static bool confirmPanel(QWidget* parent, const QString& title, const QString& text, const QString& confirm,
                             bool destructive);

    void chooseFiles();
    void confirmApply();
    // Takes the files of the preview rows selected now out of the batch.
    void removeSelectedFiles();
    void confirmUndo();
    void confirmClear();
    void exportRecord();

    RenameOptionsView* options() const { return m_options; }
    QAbstractButton* previewButton() const { return m_previewButton; }
    QAbstractButton* applyButton() const { return m_applyButton; }
    QAbstractButton* undoButton() const { return m_undoButton; }
    QAbstractButton* clearSelectionButton() const { return m_clearSelection; }
    QAbstractButton* cancelButton() const { return m_cancelButton; }
    QTableWidget* previewTable() const { return m_previewTable; }
    QAbstractButton* removeButton() const { return m_removeButton; }
    QTableWidget* recordTable() const { return m_recordTable; }
    QString countText() const;
    QString statusText() const;
    QString recordErrorText() const;
    bool showsOffPanel() const;
    bool showsRecord() const;

private:
    void refresh();

    BatchRenameController& m_controller;
    Dependencies m_dependencies;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_main = nullptr;
    QWidget* m_selectionRow = nullptr;
    QAbstractButton* m_clearSelection = nullptr;
    KitText* m_count = nullptr;
    RenameOptionsView* m_options = nullptr;
    QAbstractButton* m_previewButton = nullptr;
    QProgressBar* m_progress = nullptr;
    QAbstractButton* m_cancelButton = nullptr;
    QAbstractButton* m_applyButton = nullptr;
    QWidget* m_emptyPanel = nullptr;
    QWidget* m_orderNote = nullptr;
    QWidget* m_previewBlock = nullptr;
    KitText* m_previewHeadline = nullptr;
    QTableWidget* m_previewTable = nullptr;
    QAbstractButton* m_removeButton = nullptr;
    KitText* m_previewCounts = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_recordError = nullptr;
    QWidget* m_recordSection = nullptr;
    QWidget* m_recordBody = nullptr;
    KitText* m_recordDate = nullptr;
    QTableWidget* m_recordTable = nullptr;
    QLabel* m_recordMessages = nullptr;
    QAbstractButton* m_undoButton = nullptr;
    QWidget* m_reviewNote = nullptr;
};

} // namespace talvorn::files
