#pragma once

#include "TALVORN/apps/inventory/InstalledApplication.h"

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QMessageBox;
class QProgressBar;
class QPushButton;
class QMenu;
class QToolButton;
class QVBoxLayout;

namespace talvorn {

class AppInventoryController;
class KitSearchField;
class KitSegmentedControl;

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

    enum class Show { updates, all };

    explicit AppInventoryView(Dependencies dependencies, QWidget* parent = nullptr);

    Show show() const { return m_show; }
    void setShow(Show show);
    // The applications whose last result says an update is available, in name order.
    QList<InstalledApplication> availableUpdates() const;
    // How many results of the last check could not tell.
    int uncheckedCount() const;
    // Every app the last check asked gave no usable answer.
    bool noneChecked() const;
    // The last check had no app it could ask at all.
    bool nothingAsked() const;
    // Each source that gave no usable answer, as "<source>: <its reason>", sorted.
    QStringList refusals() const;
    // The summary card's title and subtitle as shown now.
    QString summaryTitle() const;
    QString summarySubtitle() const;
    QPushButton* checkButton() const { return m_checkButton; }
    QPushButton* serversButton() const { return m_serversButton; }
    // Presents "Check for updates?", naming every server the check will contact; its Check button
    // starts the check. Window-modal, returns at once; the dialog while it is shown.
    QMessageBox* askToCheck();
    QMessageBox* confirmation() const { return m_confirmation; }
    // The popover of the servers the running or last check contacts.
    QWidget* showServers();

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
    void rebuildSummary();
    void rebuildList();
    // What the rows depend on; the rows are made again when it changes.
    QString listKey() const;
    QString m_listKey;
    void showIssues(QWidget* anchor);

    AppInventoryController& m_controller;
    SavePathChooser m_choose;
    QString m_query;
    std::optional<QString> m_exportMessage;
    std::optional<QString> m_lastControllerMessage;

    Show m_show = Show::updates;
    QWidget* m_off;
    QLabel* m_summaryIcon;
    QLabel* m_summaryTitle;
    QLabel* m_summarySubtitle;
    QProgressBar* m_progress;
    QPushButton* m_checkButton;
    QPushButton* m_serversButton;
    QMessageBox* m_confirmation = nullptr;
    KitSegmentedControl* m_tabs;
    QWidget* m_on;
    QLabel* m_message;
    QWidget* m_waitRow;
    KitSearchField* m_search;
    QToolButton* m_menuButton;
    QMenu* m_menu;
    QVBoxLayout* m_listHost;
    QWidget* m_list = nullptr;
    QWidget* m_summary = nullptr;
    QVBoxLayout* m_summaryHost;
};

} // namespace talvorn
