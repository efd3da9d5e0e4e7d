#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QHBoxLayout;
class QLineEdit;
class QSlider;
class QSpinBox;
class QVBoxLayout;

namespace talvorn {

class FileSizeLimitPicker;

class ImageToolController;
struct ImageToolOptions;
class KitBorderedButton;
class KitText;
class StudioChips;
class StudioDone;
class StudioFiles;
class StudioSaveBar;
class StudioStep;
class V2Empty;

// The step-by-step page of the image tool: pictures dropped or chosen, the format, size, quality,
// see-through parts and size limit, the preview the controller prepares by itself, and the save bar.
// It keeps only view state; everything else is the controller's, and it is updated in place from the
// controller's signals.
class ImageStudioView final : public QWidget {
    Q_OBJECT

public:
    struct Dependencies {
        ImageToolController& controller;
        // Switches the Image Tools module on. Null: the page offers no switch.
        std::function<void()> turnOn = {};
        // The picture and folder panels; null: the desktop's own dialogs (tests pass their own).
        std::function<QStringList(QWidget* parent)> choosePictures = {};
        std::function<std::optional<QString>(QWidget* parent)> chooseFolder = {};
        // Shows an item in the file manager. Null: the done card offers no button.
        std::function<void(const QString& path)> reveal = {};
        // Shows the classic page with every detail. Null: the page offers no link to it.
        std::function<void()> openClassic = {};
        // Makes the done card's "Add to Shelf…"; null: the card offers none.
        std::function<QWidget*()> addToShelf = {};
    };

    static constexpr int maximumPictures = 40;

    explicit ImageStudioView(Dependencies dependencies, QWidget* parent = nullptr);

    // Drops and the panel alike: the loaded pictures, then the new ones, without repeats, first 40.
    void addPictures(const QStringList& paths);
    void clearPictures();
    // The "Other" size: a whole number from 1 to 24,000 sets the longest edge; anything else nothing.
    void applyCustomEdge(const QString& text);
    QString statusText() const;

    StudioSaveBar* saveBar() const { return m_saveBar; }
    StudioChips* formatChips() const { return m_formatChips; }
    StudioChips* sizeChips() const { return m_sizeChips; }
    StudioChips* backgroundChips() const { return m_backgroundChips; }
    QWidget* qualityStep() const { return m_qualityStep; }
    QWidget* transparencyStep() const { return m_transparencyStep; }
    KitText* summaryText() const { return m_summaryTotals; }
    StudioDone* doneCard() const { return m_done; }
    StudioFiles* dropArea() const { return m_drop; }
    KitText* limitLabel() const { return m_limitLabel; }
    FileSizeLimitPicker* limitPicker() const { return m_limitPicker; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void refreshTiles();
    void refreshPreview();
    void changeOptions(const std::function<void(ImageToolOptions&)>& change);
    void afterStateChange();

    ImageToolController& m_controller;
    Dependencies m_dependencies;

    V2Empty* m_offNotice = nullptr;
    StudioFiles* m_drop = nullptr;
    KitText* m_filesHeader = nullptr;
    QHBoxLayout* m_tileRow = nullptr;
    QString m_tileKey;
    KitText* m_activity = nullptr;
    KitBorderedButton* m_activityCancel = nullptr;
    QWidget* m_activityRow = nullptr;
    QWidget* m_steps = nullptr;
    StudioStep* m_formatStep = nullptr;
    StudioChips* m_formatChips = nullptr;
    KitText* m_formatHint = nullptr;
    StudioChips* m_sizeChips = nullptr;
    QLineEdit* m_customEdge = nullptr;
    QWidget* m_qualityStep = nullptr;
    KitText* m_qualityHint = nullptr;
    QSlider* m_quality = nullptr;
    QWidget* m_transparencyStep = nullptr;
    KitText* m_transparencyHint = nullptr;
    StudioChips* m_backgroundChips = nullptr;
    bool m_fillChips = false;
    KitText* m_limitLabel = nullptr;
    QCheckBox* m_limitToggle = nullptr;
    QWidget* m_limitBody = nullptr;
    FileSizeLimitPicker* m_limitPicker = nullptr;
    StudioChips* m_scopeChips = nullptr;
    QWidget* m_summary = nullptr;
    KitText* m_summaryTotals = nullptr;
    KitText* m_summaryVerdict = nullptr;
    QVBoxLayout* m_rowsColumn = nullptr;
    QString m_rowsKey;
    StudioSaveBar* m_saveBar = nullptr;
    QWidget* m_cleanupRow = nullptr;
    KitText* m_cleanupText = nullptr;
    StudioDone* m_done = nullptr;
    KitText* m_trackingNote = nullptr;

    std::optional<QString> m_lastDestination;
    std::optional<QString> m_lastOutput;
};

} // namespace talvorn
