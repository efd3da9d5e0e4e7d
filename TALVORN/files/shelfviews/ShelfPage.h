#pragma once

#include "TALVORN/files/shelf/ShelfCollection.h"
#include "TALVORN/files/shelf/ShelfIncoming.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QMimeData;
class QPushButton;
class QTreeWidget;

namespace talvorn::platform {
class Pasteboard;
}

namespace talvorn {

class DropBoxController;
class ShelfController;

// The main window's Shelf page: every collection's items with search, their actions (copy, open,
// show in the file manager, pin, remove, Trash), drops and "Add Files…" onto the shelf, a new
// collection, and the drop box's settings. It keeps no copy of the shelf: every action is one call
// into the controller, whose message the page shows. Main thread.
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
        // Asks for a new collection's name; nothing when cancelled. Null: an input dialog.
        std::function<std::optional<QString>()> askCollectionName = {};
        // Asks to confirm a destructive step: title, message, the confirming button. Null: a message box.
        std::function<bool(const QString&, const QString&, const QString&)> confirm = {};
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

    QString titleText() const;
    QString messageText() const;
    QTreeWidget* list() const { return m_list; }
    QLineEdit* searchField() const { return m_search; }
    QPushButton* newCollectionButton() const { return m_newCollection; }
    QPushButton* addFilesButton() const { return m_addFiles; }

    // Actions the page's controls and keys run, reachable for tests.
    void setQuery(const QString& query);
    void selectRows(const QList<int>& rows);
    void performPrimary(int row);
    void copySelected();
    void openSelected();
    void revealSelected();
    void togglePinSelected();
    void removeSelected();
    void trashSelected();
    void addFiles();
    void newCollection();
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
    void requestIcons();
    void showError(const QString& message);

    Dependencies m_dependencies;
    QPointer<ShelfController> m_shelf;
    QList<Entry> m_shown;
    std::optional<QString> m_error;
    QLabel* m_title;
    QLineEdit* m_search;
    QPushButton* m_addFiles;
    QPushButton* m_newCollection;
    QTreeWidget* m_list;
    QLabel* m_message;
    // Icon theme names by lower-case file extension, looked up off the main thread.
    QHash<QString, QString> m_iconNames;
    QSet<QString> m_iconsAsked;
};

} // namespace talvorn
