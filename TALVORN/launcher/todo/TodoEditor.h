#pragma once

#include "TALVORN/launcher/todo/TodoModel.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace talvorn {

// The sheet in which one to-do is edited: title, due day with an optional time, repeat, reminder,
// priority, list, tags and notes. It works on a copy: only Save hands the edited copy to `save`, only
// Delete calls `remove`; Cancel and Escape drop the copy. It validates nothing: tidying is the store's.
class TodoEditor final : public QDialog {
    Q_OBJECT

public:
    TodoEditor(TodoItem item, QList<TodoList> lists, std::function<void(const TodoItem&)> save,
               std::function<void()> remove, QWidget* parent = nullptr, TodoCalendar calendar = TodoCalendar());

    // The copy as the controls hold it now, the tags text split as Save splits it.
    TodoItem edited() const;
    // Save, Delete and Cancel, as the buttons do.
    void saveAndClose();
    void deleteAndClose();

    QLineEdit* titleField() const { return m_title; }
    QCheckBox* dueToggle() const { return m_hasDue; }
    QDateTimeEdit* dayPicker() const { return m_day; }
    QCheckBox* timeToggle() const { return m_hasTime; }
    QComboBox* repeatPicker() const { return m_repeat; }
    QCheckBox* remindToggle() const { return m_reminds; }
    QComboBox* priorityPicker() const { return m_priority; }
    QComboBox* listPicker() const { return m_list; }
    QLineEdit* tagsField() const { return m_tags; }
    QPlainTextEdit* notesEditor() const { return m_notes; }
    QPushButton* cancelButton() const { return m_cancel; }

    // Comma-separated pieces, empty ones between commas dropped, each trimmed of spaces and tabs.
    static QStringList splitTags(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showDueRows();

    TodoItem m_item;
    QList<TodoList> m_lists;
    std::function<void(const TodoItem&)> m_save;
    std::function<void()> m_remove;
    TodoCalendar m_calendar;
    QLineEdit* m_title = nullptr;
    QCheckBox* m_hasDue = nullptr;
    QDateTimeEdit* m_day = nullptr;
    QCheckBox* m_hasTime = nullptr;
    QComboBox* m_repeat = nullptr;
    QCheckBox* m_reminds = nullptr;
    QComboBox* m_priority = nullptr;
    QComboBox* m_list = nullptr;
    QLineEdit* m_tags = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    QPushButton* m_cancel = nullptr;
    QList<QWidget*> m_dueRows;
};

} // namespace talvorn
