#pragma once

#include "TALVORN/files/duplicates/DuplicateModel.h"
#include "TALVORN/kit/KitPanelPieces.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QToolButton;

namespace talvorn {

class DuplicateController;
class KitSearchField;
class KitText;
class TalvornMetric;
class V2Empty;

// The Duplicate Finder page: choose a folder, follow the scan, read what the result covers, browse
// and search its groups, mark a copy to keep in each, show a copy in the file manager, copy its path
// and export the review. It never moves or removes a file. Main thread; all state is the controller's
// but the search text, the selection (by id) and the export's outcome.
class DuplicateView final : public QWidget {
public:
    struct Dependencies {
        // Also asks for the folder to scan, as the Storage page's duplicates workspace does.
        DuplicateController& controller;
        // Asks where to save the review; none when the user cancels. Null: the save dialog.
        std::function<std::optional<QString>(QWidget* parent, const QString& name)> chooseSavePath = {};
    };

    explicit DuplicateView(Dependencies dependencies, QWidget* parent = nullptr);

    // The groups shown for the search text, in result order.
    QList<DuplicateGroup> filteredGroups() const;
    std::optional<DuplicateGroup> selectedGroup() const;
    std::optional<DuplicateFile> selectedFile() const;
    const QString& query() const { return m_query; }
    const std::optional<QString>& exportMessage() const { return m_exportMessage; }
    void setQuery(const QString& query);
    void selectGroup(const std::optional<QString>& id);
    void selectFile(const std::optional<QString>& path);
    void chooseFolder();
    void exportReview();
    void revealSelected();
    void cancelCheck();
    // The texts the page shows now, for tests and accessibility checks.
    QString detailsText() const;
    QString countText() const;
    QString emptyTitle() const;

    // Whether `path` holds `query`, ignoring case and accents.
    static bool containsFolded(const QString& path, const QString& query);

private:
    void refresh();
    void rebuildGroups();
    void rebuildCopies();
    void showContextMenu(const QPoint& position);
    std::optional<DuplicateFile> clickedFile(int row) const;

    Dependencies m_deps;
    QString m_query;
    std::optional<QString> m_groupID;
    std::optional<QString> m_fileID;
    std::optional<QString> m_exportMessage;
    std::optional<QDateTime> m_shownCompletion;
    // What the group list and the copies table were last built from.
    QString m_shownLists;
    bool m_wasEnabled = false;
    bool m_updating = false;

    QStackedWidget* m_modes = nullptr;
    KitScanButtons m_scan;
    QPushButton* m_export = nullptr;
    QWidget* m_progressRow = nullptr;
    QLabel* m_phase = nullptr;
    QLabel* m_counts = nullptr;
    QLabel* m_folder = nullptr;
    QLabel* m_message = nullptr;
    QLabel* m_exportLine = nullptr;
    QWidget* m_emptyPanel = nullptr;
    QLabel* m_emptyTitleLabel = nullptr;
    QWidget* m_result = nullptr;
    QLabel* m_root = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_lastResult = nullptr;
    TalvornMetric* m_groupsMetric = nullptr;
    TalvornMetric* m_repeatedMetric = nullptr;
    TalvornMetric* m_keepMetric = nullptr;
    QToolButton* m_detailsToggle = nullptr;
    QLabel* m_details = nullptr;
    KitSearchField* m_search = nullptr;
    QLabel* m_count = nullptr;
    QListWidget* m_groups = nullptr;
    QStackedWidget* m_right = nullptr;
    QTableWidget* m_copies = nullptr;
    QLabel* m_rightEmpty = nullptr;
    QWidget* m_fileActions = nullptr;
    QPushButton* m_keep = nullptr;
    QPushButton* m_reveal = nullptr;
    QPushButton* m_copy = nullptr;
    QProgressBar* m_checking = nullptr;
    QPushButton* m_cancelCheck = nullptr;
    QPushButton* m_clearKeep = nullptr;
    QLabel* m_checksum = nullptr;
    QLabel* m_perFile = nullptr;
};

} // namespace talvorn
