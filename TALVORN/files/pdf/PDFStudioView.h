#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QCheckBox;
class QGridLayout;
class QLineEdit;
class QSpinBox;
class QStackedWidget;
class QVariantAnimation;

namespace talvorn {

class KitBorderedButton;
class KitText;
class PDFToolController;
class PDFToolsView;
class StudioChips;
class StudioDone;
class StudioFiles;
class StudioSaveBar;

// The guided page of the PDF tools: drop or choose PDFs, see every page as a tile to move, turn, copy
// or remove, keep some pages, pick how far pictures may shrink and a size limit, and save. It prepares
// previews by itself, and shows the classic page on request. Main thread only.
class PDFStudioView final : public QWidget {
    Q_OBJECT

public:
    struct Dependencies {
        PDFToolController& controller;
        std::function<void()> enableModule = {};
        std::function<void(const QString& path)> reveal = {};
        // The panels; tests replace them. Empty / none: the user cancelled.
        std::function<QStringList(QWidget* parent)> choosePDFs = {};
        std::function<std::optional<QString>(QWidget* parent)> chooseFolder = {};
        // Makes the done card's "Add to Shelf…"; null: the card offers none.
        std::function<QWidget*()> addToShelf = {};
    };

    explicit PDFStudioView(Dependencies dependencies, QWidget* parent = nullptr);

    // Chosen, added or dropped files: merged after the current sources, first 20 kept, then read.
    void addPDFs(const QStringList& paths);
    void showClassic(bool classic);
    bool isClassic() const;
    QString statusText() const;
    QString resultText() const;
    // The sentence saying why the chosen PDFs were refused, while it is shown; else empty.
    QString refusalText() const;
    int tileCount() const;
    StudioSaveBar* saveBar() const { return m_saveBar; }
    StudioDone* done() const { return m_done; }
    QLineEdit* rangeField() const { return m_range; }
    StudioChips* quality() const { return m_quality; }
    QCheckBox* limitBox() const { return m_limit; }
    QSpinBox* limitKilobytes() const { return m_kilobytes; }
    // The tile's buttons by their label, for the page at a 1-based position.
    QAbstractButton* tileButton(int position, const QString& label) const;
    // The tile for the page at a 1-based position, and the angle its thumbnail shows now.
    QWidget* tile(int position) const;
    std::optional<double> tileAngle(int position) const;

private:
    void refresh();
    void rebuildTiles();
    void proposeName();
    void bringPagesIntoView();
    static bool nameTaken(const QString& folder, const QString& name);
    QString configurationKey() const;

    PDFToolController& m_controller;
    Dependencies m_dependencies;
    QString m_lastKey;
    QString m_lastDestination;
    QString m_lastOutput;
    // The name last proposed, made again when it is taken while still the one shown.
    QString m_proposedName;
    QString m_tilesKey;
    QPointer<QVariantAnimation> m_slide;

    QStackedWidget* m_stack = nullptr;
    QWidget* m_off = nullptr;
    QWidget* m_partial = nullptr;
    KitText* m_partialText = nullptr;
    StudioFiles* m_files = nullptr;
    KitText* m_filesSummary = nullptr;
    KitText* m_refusal = nullptr;
    QWidget* m_steps = nullptr;
    QWidget* m_grid = nullptr;
    // The pages the grid showed last: fewer now bring them back into sight.
    qsizetype m_shownPages = 0;
    QGridLayout* m_gridLayout = nullptr;
    QLineEdit* m_range = nullptr;
    KitBorderedButton* m_undo = nullptr;
    StudioChips* m_quality = nullptr;
    QCheckBox* m_limit = nullptr;
    QSpinBox* m_kilobytes = nullptr;
    QWidget* m_result = nullptr;
    KitText* m_resultSizes = nullptr;
    KitText* m_resultDetail = nullptr;
    StudioSaveBar* m_saveBar = nullptr;
    StudioDone* m_done = nullptr;
    PDFToolsView* m_classic = nullptr;
};

} // namespace talvorn
