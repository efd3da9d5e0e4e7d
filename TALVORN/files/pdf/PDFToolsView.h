#pragma once

#include "TALVORN/files/images/ClassicToolPieces.h"
#include "TALVORN/files/pdf/PDFToolRecords.h"

#include <QDialog>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMimeData;
class QSpinBox;
class QTableWidget;
class QToolButton;

namespace talvorn {

class ArchiveSelectableText;
class KitBorderedButton;
class KitText;
class PDFPagesView;
class PDFToolController;

// The full-size view of a prepared preview's exact bytes, with zoom from 0.1 to 8 in our own steps.
// Where the pages cannot be shown (the module that draws them cannot be opened), it says why instead.
class PDFOutputPreview final : public QDialog {
    Q_OBJECT

public:
    PDFOutputPreview(const PDFToolPreview& preview, const QString& name, QWidget* parent = nullptr);
    ~PDFOutputPreview() override;

    double zoom() const { return m_zoom; }
    void zoomIn();
    void zoomOut();
    void fitPage();
    // The pages' view; null where they cannot be shown.
    QWidget* view() const;
    int pageCount() const;

    static constexpr double minimumZoom = 0.1;
    static constexpr double maximumZoom = 8.0;

private:
    void applyZoom(double zoom);

    PDFPagesView* m_pages = nullptr;
    double m_zoom = 1.0;
    QToolButton* m_zoomIn = nullptr;
    QToolButton* m_zoomOut = nullptr;
};

// The classic page of the PDF tools: choose PDFs, arrange their pages, set image quality and a size
// target, prepare and review a preview, and export exactly those bytes as one new PDF. It keeps only its
// search, range text, selection and the open review; the rest is the controller's. Main thread only.
class PDFToolsView final : public QWidget {
    Q_OBJECT

public:
    struct Dependencies {
        PDFToolController& controller;
        // The panels; tests replace them. Empty / none: the user cancelled.
        std::function<QStringList(QWidget* parent)> choosePDFs = {};
        std::function<std::optional<QString>(QWidget* parent)> chooseDestination = {};
        // Turns the module on from the placeholder; none: the placeholder has no button.
        std::function<void()> enableModule = {};
        // Makes the last output's "Add to Shelf…"; null: none is offered.
        std::function<QWidget*()> addToShelf = {};
    };

    explicit PDFToolsView(Dependencies dependencies, QWidget* parent = nullptr);

    // The pages that match the search, in arrangement order.
    QList<PDFToolPage> visiblePages() const;
    std::optional<PDFToolPage> selectedPage() const;
    void select(const QUuid& id);
    std::optional<QUuid> selection() const { return m_selection; }
    QLineEdit* searchField() const { return m_search; }
    QLineEdit* rangeField() const { return m_range; }
    QLineEdit* nameField() const { return m_export.name; }
    QTableWidget* table() const { return m_table; }
    QComboBox* qualityBox() const { return m_quality; }
    QCheckBox* targetBox() const { return m_target; }
    QSpinBox* targetMegabytes() const { return m_megabytes; }
    KitBorderedButton* button(const QString& title) const;
    QString progressText() const;
    QString previewSummary() const;
    QString previewBlockTitle() const;
    // The texts shown now, joined by newlines, for tests and assistive summaries.
    QString shownText() const;
    PDFOutputPreview* review() const { return m_review; }
    void openLimits(bool open);

    // "<phase> · <n> of <total>", or "<phase>…" while nothing is counted.
    static QString progressLine(const QString& phase, qint64 completed, qint64 total);
    // Whether files dropped on the page now would be read: as "Choose PDFs…", off while the tool is
    // off, busy or a clean-up notice waits.
    bool acceptsDrop() const;
    // The local files a drag carries, in its order; what is not a local file is left out.
    static QStringList droppedFiles(const QMimeData& data);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void refresh();
    void refreshTable();
    void refreshDetails();
    void refreshOptions();
    void refreshResult();
    void choosePDFs();
    void chooseDestination();
    void clear();
    void openReview();
    void writeOptions();
    void resetViewState();

    PDFToolController& m_controller;
    Dependencies m_dependencies;
    QString m_query;
    std::optional<QUuid> m_selection;
    QList<QUuid> m_lastSources;
    QList<QUuid> m_lastOrder;
    bool m_lastEnabled = false;
    bool m_refreshing = false;

    ClassicToolPieces::Frame m_frame;
    ArchiveSelectableText* m_message = nullptr;
    ArchiveSelectableText* m_tracking = nullptr;
    ArchiveSelectableText* m_action = nullptr;
    QWidget* m_empty = nullptr;
    QWidget* m_workspace = nullptr;
    QLineEdit* m_search = nullptr;
    KitText* m_showing = nullptr;
    QTableWidget* m_table = nullptr;
    QLineEdit* m_range = nullptr;
    QComboBox* m_quality = nullptr;
    KitText* m_qualityLabel = nullptr;
    QCheckBox* m_target = nullptr;
    QSpinBox* m_megabytes = nullptr;
    KitText* m_targetIssue = nullptr;
    KitText* m_summary = nullptr;
    QWidget* m_result = nullptr;
    KitText* m_resultText = nullptr;
    QWidget* m_stale = nullptr;
    QWidget* m_details = nullptr;
    QLabel* m_pageThumbnail = nullptr;
    KitText* m_pageText = nullptr;
    QWidget* m_previewBlock = nullptr;
    KitText* m_previewTitle = nullptr;
    QLabel* m_previewThumbnail = nullptr;
    ClassicToolPieces::ExportGroup m_export;
    QWidget* m_last = nullptr;
    ArchiveSelectableText* m_lastPath = nullptr;
    KitText* m_lastSummary = nullptr;
    QToolButton* m_limitsToggle = nullptr;
    QWidget* m_limits = nullptr;
    ClassicToolPieces::Buttons m_buttons;
    PDFOutputPreview* m_review = nullptr;
};

} // namespace talvorn
