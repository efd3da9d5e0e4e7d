#pragma once

#include "TALVORN/capture/screenshots/ScreenshotCaptureTarget.h"
#include "TALVORN/capture/screenshots/ScreenshotEdit.h"

#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace talvorn {

class ScreenshotController;
class ScreenshotSelectionView;
class ScreenshotTextEditor;

// The Screenshots page: the one current picture with its selection, the capture card, the edit tools,
// export and the last written PNG. Holds view state only; every operation goes through the controller,
// and the page updates in place whenever the controller publishes.
class ScreenshotsView final : public QWidget {
    Q_OBJECT

public:
    enum class Mode { area, display, window };
    // Where a new picture comes from.
    struct NewSource {
        std::optional<QString> file;
        std::optional<ScreenshotCaptureTarget> target;
        int delay = 0;
        bool cursor = false;
    };

    struct Dependencies {
        ScreenshotController& controller;
        // Asks for one PNG or JPEG file; nothing when cancelled. Null: a file dialog.
        std::function<void(std::function<void(QString)> chosen)> chooseImage = {};
        // Asks for one folder; nothing when cancelled. Null: a folder dialog.
        std::function<void(std::function<void(QString)> chosen)> chooseFolder = {};
        // Asks a destructive question; `confirmed` runs only when the user agrees. Null: a message box.
        std::function<void(const QString& title, const QString& text, const QString& button,
                           std::function<void()> confirmed)> confirm = {};
        // Makes the last output's "Add to Shelf…"; null: none is offered.
        std::function<QWidget*()> addToShelf = {};
    };

    explicit ScreenshotsView(Dependencies dependencies, QWidget* parent = nullptr);
    ~ScreenshotsView() override;

    // The one way the page asks for a new picture: at once without a current one, else after the
    // replace confirmation.
    void beginNewSource(const NewSource& source);
    void setMode(Mode mode);
    void setRegion(const ScreenshotRegion& region);
    void setArrow(const ScreenshotPoint& start, const ScreenshotPoint& end);
    void setInk(const ScreenshotInk& ink);
    void setTargetID(const std::optional<QString>& id);
    QList<ScreenshotCaptureTarget> availableTargets() const;
    std::optional<ScreenshotCaptureTarget> selectedTarget() const;
    ScreenshotRegion region() const { return m_region; }
    ScreenshotTextEditor* textEditor() const { return m_textEditor; }
    ScreenshotSelectionView* selectionView() const { return m_selection; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void refreshTargets();
    void startNewSource(const NewSource& source);
    void openTextEditor();
    QPushButton* button(const QString& title, std::function<void()> action);

    ScreenshotController& m_controller;
    Dependencies m_dependencies;

    Mode m_mode = Mode::area;
    std::optional<QString> m_targetID;
    ScreenshotRegion m_region;
    ScreenshotPoint m_arrowStart;
    ScreenshotPoint m_arrowEnd;
    ScreenshotInk m_ink{1.0, 0.4, 0.0, QStringLiteral("Orange")};
    std::optional<QUuid> m_clearRevision;
    std::optional<QUuid> m_shownImageID;
    QStringList m_shownTargetIDs;
    bool m_wasEnabled = false;
    // Renewed when the module goes off: a replacement asked for before then is forgotten.
    quint64 m_replacementEpoch = 0;
    bool m_refreshing = false;

    QGroupBox* m_notice = nullptr;
    QLabel* m_noticePath = nullptr;
    QPushButton* m_keep = nullptr;
    QWidget* m_busyRow = nullptr;
    QLabel* m_phase = nullptr;
    QPushButton* m_cancel = nullptr;
    QLabel* m_message = nullptr;
    QWidget* m_off = nullptr;
    QWidget* m_on = nullptr;
    QWidget* m_toolbar = nullptr;
    QPushButton* m_undo = nullptr;
    QPushButton* m_redo = nullptr;
    QPushButton* m_clear = nullptr;
    QGroupBox* m_captureCard = nullptr;
    QWidget* m_accessNotice = nullptr;
    QComboBox* m_source = nullptr;
    QComboBox* m_delay = nullptr;
    QCheckBox* m_cursor = nullptr;
    QWidget* m_targetRow = nullptr;
    QLabel* m_targetLabel = nullptr;
    QComboBox* m_target = nullptr;
    QPushButton* m_refreshSources = nullptr;
    QLabel* m_checked = nullptr;
    QPushButton* m_captureButton = nullptr;
    QLabel* m_areaHint = nullptr;
    QWidget* m_imageArea = nullptr;
    QLabel* m_imageName = nullptr;
    QLabel* m_imageCaption = nullptr;
    ScreenshotSelectionView* m_selection = nullptr;
    QWidget* m_editTools = nullptr;
    QSpinBox* m_fields[4] = {};
    QWidget* m_editRow = nullptr;
    QComboBox* m_inkPicker = nullptr;
    QSpinBox* m_stroke = nullptr;
    QPushButton* m_addArrow = nullptr;
    QPushButton* m_corners = nullptr;
    QWidget* m_export = nullptr;
    QLabel* m_destination = nullptr;
    QLineEdit* m_name = nullptr;
    QPushButton* m_exportButton = nullptr;
    QLabel* m_nameProblem = nullptr;
    QLabel* m_noImage = nullptr;
    QGroupBox* m_outputCard = nullptr;
    QLabel* m_outputPath = nullptr;
    QLabel* m_outputCaption = nullptr;
    ScreenshotTextEditor* m_textEditor = nullptr;
};

} // namespace talvorn
