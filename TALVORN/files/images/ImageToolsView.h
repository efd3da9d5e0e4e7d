#pragma once

#include "TALVORN/files/images/ClassicToolPieces.h"
#include "TALVORN/files/imagetools/ImageToolRecords.h"

#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTableWidget;
class QToolButton;

namespace talvorn {

class ArchiveSelectableText;
class ImageToolController;
class KitBorderedButton;
class KitText;

// The classic page of the image tools: choose up to 40 pictures, set format, quality, longest edge,
// transparency and a size target, review the prepared preview of every picture and export them into a
// new folder. It keeps only its search and selection; the rest is the controller's. Main thread only.
class ImageToolsView final : public QWidget {
    Q_OBJECT

public:
    struct Dependencies {
        ImageToolController& controller;
        std::function<QStringList(QWidget* parent)> chooseImages = {};
        std::function<std::optional<QString>(QWidget* parent)> chooseDestination = {};
        std::function<void()> enableModule = {};
        // Makes the last output's "Add to Shelf…"; null: none is offered.
        std::function<QWidget*()> addToShelf = {};
    };

    explicit ImageToolsView(Dependencies dependencies, QWidget* parent = nullptr);

    // The caption of a prepared picture: its size and the output's own format, with its quality when
    // the format has one ("1200 × 800 · WebP quality 80", "640 × 480 · TIFF").
    static QString resultCaption(const ImageToolResult& result, const ImageToolOptions& options);
    static QString progressLine(const QString& phase, qint64 completed, qint64 total);

    QList<ImageToolInput> visibleInputs() const;
    void select(const QUuid& id);
    QLineEdit* searchField() const { return m_search; }
    QTableWidget* table() const { return m_table; }
    QComboBox* formatBox() const { return m_format; }
    QSpinBox* qualityBox() const { return m_quality; }
    QSpinBox* edgeBox() const { return m_edge; }
    QCheckBox* targetBox() const { return m_target; }
    QLineEdit* nameField() const { return m_export.name; }
    KitBorderedButton* button(const QString& title) const;
    QString shownText() const;
    QString previewCaption() const;
    void openLimits(bool open);

private:
    void refresh();
    void refreshOptions();
    void refreshTable();
    void refreshDetails();
    void writeOptions();
    void choose();
    void chooseDestination();

    ImageToolController& m_controller;
    Dependencies m_dependencies;
    QString m_query;
    std::optional<QUuid> m_selection;
    QList<QUuid> m_lastInputs;
    bool m_refreshing = false;
    ClassicToolPieces::Buttons m_buttons;

    ClassicToolPieces::Frame m_frame;
    ArchiveSelectableText* m_message = nullptr;
    ArchiveSelectableText* m_action = nullptr;
    QWidget* m_empty = nullptr;
    QWidget* m_list = nullptr;
    QComboBox* m_format = nullptr;
    QComboBox* m_background = nullptr;
    QSpinBox* m_quality = nullptr;
    QSpinBox* m_edge = nullptr;
    QCheckBox* m_target = nullptr;
    QSpinBox* m_targetKiB = nullptr;
    QComboBox* m_scope = nullptr;
    KitText* m_optionsIssue = nullptr;
    KitText* m_summary = nullptr;
    QWidget* m_stale = nullptr;
    QLineEdit* m_search = nullptr;
    KitText* m_showing = nullptr;
    QTableWidget* m_table = nullptr;
    QWidget* m_details = nullptr;
    QLabel* m_inputThumbnail = nullptr;
    KitText* m_inputText = nullptr;
    QWidget* m_outputBlock = nullptr;
    KitText* m_outputTitle = nullptr;
    QLabel* m_outputThumbnail = nullptr;
    KitText* m_outputText = nullptr;
    ClassicToolPieces::ExportGroup m_export;
    QWidget* m_last = nullptr;
    KitText* m_lastTitle = nullptr;
    ArchiveSelectableText* m_lastPath = nullptr;
    QToolButton* m_limitsToggle = nullptr;
    QWidget* m_limits = nullptr;
};

} // namespace talvorn
