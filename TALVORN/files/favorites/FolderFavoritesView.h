#pragma once

#include "TALVORN/files/favorites/FolderFavoritesArchive.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace talvorn {

class FolderFavoritesController;
class KitSegmentedControl;
class KitSwitch;

enum class FolderListSection { favorites, projects, recents };

// The Folder Favorites module's page: the saved and recent folders in three sections with search,
// opening, copying, adding, relinking, editing and removing; when the stored library is unreadable,
// only its export and a reset. Main thread.
class FolderFavoritesView final : public QWidget {
public:
    struct Dependencies {
        FolderFavoritesController& controller;
        // Asks for a folder: `relinking` tells which prompt; nothing when the user cancelled. Null:
        // the desktop's folder dialog.
        std::function<std::optional<QString>(bool relinking)> chooseFolder = {};
        // Asks where to write the recovery copy; nothing when cancelled. Null: a save dialog.
        std::function<std::optional<QString>()> chooseExportFile = {};
        // Asks to confirm a destructive step: title, message, the confirming button's label. Null: a
        // message box.
        std::function<bool(const QString&, const QString&, const QString&)> confirm = {};
    };

    explicit FolderFavoritesView(Dependencies dependencies, QWidget* parent = nullptr);

    // Asks through `confirm` when given, else a message box whose confirming button names the action
    // (never "Yes"), with Cancel as the default. The file pages' one way of asking.
    static bool confirmed(QWidget* parent, const std::function<bool(const QString&, const QString&, const QString&)>& confirm,
                          const QString& title, const QString& message, const QString& button);

    // The folders the current section and search show, in their order.
    QList<SavedFolder> visibleFolders() const;
    // The folders a section shows for a search: recents as they are, saved folders by name (numbers
    // by value), kept when name and path together hold the query, ignoring case and accents.
    static QList<SavedFolder> visibleFolders(const FolderFavoritesArchive& library, FolderListSection section, const QString& query);
    std::optional<SavedFolder> selectedFolder() const;
    void setSection(FolderListSection section);
    void setQuery(const QString& query);
    void select(const QUuid& id);
    QString statusText() const;

    // Actions the page's controls run, reachable for keys and tests.
    void addFolder();
    void relinkSelected();
    void editSelected();
    void removeSelected();
    void resetLibrary();
    void exportRecoveryCopy();

    // Whether `haystack` holds `needle` ignoring case and accents.
    static bool looselyContains(const QString& haystack, const QString& needle);

protected:
    // Shown, the page first finds folders renamed outside, so the paths it shows are today's.
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildOff();
    QWidget* buildRecovery();
    QWidget* buildNormal();
    void refresh();
    void refreshList();
    void refreshActions();
    void revealRequestedFolder();
    void setError(std::optional<QString> error);
    void applyOutcome(bool ok, const QString& error);
    // The folder to add or relink to: the injected panel, else the desktop's. None: the user cancelled.
    std::optional<QString> chooseFolder(bool relinking);

    Dependencies m_deps;
    FolderListSection m_section = FolderListSection::favorites;
    QString m_query;
    std::optional<QUuid> m_selectedID;
    std::optional<QString> m_error;

    QStackedWidget* m_bodies = nullptr;
    QLineEdit* m_search = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_check = nullptr;
    QPushButton* m_cancel = nullptr;
    QProgressBar* m_spinner = nullptr;
    KitSegmentedControl* m_picker = nullptr;
    QListWidget* m_list = nullptr;
    QWidget* m_empty = nullptr;
    QLabel* m_emptyTitle = nullptr;
    QLabel* m_emptyDescription = nullptr;
    QWidget* m_actions = nullptr;
    QLabel* m_actionsName = nullptr;
    QLabel* m_actionsPath = nullptr;
    QToolButton* m_more = nullptr;
    KitSwitch* m_remember = nullptr;
    QPushButton* m_clearRecents = nullptr;
    QLabel* m_status = nullptr;
    QString m_home;
};

} // namespace talvorn
