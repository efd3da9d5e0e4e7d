#pragma once

#include "TALVORN/files/shelfviews/ShelfPage.h"

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace talvorn {

// The Shelf module's panel: one column that shows the Shelf off, in need of attention, waiting for a
// collection to be chosen, or one collection with its retention, its items and their actions. A
// collection made here or anywhere else is shown as soon as the store holds it; one that goes away
// gives way to the first remaining. Main thread.
class ShelfPanel final : public QWidget {
public:
    enum class State { off, attention, noCollection, collection };

    explicit ShelfPanel(ShelfPage::Dependencies dependencies, QWidget* parent = nullptr);

    State state() const { return m_state; }
    QUuid shownCollection() const { return m_shown; }
    // Null shows "Choose a Collection" until the collections change.
    void showCollection(const QUuid& collection);
    QComboBox* collectionPicker() const { return m_picker; }
    QPushButton* collectionActions() const { return m_actions; }
    ShelfPage* items() const { return m_items; }
    QString retentionText() const;
    QString statusText() const;
    // "This Collection Is Empty" or "No Matching Items" while the shown list is empty, else nothing.
    QString emptyText() const;
    // The area that takes drops for the shown collection, lit while a drag is over it.
    QWidget* dropLabel() const { return m_dropLabel; }
    // The one selected item's title, content and actions; hidden unless exactly one is selected.
    QWidget* detail() const { return m_detail; }
    // "2 selected · 14 items": the selection the search shows, of the items it shows.
    QString countText() const;
    QString detailTitle() const;
    QString detailContent() const;
    QPushButton* openItemButton() const { return m_openItem; }
    QPushButton* revealItemButton() const { return m_revealItem; }

private:
    void refresh();
    void refreshEmpty();
    void refreshDetail();

    QPointer<ShelfController> m_shelf;
    State m_state = State::off;
    QUuid m_shown;
    QList<QUuid> m_ids;
    QUuid m_requestGeneration;
    QStackedWidget* m_states;
    QWidget* m_header;
    QComboBox* m_picker;
    QPushButton* m_actions;
    QStackedWidget* m_body;
    QLabel* m_retention;
    QLabel* m_empty;
    ShelfPage* m_items;
    QWidget* m_dropLabel;
    QLabel* m_count;
    QWidget* m_detail;
    QLabel* m_detailTitle;
    QLabel* m_detailContent;
    QPushButton* m_openItem;
    QPushButton* m_revealItem;
    QLabel* m_status;
};

} // namespace talvorn
