#pragma once

#include "TALVORN/launcher/todo/TodoModel.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace talvorn {

class TodoController;

// The next few open to-dos for the to-do tile: what is overdue or due today, else every open one in
// the open order, at most `limit`; a click on a circle ticks one off. "Add a to-do" when none is left.
class TodoTileList final : public QWidget {
    Q_OBJECT

public:
    TodoTileList(TodoController& todo, int limit, std::function<void()> add, QWidget* parent = nullptr);

    // The to-dos shown, in order.
    QList<TodoItem> chosen() const;
    // The due label a row shows for `item`: the due text without "Today ", only for a to-do with a time
    // or an overdue one.
    static std::optional<QString> dueLabel(const TodoItem& item, const QDateTime& now, const TodoCalendar& calendar);

private:
    void refresh();

    QPointer<TodoController> m_todo;
    int m_limit;
    std::function<void()> m_add;
    QVBoxLayout* m_rows;
};

} // namespace talvorn
