#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QList>
#include <QRectF>
#include <QString>
#include <optional>

class QWidget;

namespace talvorn {

// A widget that draws its own items (a list's rows, a ring's slices) instead of holding a widget for
// each, as assistive technologies see it: one accessible child per item. Main thread.
class KitDrawnItems {
public:
    struct Item {
        QString name;
        QString description;
        // In the widget's coordinates.
        QRectF rect;
        bool selected = false;
    };

    virtual ~KitDrawnItems() = default;
    // The items as drawn now, in order.
    virtual QList<Item> accessibleItems() const = 0;
    // A reader pressed item `index`: as a click on it.
    virtual void activateAccessibleItem(int index) = 0;

    // Tells a reader what changed between two drawings of `widget`'s items: each index whose name
    // changed (a reader keeps an item's name from when it first asked, and the items under an index
    // change as a list is refined or a ring goes a level down), each new index, and the selection that
    // moved or whose item now reads otherwise (the old one unselected, the new one selected and
    // focused). Nothing while nobody listens.
    static void tellChanges(QWidget* widget, const QList<Item>& before, const QList<Item>& now);
};

// The interface of a KitDrawnItems widget: `role` for the widget, `itemRole` for each item, each item
// named, placed, selected and pressed through the widget. An item's interface is registered once per
// index and released with this one; each reads the widget anew, so it follows what is drawn. Make it
// from an accessibility factory of the widget's class.
class KitDrawnItemsAccessible : public QAccessibleWidget {
public:
    KitDrawnItemsAccessible(QWidget* widget, KitDrawnItems& items, QAccessible::Role role, QAccessible::Role itemRole);
    ~KitDrawnItemsAccessible() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

private:
    KitDrawnItems& m_items;
    QAccessible::Role m_itemRole;
    mutable QHash<int, QAccessible::Id> m_children;
};

} // namespace talvorn
