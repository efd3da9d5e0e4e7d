#pragma once

#include <QPointer>
#include <QWidget>

namespace talvorn {

class TileHeader;
class TodoController;
class TodoTileList;

// The To-Do control tile: how much is due today, and the next to-dos to tick off in place (two in the
// compact cell, three otherwise). Its "Add a to-do" opens the To-Do page through the card's own open
// button. Main thread only.
class TodoTile final : public QWidget {
    Q_OBJECT

public:
    TodoTile(TodoController& todo, bool compact, QWidget* parent = nullptr);

    QString subtitle() const;
    TodoTileList* list() const { return m_list; }

private:
    void refresh();

    QPointer<TodoController> m_todo;
    TileHeader* m_header;
    TodoTileList* m_list;
};

} // namespace talvorn
