#pragma once

#include "TALVORN/vocabulary/DiskSpaceModel.h"
#include "TALVORN/kit/KitPanelPieces.h"

#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QToolButton;

namespace talvorn {

class DiskSpaceController;
class KitSearchField;
class TalvornMetric;

// The Disk Space page: pick a folder or disk root, follow the scan, read the totals in both sizes, the
// content categories, what the scan covered, and a searchable ranked table of the largest files or
// folders, from which an item is shown in the file manager or its path copied. Main thread; all state
// is the controller's but the search text, the list shown and the selection (by path).
class DiskSpaceView final : public QWidget {
public:
    struct Dependencies {
        DiskSpaceController& controller;
        // Asks for the folder to analyse; none when the user cancels. Null: the folder dialog.
        std::function<std::optional<QString>(QWidget* parent)> chooseFolder = {};
    };

    explicit DiskSpaceView(Dependencies dependencies, QWidget* parent = nullptr);

    QList<DiskSpaceEntry> visibleEntries() const;
    std::optional<DiskSpaceEntry> selectedEntry() const;
    void setQuery(const QString& query);
    void setShowDirectories(bool directories);
    void select(const std::optional<QString>& path);
    void chooseFolder();
    QString captionText() const;
    QString detailsText() const;
    QString categoriesText() const;

private:
    void refresh();
    void rebuildTable();

    Dependencies m_deps;
    QString m_query;
    bool m_showDirectories = false;
    std::optional<QString> m_selection;
    std::optional<QDateTime> m_shownCompletion;
    DiskSpaceMetric m_shownMetric = DiskSpaceMetric::logical;
    bool m_wasEnabled = false;
    bool m_updating = false;

    QStackedWidget* m_modes = nullptr;
    KitScanButtons m_scan;
    QComboBox* m_metric = nullptr;
    QWidget* m_progressRow = nullptr;
    QLabel* m_progress = nullptr;
    QLabel* m_scanning = nullptr;
    QLabel* m_message = nullptr;
    QWidget* m_empty = nullptr;
    QLabel* m_emptyTitle = nullptr;
    QWidget* m_result = nullptr;
    QLabel* m_root = nullptr;
    QLabel* m_kind = nullptr;
    QLabel* m_scanned = nullptr;
    QLabel* m_lastResult = nullptr;
    TalvornMetric* m_logical = nullptr;
    TalvornMetric* m_allocated = nullptr;
    QToolButton* m_categoriesToggle = nullptr;
    QLabel* m_categories = nullptr;
    QToolButton* m_detailsToggle = nullptr;
    QLabel* m_details = nullptr;
    QComboBox* m_show = nullptr;
    KitSearchField* m_search = nullptr;
    QLabel* m_caption = nullptr;
    QTableWidget* m_table = nullptr;
    QWidget* m_selectionRow = nullptr;
    QLabel* m_exact = nullptr;
    QPushButton* m_reveal = nullptr;
    QLabel* m_none = nullptr;
};

} // namespace talvorn
