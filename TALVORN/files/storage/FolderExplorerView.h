#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

namespace talvorn {

class FolderExplorerModel;

// The folder explorer: the trail from the measured folder down, the listing by size, going in and up,
// measuring again and moving an item to the Trash after a confirmation. Main thread.
class FolderExplorerView final : public QWidget {
public:
    struct Dependencies {
        FolderExplorerModel& model;
        std::function<void(const QStringList& paths)> reveal;
        // Asks to confirm moving an item: title, message. Null: a message box.
        std::function<bool(const QString&, const QString&)> confirm = {};
        // Leaves the explorer.
        std::function<void()> back = {};
    };

    explicit FolderExplorerView(Dependencies dependencies, QWidget* parent = nullptr);

    // Asks, then moves the listed item at `row` to the Trash.
    void trashRow(int row);
    static constexpr int rowLimit = 60;

private:
    void refresh();

    Dependencies m_deps;
    QLabel* m_trail = nullptr;
    QLabel* m_progress = nullptr;
    QLabel* m_message = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_again = nullptr;
    QPushButton* m_stop = nullptr;
};

} // namespace talvorn
