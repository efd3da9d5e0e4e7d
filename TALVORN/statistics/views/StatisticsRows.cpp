/*
 * Turns a flat list of items into a column of labels, switches, pickers, embedded widgets and
 * collapsible groups. A caller fills a Builder and passes its items to show(), which compares
 * their kinds and keys with those on screen: a match only runs update(), while a difference runs
 * build(), which recreates the column and ends in update(). Widgets and the callers' handlers are
 * kept in maps by item key, so both steps and the lookups find them again. Group open states
 * outlive a rebuild.
 */
#include "TALVORN/statistics/views/StatisticsRows.h"

#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// A symbol in the text's colour, set before a notice.
class SymbolMark final : public QWidget {
public:
    explicit SymbolMark(QString symbol)
        : m_symbol(std::move(symbol)) {
        setFixedSize(16, 16);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The colour is read from the palette at each paint, so the mark follows a palette change
        // without being told.
        KitSymbols::paint(painter, rect(), m_symbol, 14, palette().color(QPalette::WindowText));
    }

private:
    QString m_symbol;
};

KitText* makeText(const QString& text, qreal pixels, QFont::Weight weight, const AdaptiveColor& color) {
    return new KitText(text, KitFont::make(pixels, weight), color);
}

QHBoxLayout* line(QWidget* owner) {
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    return layout;
}

// Kinds with a single text carry it in the title. A value left at its default is a null string,
// which build() tells apart from an empty one when it decides whether a group gets a value label.
StatisticsRows::Item make(StatisticsRows::Item::Kind kind, const QString& key, const QString& title = {},
                          const QString& value = {}) {
    StatisticsRows::Item item;
    item.kind = kind;
    item.key = key;
    item.title = title;
    item.value = value;
    return item;
}

} // namespace

void StatisticsRows::Builder::row(const QString& key, const QString& title, const QString& value, bool large) {
    Item item = make(Item::Kind::row, key, title, value);
    item.large = large;
    items.append(item);
}

void StatisticsRows::Builder::headline(const QString& key, const QString& text) {
    items.append(make(Item::Kind::headline, key, text));
}

void StatisticsRows::Builder::text(const QString& key, const QString& text) {
    items.append(make(Item::Kind::text, key, text));
}

void StatisticsRows::Builder::caption(const QString& key, const QString& text) {
    items.append(make(Item::Kind::caption, key, text));
}

void StatisticsRows::Builder::notice(const QString& key, const QString& symbol, const QString& text) {
    Item item = make(Item::Kind::notice, key, text);
    item.symbol = symbol;
    items.append(item);
}

// The handler is only stored in the item here. It takes effect when update() puts it in the
// handler map, replacing the one from the previous list.
void StatisticsRows::Builder::toggle(const QString& key, const QString& title, bool checked,
                                     std::function<void(bool)> toggled) {
    Item item = make(Item::Kind::toggle, key, title);
    item.checked = checked;
    item.toggled = std::move(toggled);
    items.append(item);
}

// `selected` is compared with the entries' values, not with their labels or positions, and
// `picked` receives such a value too.
void StatisticsRows::Builder::picker(const QString& key, const QString& title, QList<Entry> entries,
                                     const QVariant& selected, std::function<void(const QVariant&)> picked,
                                     bool enabled) {
    Item item = make(Item::Kind::picker, key, title);
    item.entries = std::move(entries);
    item.selected = selected;
    item.picked = std::move(picked);
    item.enabled = enabled;
    items.append(item);
}

void StatisticsRows::Builder::widget(const QString& key, QWidget* widget) {
    Item item = make(Item::Kind::widget, key);
    item.widget = widget;
    items.append(item);
}

// Items added after this go inside the group until the matching end(), and groups may be nested.
// `open` is only the starting state: once the key has a remembered state, that one wins.
void StatisticsRows::Builder::group(const QString& key, const QString& title, const QString& value, bool open,
                                    std::function<void(bool)> opened) {
    Item item = make(Item::Kind::group, key, title, value);
    item.open = open;
    item.opened = std::move(opened);
    items.append(item);
}

// The key is empty because an end marker has no widget to find. It still counts in the shape, so
// moving the end of a group causes a rebuild.
void StatisticsRows::Builder::end() {
    items.append(make(Item::Kind::end, QString()));
}

StatisticsRows::StatisticsRows(int spacing, QWidget* parent)
    : QWidget(parent)
    , m_spacing(spacing) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // This outer layout holds just the one body widget that build() replaces. The spacing between
    // rows belongs to the columns inside the body.
    layout->setSpacing(0);
}

// The shape is the ordered list of kinds and keys, without texts or values. New numbers under the
// same keys therefore keep the widgets, while a row added, removed or moved rebuilds the column.
// Keys should be unique within a list: a second item with the same key takes over the map entries,
// and the first can no longer be reached through them.
void StatisticsRows::show(const QList<Item>& items) {
    Shape shape;
    for (const Item& item : items)
        shape.append({item.kind, item.key});
    if (m_body && shape == m_shape) {
        update(items);
        return;
    }
    m_shape = shape;
    build(items);
}

// Looks for a text label first, then a button, then a picker's current entry. A group with a value
// label therefore returns that value, and one without returns its heading. An unknown key gives a
// null string.
QString StatisticsRows::text(const QString& key) const {
    if (const KitText* found = m_texts.value(key))
        return found->text();
    if (const auto* button = qobject_cast<QAbstractButton*>(m_controls.value(key)))
        return button->text();
    if (const auto* box = qobject_cast<QComboBox*>(m_controls.value(key)))
        return box->currentText();
    return {};
}

// A group has no title label, because its heading is the button's own text, hence the second
// lookup. A picker built without a title gives a null string.
QString StatisticsRows::title(const QString& key) const {
    if (const KitText* found = m_titles.value(key))
        return found->text();
    if (const auto* button = qobject_cast<QAbstractButton*>(m_controls.value(key)))
        return button->text();
    return {};
}

// Limited to keys that have a group body, so a switch with that key is not flipped. setChecked()
// emits toggled but not clicked: the body and the remembered state change, but the caller's
// `opened` handler is not run. Setting the state it already has does nothing.
void StatisticsRows::setOpen(const QString& key, bool open) {
    if (auto* button = qobject_cast<QAbstractButton*>(m_controls.value(key)); button && m_groupBodies.contains(key))
        button->setChecked(open);
}

// Creates the widgets and connections for a new shape. Handlers and picker entries are left to the
// update() at the end, so that call is part of building. The remembered open states are
// deliberately not cleared with the other maps, which is how a group stays open when a row appears
// elsewhere.
void StatisticsRows::build(const QList<Item>& items) {
    // The caller's views survive the old column.
    for (const QPointer<QWidget>& widget : std::as_const(m_embedded))
        if (widget) {
            // Deleting the body deletes its children, so embedded widgets are moved out to this
            // widget first. They stay hidden unless the new list shows them again. The guarded
            // pointer is null for a widget that its owner has already destroyed.
            widget->hide();
            widget->setParent(this);
        }
    m_embedded.clear();
    delete m_body;
    // These maps held pointers into the deleted body and must be emptied before anything looks up
    // a key. Clearing the entries also makes update() fill the new, empty pickers.
    m_texts.clear();
    m_titles.clear();
    m_controls.clear();
    m_groupBodies.clear();
    m_order.clear();
    m_kinds.clear();
    m_entries.clear();
    m_body = new QWidget(this);
    static_cast<QVBoxLayout*>(layout())->addWidget(m_body);
    auto* top = new QVBoxLayout(m_body);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(m_spacing);
    // A stack of open columns: the last one receives the next item, a group pushes its inner
    // column and an end pops it. The body's own column stays at the bottom.
    QList<QVBoxLayout*> columns{top};
    for (const Item& item : items) {
        QVBoxLayout* column = columns.last();
        if (item.kind != Item::Kind::end) {
            m_order.append(item.key);
            m_kinds.insert(item.key, item.kind);
        }
        switch (item.kind) {
        case Item::Kind::row: {
            auto* row = new QWidget;
            QHBoxLayout* layout = line(row);
            const qreal pixels = item.large ? 17 : 13;
            const QFont::Weight weight = item.large ? QFont::DemiBold : QFont::Normal;
            KitText* title = makeText(item.title, pixels, weight, KitSystemColors::label());
            KitText* value = makeText(item.value, pixels, weight, KitSystemColors::label());
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The title takes the spare width, which pushes the value to the right edge.
            layout->addWidget(title, 1);
            layout->addWidget(value, 0, Qt::AlignRight);
            m_titles.insert(item.key, title);
            m_texts.insert(item.key, value);
            column->addWidget(row);
            break;
        }
        // The three differ only in font and colour. Their text comes from the title but is stored
        // in the text map, so text() finds it and title() does not.
        case Item::Kind::headline:
        case Item::Kind::text:
        case Item::Kind::caption: {
            const bool caption = item.kind == Item::Kind::caption;
            KitText* text = makeText(item.title, caption ? 11 : 13,
                                     item.kind == Item::Kind::headline ? QFont::DemiBold : QFont::Normal,
                                     caption ? KitSystemColors::secondaryLabel() : KitSystemColors::label());
            m_texts.insert(item.key, text);
            column->addWidget(text);
            break;
        }
        case Item::Kind::notice: {
            auto* row = new QWidget;
            QHBoxLayout* layout = line(row);
            layout->setSpacing(6);
            layout->addWidget(new SymbolMark(item.symbol), 0, Qt::AlignTop);
            KitText* text = makeText(item.title, 13, QFont::Normal, KitSystemColors::label());
            layout->addWidget(text, 1);
            m_texts.insert(item.key, text);
            column->addWidget(row);
            break;
        }
        case Item::Kind::toggle: {
            auto* row = new QWidget;
            QHBoxLayout* layout = line(row);
            KitText* title = makeText(item.title, 13, QFont::Normal, KitSystemColors::label());
            layout->addWidget(title, 1);
            auto* control = new KitSwitch;
            control->setCheckable(true);
            control->setChecked(item.checked);
            control->setAccessibleName(item.title);
            control->setObjectName(item.key);
            layout->addWidget(control, 0, Qt::AlignRight | Qt::AlignVCenter);
            m_titles.insert(item.key, title);
            m_controls.insert(item.key, control);
            const QString key = item.key;
            // clicked is emitted for the user's action and not for setChecked(), so a refresh
            // cannot call the handler. The handler is looked up by key at click time, so the
            // latest one from update() runs without reconnecting.
            connect(control, &QAbstractButton::clicked, this, [this, key](bool on) {
                if (const auto handler = m_toggled.value(key))
                    handler(on);
            });
            column->addWidget(row);
            break;
        }
        case Item::Kind::picker: {
            auto* row = new QWidget;
            QHBoxLayout* layout = line(row);
            // Without a title the stretch keeps the box at the right edge, and no title label is
            // recorded, so update() must allow for a missing one.
            if (!item.title.isEmpty()) {
                KitText* title = makeText(item.title, 13, QFont::Normal, KitSystemColors::label());
                layout->addWidget(title, 1);
                m_titles.insert(item.key, title);
            } else {
                layout->addStretch(1);
            }
            auto* box = new QComboBox;
            box->setObjectName(item.key);
            box->setAccessibleName(item.title);
            box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
            layout->addWidget(box, 0, Qt::AlignRight | Qt::AlignVCenter);
            m_controls.insert(item.key, box);
            const QString key = item.key;
            // activated is emitted only when the user chooses an entry, not when update() sets the
            // index. The handler gets the entry's stored value, so callers do not depend on the
            // order of the entries.
            connect(box, &QComboBox::activated, this, [this, key, box](int index) {
                if (const auto handler = m_picked.value(key))
                    handler(box->itemData(index));
            });
            column->addWidget(row);
            break;
        }
        case Item::Kind::widget:
            if (item.widget) {
                // Adding the widget to the layout makes it a child of the body. The explicit
                // show() is needed because an earlier rebuild may have hidden it, and recording it
                // lets the next rebuild rescue it.
                column->addWidget(item.widget);
                item.widget->show();
                m_embedded.append(item.widget);
            }
            break;
        case Item::Kind::group: {
            auto* head = new QWidget;
            QHBoxLayout* layout = line(head);
            auto* button = new QToolButton;
            button->setObjectName(item.key);
            button->setCheckable(true);
            button->setAutoRaise(true);
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            button->setText(item.title);
            layout->addWidget(button);
            layout->addStretch(1);
            // Only a null value leaves the label out. An empty string that is not null still gets
            // one, which update() can fill later.
            if (!item.value.isNull()) {
                KitText* value = makeText(item.value, 13, QFont::Normal, KitSystemColors::label());
                layout->addWidget(value, 0, Qt::AlignRight | Qt::AlignVCenter);
                m_texts.insert(item.key, value);
            }
            column->addWidget(head);
            auto* body = new QWidget;
            auto* inner = new QVBoxLayout(body);
            // The left margin indents the group's rows under the heading.
            inner->setContentsMargins(16, 8, 0, 0);
            inner->setSpacing(m_spacing);
            column->addWidget(body);
            // The remembered state comes before the item's own. If the user opened a group that
            // the caller still lists as closed, a rebuild leaves it open.
            const bool open = m_open.value(item.key, item.open);
            m_open.insert(item.key, open);
            // The state is set before the signals are connected, so the arrow and the body's
            // visibility are set by hand here and no handler runs during building.
            button->setChecked(open);
            button->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
            body->setVisible(open);
            m_controls.insert(item.key, button);
            m_groupBodies.insert(item.key, body);
            const QString key = item.key;
            // toggled covers both clicks and setOpen(), so the arrow, the body and the remembered
            // state stay in step however the state changes.
            connect(button, &QAbstractButton::toggled, this, [this, key, button, body](bool on) {
                button->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
                body->setVisible(on);
                m_open.insert(key, on);
            });
            // The caller hears of clicks only, so opening a group from code is not reported back
            // as the user's choice.
            connect(button, &QAbstractButton::clicked, this, [this, key](bool on) {
                if (const auto handler = m_opened.value(key))
                    handler(on);
            });
            columns.append(inner);
            break;
        }
        case Item::Kind::end:
            // The body's own column is never popped, so an end without a group has no effect.
            if (columns.size() > 1)
                columns.removeLast();
            break;
        }
    }
    update(items);
}

// Writes the current texts, states and handlers into existing widgets. The lookups and casts rely
// on the items having the shape that was built: show() checks this before calling, and build() has
// just created the widgets from the same list.
void StatisticsRows::update(const QList<Item>& items) {
    for (const Item& item : items) {
        switch (item.kind) {
        case Item::Kind::row:
            m_titles.value(item.key)->setText(item.title);
            m_texts.value(item.key)->setText(item.value);
            break;
        case Item::Kind::headline:
        case Item::Kind::text:
        case Item::Kind::caption:
        case Item::Kind::notice:
            m_texts.value(item.key)->setText(item.title);
            break;
        case Item::Kind::toggle: {
            auto* control = static_cast<QAbstractButton*>(m_controls.value(item.key));
            // Signals are blocked until the end of this case, so setting the state from data does
            // not look like a change to anything listening to the switch.
            const QSignalBlocker blocker(control);
            control->setChecked(item.checked);
            control->setEnabled(item.enabled);
            m_titles.value(item.key)->setText(item.title);
            m_toggled.insert(item.key, item.toggled);
            break;
        }
        case Item::Kind::picker: {
            auto* box = static_cast<QComboBox*>(m_controls.value(item.key));
            const QSignalBlocker blocker(box);
            // The list is refilled only when its entries differ from the last ones or the box
            // holds another number of them. Otherwise each refresh would clear the box and its
            // current choice for nothing.
            if (m_entries.value(item.key) != item.entries || box->count() != item.entries.size()) {
                box->clear();
                for (const Entry& entry : item.entries)
                    box->addItem(entry.label, entry.value);
                m_entries.insert(item.key, item.entries);
            }
            // findData() gives -1 for a value that is not among the entries, and the maximum with
            // 0 then selects the first entry. The picked handler is not told of this fallback.
            box->setCurrentIndex(std::max(0, box->findData(item.selected)));
            box->setEnabled(item.enabled);
            if (KitText* title = m_titles.value(item.key))
                title->setEnabled(item.enabled);
            m_picked.insert(item.key, item.picked);
            break;
        }
        // The item's open state is not applied here, so a refresh cannot fold a group the user has
        // opened. The value label exists only if the value was not null when the group was built.
        case Item::Kind::group:
            static_cast<QAbstractButton*>(m_controls.value(item.key))->setText(item.title);
            if (KitText* value = m_texts.value(item.key))
                value->setText(item.value);
            m_opened.insert(item.key, item.opened);
            break;
        // An embedded widget is refreshed by its owner, and an end marker has nothing to show.
        case Item::Kind::widget:
        case Item::Kind::end:
            break;
        }
    }
}

} // namespace talvorn
