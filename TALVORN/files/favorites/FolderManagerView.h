#pragma once

#include "TALVORN/files/favorites/FolderFavoritesView.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace talvorn {

class EqualGrid;
class FolderFavoritesController;
class KitSegmentedControl;
class KitSwitch;
class V2Empty;

// The folder library as cards, for the Shelf's "Favorite Folders" sheet: a drop zone, the sections
// with their counts, search, a grid of folder cards and the options. Main thread.
class FolderManagerView final : public QWidget {
public:
    using Dependencies = FolderFavoritesView::Dependencies;

    explicit FolderManagerView(Dependencies dependencies, QWidget* parent = nullptr);

    void setSection(FolderListSection section);
    void setQuery(const QString& query);
    QList<SavedFolder> visibleFolders() const;
    // Adds the first folder among dropped paths; answers whether one was handed to the controller.
    bool dropPaths(const QStringList& paths);
    QString statusText() const;
    // What the sheet says where a section shows no folder.
    static QString emptyMessage(FolderListSection section, const QString& query, bool remembersRecents);
    V2Empty* emptyPanel() const { return m_empty; }

protected:
    // Shown, the page first finds folders renamed outside, so the paths it shows are today's.
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void refresh();
    void rebuildCards();
    void chooseFolder(const std::optional<SavedFolder>& relinking);
    QWidget* makeCard(const SavedFolder& folder);
    // What a card shows: a card is made again only when one of these changed.
    struct Card {
        SavedFolder folder;
        QString availability;
        bool recent = false;
        QWidget* widget = nullptr;
    };
    void setError(std::optional<QString> error);

    Dependencies m_deps;
    FolderListSection m_section = FolderListSection::favorites;
    QString m_query;
    std::optional<QString> m_error;
    QStackedWidget* m_bodies = nullptr;
    KitSegmentedControl* m_picker = nullptr;
    QLineEdit* m_search = nullptr;
    QWidget* m_grid = nullptr;
    EqualGrid* m_gridLayout = nullptr;
    // The grid's cards in the order shown, updated in place by id: a card whose menu is running keeps
    // its widget unless its own folder changed.
    QList<Card> m_cards;
    V2Empty* m_empty = nullptr;
    QPushButton* m_add = nullptr;
    KitSwitch* m_remember = nullptr;
    QWidget* m_recentsRow = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_check = nullptr;
    QPushButton* m_cancel = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace talvorn
