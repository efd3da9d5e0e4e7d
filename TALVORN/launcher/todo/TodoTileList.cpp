#include "TALVORN/launcher/todo/TodoTileList.h"

#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/launcher/todo/TodoController.h"
#include "TALVORN/launcher/todo/TodoRow.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvorn {

TodoTileList::TodoTileList(TodoController& todo, int limit, std::function<void()> add, QWidget* parent)
    : QWidget(parent), m_todo(&todo), m_limit(std::max(0, limit)), m_add(std::move(add)) {
    m_rows = new QVBoxLayout(this);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(5);
    connect(&todo, &TodoController::changed, this, &TodoTileList::refresh);
    refresh();
}

QList<TodoItem> TodoTileList::chosen() const {
    if (!m_todo)
        return {};
    QList<TodoItem> items = m_todo->todayItems();
    if (items.isEmpty()) {
        items = m_todo->openItems();
        TodoController::sortItems(items);
    }
    return items.mid(0, m_limit);
}

std::optional<QString> TodoTileList::dueLabel(const TodoItem& item, const QDateTime& now, const TodoCalendar& calendar) {
    const std::optional<QString> text = item.dueText(now, calendar);
    if (!text || (!item.hasTime && !text->startsWith(QLatin1String("Overdue"))))
        return std::nullopt;
    return QString(*text).remove(QStringLiteral("Today "));
}

void TodoTileList::refresh() {
    clearTodoLayout(m_rows);
    const QList<TodoItem> items = chosen();
    if (items.isEmpty()) {
        auto* add = new QToolButton;
        add->setText(QStringLiteral("Add a to-do"));
        add->setAutoRaise(true);
        add->setFont(KitFont::make(12, QFont::Normal));
        add->setToolButtonStyle(Qt::ToolButtonTextOnly);
        add->setCursor(Qt::PointingHandCursor);
        connect(add, &QToolButton::clicked, this, [this] {
            if (m_add)
                m_add();
        });
        auto* line = new QWidget;
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        row->addWidget(new TodoLabel(QStringLiteral("plus"), {}, KitSystemColors::label(), 12));
        row->addWidget(add);
        row->addStretch(1);
        m_rows->addWidget(line);
        return;
    }
    for (const TodoItem& item : items) {
        auto* line = new QWidget;
        line->setAccessibleName(item.title);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(7);
        auto* check = new TodoCheckbox(QStringLiteral("circle"), TodoRow::priorityColor(item.priority));
        check->setAccessibleName(QStringLiteral("Mark “%1” as done").arg(item.title));
        connect(check, &QAbstractButton::clicked, this, [this, id = item.id] {
            if (m_todo)
                m_todo->toggle(id);
        });
        row->addWidget(check);
        auto* title = new KitText(item.title, KitFont::make(12, QFont::Normal), KitSystemColors::label());
        title->setMaxLines(1);
        row->addWidget(title, 1);
        row->addSpacing(4);
        if (const std::optional<QString> due = dueLabel(item, m_todo->now(), m_todo->calendar())) {
            const std::optional<QString> full = item.dueText(m_todo->now(), m_todo->calendar());
            auto* label = new KitText(*due, KitFont::make(10.5, QFont::Normal),
                                      full && full->startsWith(QLatin1String("Overdue")) ? KitSystemColors::red()
                                                                                          : KitSystemColors::secondaryLabel());
            label->setObjectName(QStringLiteral("todoTileDue"));
            label->setMaxLines(1);
            row->addWidget(label);
        }
        m_rows->addWidget(line);
    }
}

} // namespace talvorn
