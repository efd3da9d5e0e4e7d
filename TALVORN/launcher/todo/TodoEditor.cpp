/*
 * Shows a modal form for one to-do and hands the result back through two callbacks. The
 * constructor copies the item into widgets, edited() reads them back onto a copy of that item, and
 * the save callback receives it before the dialog closes. Due times are shown in local time and
 * returned in UTC. The dialog never touches the library: it passes on raw title and tag text, and
 * cancelling calls neither callback.
 */
#include "TALVORN/launcher/todo/TodoEditor.h"

#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeZone>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// The tab needs its own test because Unicode classes it as a control character. No-break spaces
// count as spaces here; line breaks do not.
bool horizontalSpace(QChar c) {
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

} // namespace

QStringList TodoEditor::splitTags(const QString& text) {
    QStringList tags;
    for (const QString& piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        qsizetype start = 0;
        qsizetype end = piece.size();
        while (start < end && horizontalSpace(piece.at(start)))
            ++start;
        while (end > start && horizontalSpace(piece.at(end - 1)))
            --end;
        tags.append(piece.mid(start, end - start));
    }
    return tags;
}

TodoEditor::TodoEditor(TodoItem item, QList<TodoList> lists, std::function<void(const TodoItem&)> save,
                       std::function<void()> remove, QWidget* parent, TodoCalendar calendar)
    : QDialog(parent), m_item(std::move(item)), m_lists(std::move(lists)), m_save(std::move(save)),
      m_remove(std::move(remove)), m_calendar(std::move(calendar)) {
    setWindowTitle(QStringLiteral("Edit To-Do"));
    // Closing deletes the dialog, so it must be created with new and not used by its owner
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setFixedWidth(440);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(12);

    m_title = new QLineEdit(m_item.title);
    m_title->setPlaceholderText(QStringLiteral("Title"));
    m_title->setAccessibleName(QStringLiteral("Title"));
    m_title->setFont(KitFont::make(15, QFont::Normal));
    stack->addWidget(m_title);

    auto* form = new QFormLayout;
    form->setSpacing(8);
    m_hasDue = new QCheckBox(QStringLiteral("Due date"));
    m_hasDue->setChecked(m_item.due.has_value());
    form->addRow(m_hasDue);
    m_day = new QDateTimeEdit;
    m_day->setAccessibleName(QStringLiteral("Day"));
    m_day->setCalendarPopup(true);
    // Without a due date the field holds the current moment until the box is ticked, when the
    // handler below sets the start of today.
    m_day->setDateTime(m_item.due.value_or(QDateTime::currentDateTimeUtc()).toLocalTime());
    form->addRow(QStringLiteral("Day"), m_day);
    m_hasTime = new QCheckBox(QStringLiteral("At a time"));
    m_hasTime->setChecked(m_item.hasTime);
    form->addRow(m_hasTime);
    m_repeat = new QComboBox;
    m_repeat->setAccessibleName(QStringLiteral("Repeat"));
    // Each entry carries the raw value of its repeat as data; the empty string here is what
    // edited() reads as no repeat.
    m_repeat->addItem(QStringLiteral("Never"), QString());
    const std::pair<TodoRepeat, const char*> repeats[] = {{TodoRepeat::daily, "Every day"},
                                                          {TodoRepeat::weekdays, "Every weekday"},
                                                          {TodoRepeat::weekly, "Every week"},
                                                          {TodoRepeat::monthly, "Every month"},
                                                          {TodoRepeat::yearly, "Every year"}};
    for (const auto& [repeat, title] : repeats)
        m_repeat->addItem(QString::fromUtf8(title), TodoRepeats::rawValue(repeat));
    m_repeat->setCurrentIndex(m_item.repeats ? m_repeat->findData(TodoRepeats::rawValue(*m_item.repeats)) : 0);
    form->addRow(QStringLiteral("Repeat"), m_repeat);
    m_reminds = new QCheckBox(QStringLiteral("Remind me"));
    m_reminds->setChecked(m_item.reminds);
    form->addRow(m_reminds);
    // The labels exist only once their rows have been added, so this must follow the addRow calls.
    // They are listed because hiding a field through setVisible should take its label with it.
    m_dueRows = {m_day, m_hasTime, m_repeat, m_reminds, form->labelForField(m_day), form->labelForField(m_repeat)};

    m_priority = new QComboBox;
    m_priority->setAccessibleName(QStringLiteral("Priority"));
    for (const char* title : {"None", "Low", "Medium", "High"})
        m_priority->addItem(QString::fromUtf8(title));
    // A stored priority beyond the picker's four shows as the nearest one it has.
    m_priority->setCurrentIndex(std::clamp(m_item.priority, 0, 3));
    form->addRow(QStringLiteral("Priority"), m_priority);
    m_list = new QComboBox;
    m_list->setAccessibleName(QStringLiteral("List"));
    m_list->addItem(QStringLiteral("None"), QString());
    for (const TodoList& list : m_lists)
        m_list->addItem(list.name, list.id.toString());
    // An item whose list is not among those given yields -1 from findData and shows as None;
    // saving then clears its list.
    m_list->setCurrentIndex(m_item.listID ? std::max(0, m_list->findData(m_item.listID->toString())) : 0);
    form->addRow(QStringLiteral("List"), m_list);
    m_tags = new QLineEdit;
    m_tags->setAccessibleName(QStringLiteral("Tags"));
    m_tags->setPlaceholderText(QStringLiteral("work, home"));
    form->addRow(QStringLiteral("Tags"), m_tags);
    stack->addLayout(form);

    stack->addWidget(new KitText(QStringLiteral("Notes"), KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel()));
    m_notes = new QPlainTextEdit(m_item.notes);
    m_notes->setAccessibleName(QStringLiteral("Notes"));
    m_notes->setFont(KitFont::make(13, QFont::Normal));
    m_notes->setMinimumHeight(80);
    stack->addWidget(m_notes);

    auto* buttons = new QHBoxLayout;
    auto* deleteButton = new QPushButton(QStringLiteral("Delete"));
    // Dialog buttons are auto-default unless told otherwise and would take Enter when focused;
    // switching that off here and on Cancel leaves Save as the default.
    deleteButton->setAutoDefault(false);
    connect(deleteButton, &QPushButton::clicked, this, &TodoEditor::deleteAndClose);
    buttons->addWidget(deleteButton);
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_cancel);
    auto* saveButton = new QPushButton(QStringLiteral("Save"));
    saveButton->setDefault(true);
    connect(saveButton, &QPushButton::clicked, this, &TodoEditor::saveAndClose);
    buttons->addWidget(saveButton);
    stack->addLayout(buttons);

    // Connected after the boxes got their first state, so filling the form does not trigger it.
    // Storing the new date in m_item makes this happen once: unticking and ticking again keeps the
    // day the user has picked since.
    connect(m_hasDue, &QCheckBox::toggled, this, [this](bool on) {
        if (on && !m_item.due) {
            m_item.due = m_calendar.startOfDay(QDateTime::currentDateTimeUtc());
            m_day->setDateTime(m_item.due->toLocalTime());
        }
        showDueRows();
    });
    connect(m_hasTime, &QCheckBox::toggled, this, [this](bool on) {
        m_day->setDisplayFormat(on ? QStringLiteral("d MMM yyyy HH:mm") : QStringLiteral("d MMM yyyy"));
    });
    // The handler above runs on a change alone, so the first format has to be set here.
    m_day->setDisplayFormat(m_item.hasTime ? QStringLiteral("d MMM yyyy HH:mm") : QStringLiteral("d MMM yyyy"));
    showDueRows();
}

// Hides the rows without clearing them, so their values return when the due date is ticked again.
void TodoEditor::showDueRows() {
    for (QWidget* row : m_dueRows) {
        if (row)
            row->setVisible(m_hasDue->isChecked());
    }
}

// The tag field is filled here and not in the constructor, so it is empty until the dialog is
// shown, and edited() would return no tags before then. Each show event writes the item's tags
// over the field's text.
void TodoEditor::showEvent(QShowEvent* event) {
    m_tags->setText(m_item.tags.join(QStringLiteral(", ")));
    QDialog::showEvent(event);
}

// Starts from the original item so that what has no widget, such as its id, creation time and done
// state, survives the edit.
TodoItem TodoEditor::edited() const {
    TodoItem item = m_item;
    item.title = m_title->text();
    item.due = m_hasDue->isChecked() ? std::optional<QDateTime>(m_day->dateTime().toUTC()) : std::nullopt;
    item.hasTime = m_hasTime->isChecked();
    const QString repeat = m_repeat->currentData().toString();
    item.repeats = repeat.isEmpty() ? std::nullopt : TodoRepeats::fromRawValue(repeat);
    item.reminds = m_reminds->isChecked();
    // The picker's position is the priority itself, 0 for None to 3 for High, so a stored 5 is
    // shown as High and saved as 3.
    item.priority = m_priority->currentIndex();
    const QString list = m_list->currentData().toString();
    item.listID = list.isEmpty() ? std::nullopt : std::optional<QUuid>(QUuid::fromString(list));
    item.tags = splitTags(m_tags->text());
    item.notes = m_notes->toPlainText();
    return item;
}

// The callback runs before accept(), while the widgets it reads from are still there. An empty
// callback just closes the dialog.
void TodoEditor::saveAndClose() {
    if (m_save)
        m_save(edited());
    accept();
}

// Closes with the accepted result just as saving does, so the result code does not tell the two
// apart; the callback does.
void TodoEditor::deleteAndClose() {
    if (m_remove)
        m_remove();
    accept();
}

} // namespace talvorn
