#pragma once

#include "TALVORN/apps/inventory/InstalledApplication.h"

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QMenu;
class QToolButton;
class QVBoxLayout;

namespace talvorn {

class AppInventoryController;
class KitSearchField;

// The Installed Apps module's page: every application of the last scan, searchable, each opened,
// shown in the file manager or copied from its row; the list exported as CSV or copied whole. It holds
// only view state; everything else comes from the controller and is drawn again whenever it publishes.
class AppInventoryView final : public QWidget {
public:
    // Asks where to save the CSV file; none when the user cancelled. The default is a save dialog.
    using SavePathChooser = std::function<std::optional<QString>(QWidget* parent, const QString& suggestedName)>;

    struct Dependencies {
        AppInventoryController& controller;
        SavePathChooser chooseSavePath = {};
    };

    explicit AppInventoryView(Dependencies dependencies, QWidget* parent = nullptr);

    // The scan's applications in name order, then those matching the search.
    QList<InstalledApplication> apps() const;
    QList<InstalledApplication> matching(const QList<InstalledApplication>& apps) const;

    void setQuery(const QString& query);
    void exportCSV();
    void copyAllDetails();
    const std::optional<QString>& exportMessage() const { return m_exportMessage; }
    // The line under the summary: the export's outcome, else the controller's, unless it is the scan's
    // own "Found …" that the summary already says.
    QString messageLine() const;
    QMenu* menu() const { return m_menu; }
    KitSearchField* searchField() const { return m_search; }

    // "5 minutes ago", "yesterday": how long ago a time was, in words.
    static QString relativeTime(const QDateTime& time, const QDateTime& now);
    // Whether `text` contains `query` ignoring case and accents.
    static bool containsFolded(const QString& text, const QString& query);

private:
    void rebuild();
    void rebuildList();
    void showIssues(QWidget* anchor);

    AppInventoryController& m_controller;
    SavePathChooser m_choose;
    QString m_query;
    std::optional<QString> m_exportMessage;
    std::optional<QString> m_lastControllerMessage;

    QWidget* m_off;
    QWidget* m_on;
    QLabel* m_message;
    QWidget* m_waitRow;
    QLabel* m_count;
    KitSearchField* m_search;
    QToolButton* m_menuButton;
    QMenu* m_menu;
    QVBoxLayout* m_listHost;
    QWidget* m_list = nullptr;
    QWidget* m_summary = nullptr;
    QVBoxLayout* m_summaryHost;
};

} // namespace talvorn
