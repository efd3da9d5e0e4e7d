#pragma once

#include "TALVORN/files/studio/StudioStepParts.h"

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
    StudioChips* formatChips() const { return m_format.chips; }
    StudioChips* sizeChips() const { return m_size.chips; }
    StudioChips* backgroundChips() const { return m_transparency.chips; }
    QWidget* qualityStep() const { return m_quality.step; }
    QWidget* transparencyStep() const { return m_transparency.step; }
    KitText* summaryText() const { return m_summary.totals; }
    StudioDone* doneCard() const { return m_done; }
    StudioFiles* dropArea() const { return m_drop; }
    KitText* limitLabel() const { return m_limit.label; }
    FileSizeLimitPicker* limitPicker() const { return m_limit.picker; }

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
    // The loaded pictures' header and tiles, and the line of a job that works on them.
    struct Pictures {
        KitText* header = nullptr;
        QHBoxLayout* tileRow = nullptr;
        QString tileKey;
    };
    Pictures m_pictures;
    struct Activity {
        QWidget* row = nullptr;
        KitText* text = nullptr;
        KitBorderedButton* cancel = nullptr;
    };
    Activity m_activity;

    // The steps, each with the controls that change after it is built.
    QWidget* m_steps = nullptr;
    StudioStepParts m_format;
    struct Size {
        StudioChips* chips = nullptr;
        QLineEdit* customEdge = nullptr;
    };
    Size m_size;
    struct Quality {
        QWidget* step = nullptr;
        KitText* hint = nullptr;
        QSlider* slider = nullptr;
    };
    Quality m_quality;
    StudioStepParts m_transparency;
    // The transparency chips offer white and black (a format without see-through parts) rather than
    // keep, white or black.
    bool m_fillChips = false;
    struct Limit {
        KitText* label = nullptr;
        QCheckBox* toggle = nullptr;
        QWidget* body = nullptr;
        FileSizeLimitPicker* picker = nullptr;
        StudioChips* scope = nullptr;
    };
    Limit m_limit;
    // The preview's totals, its verdict and one row a picture.
    struct Summary {
        QWidget* panel = nullptr;
        KitText* totals = nullptr;
        KitText* verdict = nullptr;
        QVBoxLayout* rows = nullptr;
        QString rowsKey;
    };
    Summary m_summary;

    StudioSaveBar* m_saveBar = nullptr;
    struct Cleanup {
        QWidget* row = nullptr;
        KitText* text = nullptr;
    };
    Cleanup m_cleanup;
    StudioDone* m_done = nullptr;
    KitText* m_trackingNote = nullptr;

    std::optional<QString> m_lastDestination;
    std::optional<QString> m_lastOutput;
};

} // namespace talvorn
