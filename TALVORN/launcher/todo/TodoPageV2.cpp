#include "TALVORN/launcher/todo/TodoPageV2.h"

#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/KitTextField.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3List.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/kit/V3Section.h"
#include "TALVORN/launcher/todo/TodoController.h"
#include "TALVORN/launcher/todo/TodoEditor.h"
#include "TALVORN/launcher/todo/TodoRow.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

namespace talvorn {

namespace {

QString repeatTitle(TodoRepeat repeat) {
    switch (repeat) {
    case TodoRepeat::daily: return QStringLiteral("Every day");
    case TodoRepeat::weekdays: return QStringLiteral("Every weekday");
    case TodoRepeat::weekly: return QStringLiteral("Every week");
    case TodoRepeat::monthly: return QStringLiteral("Every month");
    case TodoRepeat::yearly: return QStringLiteral("Every year");
    }
    return {};
}

// Only the label differs on this page; the section underneath is still someday.
QString sectionLabel(TodoSection section) {
    return section == TodoSection::someday ? QStringLiteral("Anytime") : TodoSections::title(section);
}

KitText* smallSecondary(const QString& text) {
    return new KitText(text, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
}

} // namespace

// The ids are the ones the build functions hand to V3Section, so a change to one needs the same
// change there. The static list lets the reference stay valid after the call.
const QList<V3SectionItem>& TodoPageV2::sections() {
    static const QList<V3SectionItem> items{
        {QStringLiteral("add"), QStringLiteral("Add"), QStringLiteral("plus.circle"), true},
        {QStringLiteral("tasks"), QStringLiteral("To-dos"), QStringLiteral("checklist"), true},
        {QStringLiteral("lists"), QStringLiteral("Lists & reminders"), QStringLiteral("list.bullet"), true},
    };
    return items;
}

// The controller is held by reference, so it must outlive the page.
TodoPageV2::TodoPageV2(V3PageDestination destination, Dependencies dependencies, QWidget* parent)
    : QWidget(parent), m_todo(dependencies.todo), m_defaults(dependencies.defaults) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(V3Page::columnSpacing);
    // The order of these calls is the order on the page and matches sections(). All three must
    // have run before refresh, which writes to the widgets they create.
    column->addWidget(buildAdd());
    column->addWidget(buildTasks());
    column->addWidget(buildLists());
    column->addStretch(1);

    V3Page::Inputs inputs;
    inputs.destination = std::move(destination);
    inputs.sections = sections();
    // No sheet belongs to this page: a request to open one does nothing, and an empty widget
    // answers the request for its content.
    inputs.openSheet = [](const V3SectionItem&) {};
    inputs.content = content;
    inputs.sheetContent = [](const PageSheet&) { return new QWidget; };
    m_page = new V3Page(std::move(inputs), m_defaults);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_page);

    // The signal tells only of later changes, so the first fill needs a call of its own.
    connect(&m_todo, &TodoController::changed, this, &TodoPageV2::refresh);
    refresh();
}

// Makes the entry field, the row of chips below it and the hint. The field's signals are connected
// before m_add and m_chips exist, which works because nothing alters its text until the function
// is through.
QWidget* TodoPageV2::buildAdd() {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* card = new V3Card(16);
    auto* entry = new QWidget;
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new TodoLabel(QStringLiteral("plus.circle.fill"), {}, TodoRow::todoAccent(), 22), 0, Qt::AlignVCenter);
    m_draft = new QLineEdit;
    m_draft->setAccessibleName(QStringLiteral("New to-do"));
    m_draft->setPlaceholderText(QStringLiteral("Add a to-do, like “Pay rent friday 9am !! #home”"));
    m_draft->setFrame(false);
    m_draft->setFont(KitFont::make(16, QFont::Normal));
    // The field itself cuts off longer input, pasted text included, so the parser is never handed
    // more than this from here.
    m_draft->setMaxLength(4000);
    // textChanged also fires when code alters the text, so the clear() in submit brings the
    // preview up to date as typing does.
    connect(m_draft, &QLineEdit::textChanged, this, &TodoPageV2::refreshPreview);
    // Enter works even while the Add button is disabled, so submit makes its own check for a blank
    // draft.
    connect(m_draft, &QLineEdit::returnPressed, this, &TodoPageV2::submit);
    row->addWidget(m_draft, 1);
    m_add = new KitBorderedButton(QStringLiteral("Add"));
    m_add->setProminent(true);
    connect(m_add, &QAbstractButton::clicked, this, &TodoPageV2::submit);
    row->addWidget(m_add);
    card->addContent(entry);
    m_chips = new QWidget;
    m_chipLayout = new QHBoxLayout(m_chips);
    m_chipLayout->setContentsMargins(0, 0, 0, 0);
    m_chipLayout->setSpacing(6);
    card->addContent(m_chips);
    column->addWidget(card);
    column->addWidget(smallSecondary(QStringLiteral(
        "Dates like “tomorrow”, “fri 5pm”, “in 2 hours” or “12 oct”; “!” to “!!!” for priority; #tags; @list; "
        "“every week” to repeat.")));
    // The title is only a start value; refresh puts the count in its place.
    m_addSection = new V3Section(QStringLiteral("add"), QStringLiteral("Nothing due today"), body);
    return m_addSection;
}

// Only m_groups is emptied and refilled later. The footer and the filter button stay, and
// refreshTasks merely changes their text and visibility.
QWidget* TodoPageV2::buildTasks() {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_groups = new QWidget;
    m_groupLayout = new QVBoxLayout(m_groups);
    m_groupLayout->setContentsMargins(0, 0, 0, 0);
    m_groupLayout->setSpacing(12);
    column->addWidget(m_groups);

    auto* footer = new QWidget;
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_showDone = new KitBorderedButton(QStringLiteral("Show Done"), KitBorderedButton::Size::small);
    connect(m_showDone, &QAbstractButton::clicked, this, [this] { setShowsDone(!m_showsDone); });
    m_clearDone = new KitBorderedButton(QStringLiteral("Clear Done"), KitBorderedButton::Size::small);
    connect(m_clearDone, &QAbstractButton::clicked, this, [this] { m_todo.clearDone(); });
    row->addWidget(m_showDone);
    row->addWidget(m_clearDone);
    row->addStretch(1);
    // Created empty; refreshTasks fills it with the controller's message and hides it when there
    // is none.
    m_message = smallSecondary({});
    m_message->setMaxLines(1);
    row->addWidget(m_message);
    m_undo = new KitBorderedButton(QStringLiteral("Undo"), KitBorderedButton::Size::small);
    connect(m_undo, &QAbstractButton::clicked, this, [this] { m_todo.undoRemove(); });
    row->addWidget(m_undo);
    column->addWidget(footer);

    m_filter = new KitBorderedButton(QStringLiteral("All"), KitBorderedButton::Size::small);
    m_filter->setAccessibleName(QStringLiteral("Filter"));
    // Being a child of the button, the menu goes away with it, and filterMenu can find it there
    // without a member of its own.
    auto* menu = new QMenu(m_filter);
    // The entries are made anew at each click, so lists and tags added since the last time appear.
    // popup returns at once, and the chosen entry's action does the work later.
    connect(m_filter, &QAbstractButton::clicked, this, [this, menu] {
        rebuildFilterMenu();
        menu->popup(m_filter->mapToGlobal(QPoint(0, m_filter->height())));
    });
    return new V3Section(QStringLiteral("tasks"), QStringLiteral("To-dos"), body, m_filter);
}

// Takes the first menu among the button's direct children, so the button must not be given a
// second one.
QMenu* TodoPageV2::filterMenu() const {
    return m_filter->findChild<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
}

// clear() deletes the actions the menu owns, and their connections go with them, so repeated
// openings do not pile up handlers.
void TodoPageV2::rebuildFilterMenu() {
    QMenu* menu = filterMenu();
    menu->clear();
    connect(menu->addAction(QStringLiteral("All")), &QAction::triggered, this,
            [this] { m_todo.setFilter(TodoController::Filter::all()); });
    if (!m_todo.library().lists.isEmpty()) {
        menu->addSection(QStringLiteral("Lists"));
        for (const TodoList& list : m_todo.library().lists) {
            // The handler keeps the id and not the reference to the list, which may no longer be
            // valid by the time the entry is chosen.
            const QUuid id = list.id;
            // Names are shown verbatim: an ampersand in a list's name is no shortcut mark.
            QString title = list.name;
            title.replace(QLatin1Char('&'), QStringLiteral("&&"));
            connect(menu->addAction(title), &QAction::triggered, this,
                    [this, id] { m_todo.setFilter(TodoController::Filter::ofList(id)); });
        }
    }
    // As with the lists, the heading appears only if there is something to put under it.
    const QStringList tags = m_todo.allTags();
    if (!tags.isEmpty()) {
        menu->addSection(QStringLiteral("Tags"));
        for (const QString& tag : tags)
            connect(menu->addAction(QLatin1Char('#') + tag), &QAction::triggered, this,
                    [this, tag] { m_todo.setFilter(TodoController::Filter::ofTag(tag)); });
    }
}

QWidget* TodoPageV2::buildLists() {
    auto* card = new V3Card(16);
    m_reminders = V3OptionRow::withSwitch(
        QStringLiteral("Remind me when they're due"),
        QStringLiteral("A notification at the due time, or at 9:00 on the day. Reminders need the desktop's "
                       "notification service."),
        m_todo.remindersOn());
    // refreshLists also moves this switch from code. The comparison stops such a move from being
    // sent back to the controller as if the user had made it.
    connect(m_reminders, &V3OptionRow::toggled, this, [this](bool on) {
        if (on != m_todo.remindersOn())
            m_todo.setRemindersOn(on);
    });
    card->addContent(m_reminders);
    card->addContent(new KitDivider);
    m_listRows = new QWidget;
    m_listLayout = new QVBoxLayout(m_listRows);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(6);
    card->addContent(m_listRows);
    auto* adding = new QWidget;
    auto* row = new QHBoxLayout(adding);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_newList = new KitTextField(QStringLiteral("New list"), QStringLiteral("New list"));
    m_newList->setMaximumWidth(220);
    connect(m_newList, &QLineEdit::returnPressed, this, &TodoPageV2::submitList);
    // The handler uses m_addList, which is created just below; it first runs on a text change, and
    // by then the button exists. A name of only spaces and tabs keeps the button disabled, the
    // state it starts in.
    connect(m_newList, &QLineEdit::textChanged, this,
            [this] { m_addList->setEnabled(!todoTrimmedOf(m_newList->text(), u" \t").isEmpty()); });
    row->addWidget(m_newList, 1);
    m_addList = new KitBorderedButton(QStringLiteral("Add List"));
    m_addList->setEnabled(false);
    connect(m_addList, &QAbstractButton::clicked, this, &TodoPageV2::submitList);
    row->addWidget(m_addList);
    row->addStretch(1);
    card->addContent(adding);
    return new V3Section(QStringLiteral("lists"), QStringLiteral("Lists & reminders"), card);
}

// Nothing for a blank draft, which is how submit and refreshPreview tell whether there is anything
// to add. The parser gets the controller's time and calendar, so a word like "tomorrow" is read
// against the same clock that sorts the to-dos.
std::optional<TodoParser::Result> TodoPageV2::preview() const {
    const QString text = todoTrimmedOf(m_draft->text(), u" \t");
    if (text.isEmpty())
        return std::nullopt;
    return TodoParser(m_todo.now(), m_todo.calendar()).parse(text);
}

void TodoPageV2::submit() {
    if (!preview())
        return;
    // With a list filter set, the new to-do is offered that list's id. The other filters pass
    // none, so adding under a tag filter does not hand over the tag.
    const TodoController::Filter filter = m_todo.filter();
    m_todo.add(m_draft->text(),
               filter.kind == TodoController::Filter::Kind::list ? std::optional<QUuid>(filter.list) : std::nullopt);
    // Clearing fires textChanged, which removes the chips and disables Add. The focus returns to
    // the field, so after a click on the button the next to-do can be typed straight away.
    m_draft->clear();
    m_draft->setFocus();
}

void TodoPageV2::submitList() {
    m_todo.addList(m_newList->text());
    // This too goes through textChanged, which disables the Add List button again.
    m_newList->clear();
}

// An unchanged value returns early and spares the rebuild. Only the tasks are redrawn, since
// nothing else on the page depends on this flag.
void TodoPageV2::setShowsDone(bool shows) {
    if (m_showsDone == shows)
        return;
    m_showsDone = shows;
    refreshTasks();
}

QString TodoPageV2::filterTitle() const {
    const TodoController::Filter filter = m_todo.filter();
    switch (filter.kind) {
    case TodoController::Filter::Kind::all: return QStringLiteral("All");
    case TodoController::Filter::Kind::list:
        // If the filtered list cannot be found any more, the button reads "All". That affects only
        // the label; the controller's filter is left as it is.
        if (const std::optional<TodoList> list = m_todo.list(filter.list))
            return list->name;
        return QStringLiteral("All");
    case TodoController::Filter::Kind::tag: return QLatin1Char('#') + filter.tag;
    }
    return QStringLiteral("All");
}

void TodoPageV2::refresh() {
    // With 3 items the heading reads "3 due today"; with none it falls back to the fixed sentence.
    const qsizetype due = m_todo.todayItems().size();
    m_addSection->setTitle(due > 0 ? QStringLiteral("%1 due today").arg(due) : QStringLiteral("Nothing due today"));
    // A draft still in the field is parsed again as well, because its date chip is worded relative
    // to the current time.
    refreshPreview();
    refreshTasks();
    refreshLists();
}

// The old chips go first, before the blank check, so that an emptied draft leaves none behind.
void TodoPageV2::refreshPreview() {
    clearTodoLayout(m_chipLayout);
    const std::optional<TodoParser::Result> parsed = preview();
    m_add->setEnabled(parsed.has_value());
    m_chips->setVisible(parsed.has_value());
    if (!parsed)
        return;
    const auto chip = [this](const QString& symbol, const QString& text, const AdaptiveColor& color) {
        auto* label = new TodoLabel(symbol, text, color, 11, QFont::Medium);
        label->setCapsule(true);
        m_chipLayout->addWidget(label);
    };
    chip(QStringLiteral("text.alignleft"), parsed->title, KitSystemColors::secondaryLabel());
    // A temporary to-do carries the parsed date so that dueText can word it. The chip thereby uses
    // the same wording as the model, including the overdue mark for a moment already past.
    if (parsed->due) {
        TodoItem provisional;
        provisional.title = parsed->title;
        provisional.due = parsed->due;
        provisional.hasTime = parsed->hasTime;
        if (const std::optional<QString> label = provisional.dueText(m_todo.now(), m_todo.calendar()))
            chip(QStringLiteral("calendar"), *label, TodoRow::todoAccent());
    }
    if (parsed->repeats)
        chip(QStringLiteral("repeat"), repeatTitle(*parsed->repeats), TodoRow::todoAccent());
    // The count becomes repeated marks: priority 2 shows "!!". Priority 0 gets no chip.
    if (parsed->priority >= 1)
        chip(QStringLiteral("flag.fill"), QString(parsed->priority, QLatin1Char('!')), TodoRow::priorityColor(parsed->priority));
    for (const QString& tag : parsed->tags)
        chip(QStringLiteral("number"), QLatin1Char('#') + tag, KitSystemColors::secondaryLabel());
    if (parsed->listName)
        chip(QStringLiteral("list.bullet"), *parsed->listName, KitSystemColors::secondaryLabel());
    // Takes up the spare width, so the chips gather on the left at their own size.
    m_chipLayout->addStretch(1);
}

// Rebuilds the groups from the controller under its current filter, then brings the footer into
// line with the result.
void TodoPageV2::refreshTasks() {
    m_filter->setText(filterTitle());
    clearTodoLayout(m_groupLayout);
    const QList<TodoController::Group> groups = m_todo.groups(m_todo.filter());
    // The iterator points into the local groups list and is used again for the count near the end,
    // so that list must stay unchanged in between.
    const auto doneGroup = std::ranges::find(groups, TodoSection::done, &TodoController::Group::section);
    const bool hasDone = doneGroup != groups.end();
    m_emptyText.clear();
    // Two different empty states: no group at all, or only done to-dos that are hidden. Once those
    // are shown, their group fills the space and no message is needed. The text is also kept for
    // emptyText().
    if (groups.isEmpty()) {
        m_emptyText = QStringLiteral("Nothing here. Write down what's on your mind above.");
        m_groupLayout->addWidget(new V2Empty(QStringLiteral("checkmark.circle"), m_emptyText));
    } else if (groups.size() == 1 && hasDone && !m_showsDone) {
        m_emptyText = QStringLiteral("All done. Nice work.");
        m_groupLayout->addWidget(new V2Empty(QStringLiteral("checkmark.seal"), m_emptyText));
    }
    for (const TodoController::Group& group : groups) {
        if (group.section == TodoSection::done && !m_showsDone)
            continue;
        auto* block = new QWidget;
        auto* blockLayout = new QVBoxLayout(block);
        blockLayout->setContentsMargins(0, 0, 0, 0);
        blockLayout->setSpacing(6);
        auto* header = new KitText(sectionLabel(group.section).toUpper(), KitFont::make(11, QFont::DemiBold),
                                   group.section == TodoSection::overdue ? KitSystemColors::red()
                                                                         : KitSystemColors::secondaryLabel());
        // headers() finds the labels by this name, so both places must agree.
        header->setObjectName(QStringLiteral("todoGroupHeader"));
        blockLayout->addWidget(header);
        auto* list = new V3List;
        for (const TodoItem& item : group.items) {
            // Toggling and removing need only the id, while editing takes a copy of the whole item
            // as it was when the row was drawn. A change reported by the controller redraws the
            // rows and so renews these copies.
            const QUuid id = item.id;
            list->addRow(new TodoRow(TodoRow::Inputs{
                item, item.listID ? m_todo.list(*item.listID) : std::nullopt, m_todo.now(), m_todo.calendar(),
                [this, id] { m_todo.toggle(id); }, [this, item] { edit(item); }, [this, id] { m_todo.remove({id}); }}));
        }
        blockLayout->addWidget(list);
        m_groupLayout->addWidget(block);
    }
    m_showDone->setVisible(hasDone);
    // While hidden, the button tells how many there are, as in "Show Done (4)".
    if (hasDone)
        m_showDone->setText(m_showsDone ? QStringLiteral("Hide Done")
                                        : QStringLiteral("Show Done (%1)").arg(doneGroup->items.size()));
    // Clearing is offered only while the done to-dos are on view.
    m_clearDone->setVisible(hasDone && m_showsDone);
    m_message->setVisible(m_todo.message().has_value());
    m_message->setText(m_todo.message().value_or(QString()));
    // A message alone is not enough: Undo also needs removed to-dos that the controller still
    // holds.
    m_undo->setVisible(m_todo.message().has_value() && !m_todo.removed().isEmpty());
}

void TodoPageV2::refreshLists() {
    // The switch is set only if it differs from the controller, and left alone if the row's
    // control is of another kind.
    if (auto* control = dynamic_cast<KitSwitch*>(m_reminders->control()); control && control->isChecked() != m_todo.remindersOn())
        m_reminders->setChecked(m_todo.remindersOn());
    clearTodoLayout(m_listLayout);
    for (const TodoList& list : m_todo.library().lists) {
        auto* rowWidget = new QWidget;
        rowWidget->setAccessibleName(list.name);
        auto* row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        // The same colour fills all four places of the AdaptiveColor, so a list looks the same
        // whichever of them is used.
        const QColor c = list.paletteColor();
        auto* symbol = new TodoLabel(list.symbol, {}, AdaptiveColor{c, c, c, c}, 13);
        // The fixed width makes the names line up, however wide each symbol is.
        symbol->setFixedWidth(20);
        row->addWidget(symbol);
        auto* name = new KitText(list.name, KitFont::make(13, QFont::Medium), KitSystemColors::label());
        name->setObjectName(QStringLiteral("todoListName"));
        name->setMaxLines(1);
        row->addWidget(name);
        // Counts over the whole library, whatever filter is set above. A to-do without a list has
        // an empty listID, which equals no id and so counts nowhere.
        const qsizetype open = std::ranges::count_if(m_todo.library().items, [&](const TodoItem& item) {
            return item.listID == list.id && !item.done;
        });
        auto* count = smallSecondary(QString::number(open));
        count->setObjectName(QStringLiteral("todoListCount"));
        row->addWidget(count);
        row->addStretch(1);
        auto* remove = new KitBorderedButton(QStringLiteral("Remove"), KitBorderedButton::Size::small);
        const QUuid id = list.id;
        connect(remove, &QAbstractButton::clicked, this, [this, id] { m_todo.removeList(id); });
        row->addWidget(remove);
        m_listLayout->addWidget(rowWidget);
    }
}

// Finds only rows that have been built, so done to-dos are missing from the result while they are
// hidden.
QList<TodoRow*> TodoPageV2::rows() const {
    return m_groups->findChildren<TodoRow*>();
}

QStringList TodoPageV2::headers() const {
    QStringList texts;
    for (KitText* header : m_groups->findChildren<KitText*>(QStringLiteral("todoGroupHeader")))
        texts.append(header->text());
    return texts;
}

QString TodoPageV2::emptyText() const {
    return m_emptyText;
}

KitSwitch* TodoPageV2::remindersSwitch() const {
    return dynamic_cast<KitSwitch*>(m_reminders->control());
}

// Pairs names and counts by position, which holds because refreshLists makes one of each per row,
// in the same order. The shorter length bounds the loop.
QList<QPair<QString, QString>> TodoPageV2::listRows() const {
    QList<QPair<QString, QString>> rows;
    const QList<KitText*> names = m_listRows->findChildren<KitText*>(QStringLiteral("todoListName"));
    const QList<KitText*> counts = m_listRows->findChildren<KitText*>(QStringLiteral("todoListCount"));
    for (qsizetype i = 0; i < std::min(names.size(), counts.size()); ++i)
        rows.append({names[i]->text(), counts[i]->text()});
    return rows;
}

// Closes an editor that is still around before making the next, so that two do not stay open side
// by side.
void TodoPageV2::edit(const TodoItem& item) {
    if (m_editor)
        m_editor->close();
    // The editor receives copies of the item and the lists, so later changes to the lists do not
    // reach an open sheet. The callbacks use this page; as the editor's parent it also destroys
    // the editor, which keeps them from outliving it.
    auto* editor = new TodoEditor(
        item, m_todo.library().lists, [this](const TodoItem& edited) { m_todo.update(edited); },
        [this, id = item.id] { m_todo.remove({id}); }, this);
    m_editor = editor;
    // open() returns at once instead of waiting for the answer, so saving and deleting arrive
    // later through the two callbacks.
    editor->open();
}

} // namespace talvorn
