#pragma once

#include "TALVORN/automation/modeldata/ModelDataReport.h"

#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QLineEdit;
class QMenu;
class QTableWidget;

namespace talvorn {

class KitPicker;
class KitSegmentedControl;
class KitText;
class ModelDataController;
class TalvornMetric;
class V2Empty;

// The Model Data module's page: the three conventional stores, a folder of the user's choice, and the
// report of the last scan with its ranked, searchable table. It reads the controller and calls it; it
// never reads a file itself. Main thread.
class ModelDataView final : public QWidget {
    Q_OBJECT
public:
    struct Dependencies {
        ModelDataController& controller;
        // The folder to scan; none when cancelled. Null: the desktop's folder dialog.
        std::function<std::optional<QString>()> chooseFolder = {};
        // Where to save the export; none when cancelled. Null: the desktop's save dialog.
        std::function<std::optional<QString>()> chooseExportFile = {};
    };

    explicit ModelDataView(Dependencies dependencies, QWidget* parent = nullptr);

    // What the buttons do.
    void chooseFolder();
    void exportReport();
    void setFilter(ModelDataFilter filter);
    void setQuery(const QString& query);
    // The table's rows now, in order, by relative path.
    QStringList shownPaths() const;
    void selectRow(int row);
    // The table's context menu for a row; the caller owns it.
    QMenu* makeRowMenu(int row, QWidget* parent);

    QAbstractButton* button(const QString& title) const;
    V2Empty* offView() const { return m_off; }
    V2Empty* emptyView() const { return m_empty; }
    KitText* messageText() const { return m_message; }
    KitText* busyText() const { return m_busy; }
    KitText* ownerText() const { return m_owner; }
    KitText* statusText() const { return m_status; }
    KitText* locationStatus(ModelStoreKind kind) const;
    QTableWidget* table() const { return m_table; }
    // The folder's two totals, whichever size the table ranks by.
    TalvornMetric* logicalTotal() const { return m_logicalTotal; }
    TalvornMetric* allocatedTotal() const { return m_allocatedTotal; }
    // "Known Locations" starts open, "Scan Details" closed; a click opens or closes either.
    QAbstractButton* locationsDisclosure() const { return m_locationsDisclosure; }
    QAbstractButton* detailsDisclosure() const { return m_detailsDisclosure; }
    KitText* detailsText() const { return m_details; }
    const std::optional<QString>& exportError() const { return m_exportError; }

    QLineEdit* searchField() const { return m_search; }
    // What Return does away from the search field: reveals the selected item, unless busy.
    bool revealSelected();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();
    void refreshTable();
    std::optional<ModelDataItem> itemAt(int row) const;

    Dependencies m_deps;
    ModelDataController& m_controller;
    ModelDataFilter m_filter = ModelDataFilter::candidates;
    QString m_query;
    std::optional<QString> m_exportError;
    QList<ModelDataItem> m_ranked;

    V2Empty* m_off = nullptr;
    QWidget* m_on = nullptr;
    QAbstractButton* m_chooseButton = nullptr;
    QAbstractButton* m_cancelButton = nullptr;
    QAbstractButton* m_againButton = nullptr;
    QAbstractButton* m_clearButton = nullptr;
    QAbstractButton* m_checkButton = nullptr;
    KitPicker* m_metric = nullptr;
    QList<std::pair<ModelStoreKind, KitText*>> m_locationStatus;
    QList<std::pair<ModelStoreKind, QAbstractButton*>> m_scanButtons;
    KitText* m_busy = nullptr;
    KitText* m_scanning = nullptr;
    KitText* m_message = nullptr;
    KitText* m_error = nullptr;
    V2Empty* m_empty = nullptr;
    QWidget* m_reportBox = nullptr;
    KitText* m_root = nullptr;
    KitText* m_status = nullptr;
    KitText* m_whileBusy = nullptr;
    QAbstractButton* m_locationsDisclosure = nullptr;
    QAbstractButton* m_detailsDisclosure = nullptr;
    TalvornMetric* m_logicalTotal = nullptr;
    TalvornMetric* m_allocatedTotal = nullptr;
    KitText* m_owner = nullptr;
    KitText* m_evidence = nullptr;
    KitText* m_details = nullptr;
    QAbstractButton* m_exportButton = nullptr;
    KitSegmentedControl* m_filters = nullptr;
    QLineEdit* m_search = nullptr;
    KitText* m_shownCount = nullptr;
    QTableWidget* m_table = nullptr;
    QWidget* m_selectedBox = nullptr;
    KitText* m_selectedSize = nullptr;
    KitText* m_selectedEvidence = nullptr;
};

} // namespace talvorn
