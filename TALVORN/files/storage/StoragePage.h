#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace talvorn {

namespace platform {
class Trash;
}

class DuplicateController;
class FolderExplorerModel;
class StorageOverviewController;
struct StorageCleanPlan;
class StorageDiskBar;

// The Storage destination's page: the home disk with what takes its space, the spots that may be
// freed with their reviewed cleanups, and the largest items. Main thread.
class StoragePage final : public QWidget {
public:
    struct Dependencies {
        StorageOverviewController& controller;
        // Shows existing paths selected in the file manager.
        std::function<void(const QStringList& paths)> reveal;
        // Asks to confirm a cleanup: title, message, the confirming label. Answers whether to move.
        // Null: a message box.
        std::function<bool(const QString&, const QString&, const QString&)> confirm = {};
        // The Trash the explorer moves to; borrowed. Null: the explorer cannot move anything.
        platform::Trash* trash = nullptr;
        // The Duplicate Finder's controller behind the "Find duplicates" tool; borrowed. Null: no such tool.
        DuplicateController* duplicates = nullptr;
        // Switches the Duplicate Finder module on; run each time its tool is shown while it is off.
        std::function<void()> enableDuplicates = {};
        // Shows the Model Data page, the "Model Data" tool of "More tools". Null: no such tool.
        std::function<void()> showModelData = {};
    };

    explicit StoragePage(Dependencies dependencies, QWidget* parent = nullptr);

    // The confirmation's message for a plan, as the review shows it.
    static QString reviewMessage(const StorageCleanPlan& plan);
    QString headline() const;
    QString statusText() const;
    QStringList cardTitles() const;
    FolderExplorerModel& explorer() const { return *m_explorer; }
    // Shows the folder explorer on `path` in place of the overview; empty: as it was left.
    void explore(const QString& path = {});
    void showOverview();
    // Shows the duplicates screen in place of the overview, switching its module on when it is off.
    void findDuplicates();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void rebuildCards();
    void rebuildLargest();
    void review();

    Dependencies m_deps;
    FolderExplorerModel* m_explorer = nullptr;
    QStackedWidget* m_screens = nullptr;
    QLabel* m_headline = nullptr;
    QLabel* m_status = nullptr;
    StorageDiskBar* m_bar = nullptr;
    QLabel* m_legend = nullptr;
    QPushButton* m_measure = nullptr;
    QPushButton* m_stop = nullptr;
    QLabel* m_message = nullptr;
    QWidget* m_cards = nullptr;
    QVBoxLayout* m_cardsLayout = nullptr;
    QWidget* m_prompt = nullptr;
    QWidget* m_largest = nullptr;
    QVBoxLayout* m_largestLayout = nullptr;
    bool m_reviewing = false;
};

} // namespace talvorn
