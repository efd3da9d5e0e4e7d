#pragma once

#include "TALVORN/files/rename/BatchRenameView.h"
#include "TALVORN/files/rename/RenamePlanning.h"

#include <QTimer>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QCheckBox;
class QLineEdit;
class QSpinBox;
class QStackedWidget;

namespace talvorn {
class KitText;
class StudioChips;
class StudioFiles;
}

namespace talvorn::files {

class BatchRenameController;

// The simple face of batch rename on the File Tools page: drop or choose files, type the changes and
// see the new names a moment later, rename with one button, then put the old names back or keep the
// new ones. A link shows the full page in its place.
class RenameStudioView final : public QWidget {
public:
    static constexpr int previewDelayMilliseconds = 350;
    static constexpr int listedFiles = 8;

    struct Dependencies {
        BatchRenameController& controller;
        // Switches the module on through the application model.
        std::function<void()> enableModule = {};
        // The panels and confirmations of both faces; tests replace them.
        std::function<QStringList(QWidget* parent)> chooseFiles = {};
        std::function<std::optional<QString>(QWidget* parent)> chooseExport = {};
        BatchRenameView::Confirmation confirm = {};
    };

    explicit RenameStudioView(Dependencies dependencies, QWidget* parent = nullptr);

    void chooseFiles(const QStringList& paths);
    void showClassic(bool classic);
    bool isClassic() const;
    bool isPreviewScheduled() const { return m_waiting.isActive(); }

    QString statusText() const;
    QString headerText() const;
    // The rows of the name list as shown: "old → new".
    QStringList rowTexts() const;
    QString moreText() const;
    StudioFiles* dropZone() const { return m_drop; }
    QAbstractButton* renameButton() const { return m_rename; }
    QAbstractButton* undoButton() const { return m_undo; }
    QAbstractButton* keepButton() const { return m_keep; }
    QAbstractButton* turnOnButton() const { return m_turnOn; }
    QLineEdit* findField() const { return m_find; }
    QLineEdit* prefixField() const { return m_prefix; }
    StudioChips* numbering() const { return m_numbering; }
    StudioChips* digits() const { return m_digits; }
    QSpinBox* startStepper() const { return m_start; }
    bool showsRecordCard() const;
    // The record card's mark ("✓" for a batch whose every file was renamed, "!" otherwise) and line.
    const KitText* recordMark() const { return m_recordMark; }
    const KitText* recordMessage() const { return m_recordMessage; }
    const KitText* recordHint() const { return m_recordHint; }
    bool showsOffNotice() const;
    bool showsEditing() const;
    BatchRenameView* classicView() const { return m_classic; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void refreshNames();
    void schedulePreview();
    void editOptions(const std::function<void(RenameOptions&)>& change);
    QString watchedKey() const;

    BatchRenameController& m_controller;
    Dependencies m_dependencies;
    QTimer m_waiting;
    QString m_watched;

    QStackedWidget* m_faces = nullptr;
    QWidget* m_off = nullptr;
    QAbstractButton* m_turnOn = nullptr;
    QWidget* m_recordCard = nullptr;
    KitText* m_recordMessage = nullptr;
    KitText* m_recordMark = nullptr;
    KitText* m_recordHint = nullptr;
    QAbstractButton* m_undo = nullptr;
    QAbstractButton* m_keep = nullptr;
    StudioFiles* m_drop = nullptr;
    KitText* m_header = nullptr;
    QWidget* m_rows = nullptr;
    KitText* m_more = nullptr;
    QWidget* m_editing = nullptr;
    QLineEdit* m_find = nullptr;
    QLineEdit* m_replacement = nullptr;
    QLineEdit* m_prefix = nullptr;
    QLineEdit* m_suffix = nullptr;
    StudioChips* m_numbering = nullptr;
    QWidget* m_numberDetails = nullptr;
    QSpinBox* m_start = nullptr;
    StudioChips* m_digits = nullptr;
    QCheckBox* m_addDate = nullptr;
    QCheckBox* m_keepExtensions = nullptr;
    QWidget* m_busy = nullptr;
    KitText* m_status = nullptr;
    QAbstractButton* m_rename = nullptr;
    BatchRenameView* m_classic = nullptr;
};

} // namespace talvorn::files
