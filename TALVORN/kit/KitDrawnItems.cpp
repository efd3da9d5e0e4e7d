/*
 * Turns a widget's painted items into accessible children and reports their changes. The widget's
 * interface makes a child when its index is first asked for and keeps its registration id; the
 * child holds an index, not item data, and fetches the list again whenever it needs some. The list
 * may therefore change between calls. tellChanges works apart from these interfaces: it compares
 * two lists and sends events naming the widget and a child index.
 */
#include "TALVORN/kit/KitDrawnItems.h"

#include "TALVORN/kit/KitAccessibleEvents.h"

#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace talvorn {

namespace {

// One drawn item: read afresh from its widget each time.
class DrawnItemAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    DrawnItemAccessible(QWidget* widget, KitDrawnItems& items, int index, QAccessible::Role role)
        : m_widget(widget)
        , m_items(items)
        , m_index(index)
        , m_role(role) {}

    // The widget is tested first, so m_items is not touched once the widget is gone. An index past
    // the end is merely invalid, and becomes valid again if the list grows back.
    bool isValid() const override { return m_widget && m_index < m_items.accessibleItems().size(); }
    // No QObject stands behind an item, so events about it go out on the widget with a child
    // index.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_widget && m_widget->window() ? m_widget->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_widget); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        if (!isValid())
            return {};
        const KitDrawnItems::Item item = m_items.accessibleItems().at(m_index);
        return t == QAccessible::Name ? item.name : t == QAccessible::Description ? item.description : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid())
            return {};
        // Fractional edges round outwards so the box covers the whole item: x 0.5 with width 10
        // spans 0.5 to 10.5 and becomes 0 to 11.
        const QRect local = m_items.accessibleItems().at(m_index).rect.toAlignedRect();
        return QRect(m_widget->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return m_role; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid())
            return state;
        const KitDrawnItems::Item item = m_items.accessibleItems().at(m_index);
        state.selectable = true;
        state.selected = item.selected;
        state.focusable = true;
        // The selected item doubles as the focused one, matching focusChild() and the Focus event
        // tellChanges sends.
        state.focused = item.selected;
        state.invisible = !m_widget->isVisible();
        // An item scrolled out of the widget's area, or one with an empty rect, intersects nothing
        // and counts as offscreen.
        state.offscreen = !QRectF(m_widget->rect()).intersects(item.rect);
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        // The list may have shrunk since the reader fetched this item; a stale index is dropped
        // here.
        if (isValid() && name == pressAction())
            m_items.activateAccessibleItem(m_index);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<QWidget> m_widget;
    KitDrawnItems& m_items;
    int m_index;
    QAccessible::Role m_role;
};

std::optional<int> selectedIndex(const QList<KitDrawnItems::Item>& items) {
    for (int i = 0; i < items.size(); ++i)
        if (items.at(i).selected)
            return i;
    return std::nullopt;
}

} // namespace

void KitDrawnItems::tellChanges(QWidget* widget, const QList<Item>& before, const QList<Item>& now) {
    if (!widget || !KitAccessibleEvents::wanted())
        return;
    // Compares by index, not identity. From A, B to A, C, D: 0 is silent, 1 is renamed, 2 is
    // created and renamed. Items that dropped off the end get no event of their own.
    for (int i = 0; i < now.size(); ++i) {
        if (i < before.size() && before.at(i).name == now.at(i).name)
            continue;
        // An index that comes back after the items shrank is the same object a reader may have read
        // before, under the name it had then: it is told renamed as well as created.
        if (i >= before.size()) {
            QAccessibleEvent created(widget, QAccessible::ObjectCreated);
            created.setChild(i);
            KitAccessibleEvents::send(created);
        }
        QAccessibleEvent renamed(widget, QAccessible::NameChanged);
        renamed.setChild(i);
        KitAccessibleEvents::send(renamed);
    }
    const std::optional<int> was = selectedIndex(before);
    const std::optional<int> is = selectedIndex(now);
    // The selection is told again when the selected item now reads otherwise under the same index.
    const bool renamed = is && *is < before.size() && before.at(*is).name != now.at(*is).name;
    if (was == is && before.size() == now.size() && !renamed)
        return;
    // These flags say which states changed, not their new values, so one object serves both the
    // item losing the selection and the one gaining it.
    QAccessible::State changed;
    changed.selected = true;
    changed.focused = true;
    // An old selection beyond the end of the new list has no child left to report on.
    if (was && *was < now.size() && was != is) {
        QAccessibleStateChangeEvent old(widget, changed);
        old.setChild(*was);
        KitAccessibleEvents::send(old);
        // The accessibility bus hears a state change only of an interface with an object of its own,
        // which a drawn item has not: it hears the item's selected state from a selection event.
        QAccessibleEvent unselected(widget, QAccessible::SelectionRemove);
        unselected.setChild(*was);
        KitAccessibleEvents::send(unselected);
    }
    if (!is)
        return;
    QAccessibleStateChangeEvent selected(widget, changed);
    selected.setChild(*is);
    KitAccessibleEvents::send(selected);
    for (const QAccessible::Event type : {QAccessible::Selection, QAccessible::ActiveDescendantChanged, QAccessible::Focus}) {
        QAccessibleEvent event(widget, type);
        event.setChild(*is);
        KitAccessibleEvents::send(event);
    }
}

KitDrawnItemsAccessible::KitDrawnItemsAccessible(QWidget* widget, KitDrawnItems& items, QAccessible::Role role,
                                                 QAccessible::Role itemRole)
    : QAccessibleWidget(widget, role)
    , m_items(items)
    , m_itemRole(itemRole) {}

KitDrawnItemsAccessible::~KitDrawnItemsAccessible() {
    // The children have no QObject whose destruction would make Qt drop them, so they are released
    // by id.
    for (const QAccessible::Id id : std::as_const(m_children))
        QAccessible::deleteAccessibleInterface(id);
}

int KitDrawnItemsAccessible::childCount() const { return int(m_items.accessibleItems().size()); }

QAccessibleInterface* KitDrawnItemsAccessible::child(int index) const {
    if (index < 0 || index >= childCount())
        return nullptr;
    // Registering hands the new object to Qt, which gives back the id kept here. A reader asking
    // twice for index 2 gets the same object, and indexOfChild can recognise it.
    if (!m_children.contains(index))
        m_children.insert(index, QAccessible::registerAccessibleInterface(new DrawnItemAccessible(widget(), m_items, index, m_itemRole)));
    return QAccessible::accessibleInterface(m_children.value(index));
}

int KitDrawnItemsAccessible::indexOfChild(const QAccessibleInterface* child) const {
    for (auto it = m_children.cbegin(); it != m_children.cend(); ++it)
        if (QAccessible::accessibleInterface(it.value()) == child)
            return it.key();
    return -1;
}

QAccessibleInterface* KitDrawnItemsAccessible::childAt(int x, int y) const {
    const QPointF local = widget()->mapFromGlobal(QPoint(x, y));
    const QList<KitDrawnItems::Item> items = m_items.accessibleItems();
    // Items are tried in order and a QRectF contains its edges: with rows at 0 to 20 and 20 to 40,
    // a point at y 20 belongs to the first.
    for (int i = 0; i < items.size(); ++i)
        if (items.at(i).rect.contains(local))
            return child(i);
    return nullptr;
}

QAccessibleInterface* KitDrawnItemsAccessible::focusChild() const {
    // Answers from the selection alone, whether or not the widget has the keyboard focus.
    const std::optional<int> selected = selectedIndex(m_items.accessibleItems());
    return selected ? child(*selected) : nullptr;
}

} // namespace talvorn
