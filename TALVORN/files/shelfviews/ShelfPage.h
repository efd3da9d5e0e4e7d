#pragma once

#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/files/shelf/ShelfCollection.h"
#include "TALVORN/files/shelf/ShelfFileTool.h"
#include "TALVORN/files/shelf/ShelfIncoming.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QAbstractButton;
class QTreeWidget;

namespace talvorn::platform {
class Pasteboard;
}

namespace talvorn {

class DropBoxController;
class EqualGrid;
class FolderFavoritesController;
class ShelfController;
class V2Card;

// The main window's Shelf page: every collection's items with search, their actions (copy, open,
// show in the file manager, pin, remove, Trash, hand to a tool after a review), drops onto the shelf
// and drags out of it, "Add Files…", typed texts and links, new and edited collections, the drop
// box's settings and the favorite folders as cards with their manager as a sheet. It keeps no copy of
// the shelf: every action is one call into the controller, whose message the page shows. Main thread.
class ShelfPage final : public QWidget {
public:
    static constexpr int listedLimit = 30;

    struct Dependencies {
        ShelfController& shelf;
        platform::Pasteboard& pasteboard;
        // Null: no drop box section.
        DropBoxController* dropBox = nullptr;
        // Asks for files and folders to add; empty when cancelled. Null: the desktop's file dialog.
        std::function<QStringList()> chooseFiles = {};
        // Asks to confirm a destructive step: title, message, the confirming button. Null: a message box.
        std::function<bool(const QString&, const QString&, const QString&)> confirm = {};
        // The tools that take Shelf files, as they stand now; null: no "Open in Tool…".
        std::function<QList<ShelfToolReceiver>()> tools = {};
        // Shows the tool's page once files were handed to it.
        std::function<void(ShelfFileTool)> showTool = {};
        // Null: no favorite folders section.
        FolderFavoritesController* favorites = nullptr;
        // Asks the "Favorite Folders" sheet's folder: `relinking` tells which prompt; nothing when
        // cancelled. Null: the desktop's folder dialog.
        std::function<std::optional<QString>(bool relinking)> chooseFolder = {};
        // Asks where to write the recovery copy; nothing when cancelled. Null: a save dialog.
        std::function<std::optional<QString>()> chooseRecoveryFile = {};
        // The page is the item list of the Shelf manager sheet: one collection at a time, every item
        // listed, no collection picker and no "Add Things".
        bool managed = false;
    };

    struct Entry {
        QUuid collection;
        QString collectionName;
        ShelfItem item;

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    explicit ShelfPage(Dependencies dependencies, QWidget* parent = nullptr);

    // The items of all collections in stored order, kept when their title, value or collection name
    // holds the query ignoring case and accents; a blank query keeps all.
    static QList<Entry> entries(const QList<ShelfCollection>& collections, const QString& query);
    // Whether `text` holds `query` at the collator's primary strength.
    static bool contains(const QString& text, const QString& query);
    // What a drop carries for the shelf: its URLs in order, else its one text.
    static QList<ShelfIncoming> incomingFrom(const QMimeData& data);
    // A tool's row in the "Open in Tool…" menus.
    static QString toolMenuLabel(ShelfFileTool tool);
    // Opens `menu` under `button`, as a drop-down button's own would.
    static void dropDown(QAbstractButton& button, QMenu& menu);
    // Whether handing files to a tool in this state would replace what the user chose or edited there.
    static bool replacesWork(const ShelfToolState& state);

    QString titleText() const;
    QString messageText() const;
    QTreeWidget* list() const { return m_list; }
    QLineEdit* searchField() const { return m_search; }
    QAbstractButton* newCollectionButton() const { return m_newCollection; }
    QAbstractButton* editCollectionButton() const { return m_editCollection; }
    QAbstractButton* addTextButton() const { return m_addText; }
    QAbstractButton* addFilesButton() const { return m_addFiles; }
    QAbstractButton* openInToolButton() const { return m_openInTool; }
    // "Move to": the selection to another collection; off with fewer than two collections.
    QAbstractButton* moveButton() const { return m_move; }
    // Null on a managed page.
    QAbstractButton* addThingsButton() const { return m_addThings; }
    // The collection that adds, edits and drops go to while no row is selected.
    QComboBox* collectionPicker() const { return m_collectionPicker; }
    // What a quit does to the picked collection's items, and the switch that keeps them.
    QLabel* quitNoteLabel() const { return m_quitNote; }
    QCheckBox* keepAfterRestartBox() const { return m_keepAfterRestart; }
    static QString quitNote(const ShelfCollection& collection);
    QWidget* folderSection() const { return m_folders; }
    // The sheet shown over the page (an editor, a review or the folder manager), or null.
    QDialog* sheet() const;

    // The selected items the search shows, of the current row's collection.
    QList<Entry> selection() const { return selectedEntries(); }

    // Actions the page's controls and keys run, reachable for tests.
    void setQuery(const QString& query);
    void selectRows(const QList<int>& rows);
    void performPrimary(int row);
    void copySelected();
    void openSelected();
    void revealSelected();
    void togglePinSelected();
    // Moves the selected items to the end of `collection`; the store says what happened.
    void moveSelected(const QUuid& collection);
    void removeSelected();
    void trashSelected();
    void addFiles();
    void newCollection();
    // The collection of the current row, else the first one, in the collection editor.
    void editCollection();
    void addText();
    // Hands the selected file items to `tool`, first in a review when that would replace the tool's
    // own selection; nothing opens when they don't suit it.
    void reviewHandoff(ShelfFileTool tool);
    // The menu of one row, acting on that row's item alone whatever else is selected; null for no row.
    // The caller owns it.
    QMenu* rowMenu(int row);
    void showFolderManager();
    // "Shelf: Add & Organize": the collections beside the chosen one's items.
    void showManager();
    // On a managed page: lists only `collection`'s items and adds to it.
    void showCollection(const QUuid& collection);
    // Removes the target collection and its items, after asking.
    void removeCollection();
    // Writes the unreadable saved data byte for byte to a file the user names.
    void exportRecovery();
    // Keeps the unreadable data aside and starts over, after asking.
    void resetShelf();
    // Adds "Export Recovery Copy…" and "Reset Shelf…", acting on this page, to `layout`; the panel's
    // and the manager's notices of unreadable data offer the same two.
    void addRecoveryButtons(QBoxLayout& layout, QWidget* parent);
    QWidget* recoveryBar() const { return m_recovery; }
    // The drag a selection of file items offers; null when none is a file.
    QMimeData* dragData() const;
    // Adds dropped values to the collection of the current row, else the first one.
    bool acceptDrop(const QMimeData& data);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The selected entries of the current row's collection (an action works on one collection).
    QList<Entry> selectedEntries() const;
    QUuid targetCollection() const;
    void refresh();
    void refreshQuitNote();
    void setKeptAfterRestart(bool keeps);
    void refreshFolders();
    void requestIcons();
    void showError(const QString& message);
    bool ask(const QString& title, const QString& text, const QString& confirmLabel);
    void present(QDialog* sheet);
    std::optional<QString> confirmHandoff(const ShelfToolReviewDraft& review);
    void reviewHandoff(ShelfFileTool tool, const QList<Entry>& chosen);

    Dependencies m_dependencies;
    QPointer<ShelfController> m_shelf;
    QList<Entry> m_shown;
    std::optional<QString> m_error;
    QLabel* m_title;
    QLineEdit* m_search;
    KitBorderedButton* m_addFiles;
    KitBorderedButton* m_addText;
    KitBorderedButton* m_newCollection;
    KitBorderedButton* m_editCollection;
    KitBorderedButton* m_openInTool;
    KitBorderedButton* m_move;
    KitBorderedButton* m_addThings = nullptr;
    std::optional<QUuid> m_only;
    QComboBox* m_collectionPicker;
    QLabel* m_quitNote = nullptr;
    QCheckBox* m_keepAfterRestart = nullptr;
    QWidget* m_recovery = nullptr;
    QWidget* m_folders = nullptr;
    KitBorderedButton* m_editFolders = nullptr;
    EqualGrid* m_folderGrid = nullptr;
    // One card per saved folder, by id, in the library's order; updated in place, so a card whose
    // click or menu is running is never torn down under it.
    QList<std::pair<QUuid, V2Card*>> m_folderCards;
    QWidget* m_noFolders = nullptr;
    QPointer<QDialog> m_sheet;
    QTreeWidget* m_list;
    QLabel* m_message;
    // Icon theme names by lower-case file extension, looked up off the main thread.
    QHash<QString, QString> m_iconNames;
    QSet<QString> m_iconsAsked;
};

} // namespace talvorn
