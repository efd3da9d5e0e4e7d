#pragma once

#include "TALVORN/files/shelfviews/ShelfPage.h"

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace talvorn {

// The Shelf manager: the collections in a column with their item counts, and beside it the chosen
// collection's items with every action of the Shelf page. The shown collection always names a stored
// one: when it goes away the first collection is shown. Main thread.
class ShelfManagerView final : public QWidget {
public:
    // `dependencies` as the Shelf page's; the manager makes its item list a managed page.
    explicit ShelfManagerView(ShelfPage::Dependencies dependencies, QWidget* parent = nullptr);

    // What the manager shows: the whole Shelf is replaced by a notice while off or unreadable.
    enum class State { off, recovery, collections };
    State state() const;

    void showCollection(const QUuid& collection);
    QUuid shownCollection() const { return m_shown; }
    QListWidget* collections() const { return m_collections; }
    ShelfPage* items() const { return m_items; }
    QPushButton* removeCollectionButton() const { return m_remove; }
    QComboBox* retentionChoice() const { return m_retention; }
    // "2 selected": the selection the search shows.
    QString countText() const;

private:
    void refresh();

    QPointer<ShelfController> m_shelf;
    QUuid m_shown;
    // The store's last collection request already followed.
    QUuid m_requestGeneration;
    QStackedWidget* m_states;
    QListWidget* m_collections;
    ShelfPage* m_items;
    QPushButton* m_remove;
    QComboBox* m_retention;
    QLabel* m_count;
};

} // namespace talvorn
