#pragma once

#include "TALVORN/kit/V3Page.h"
#include "TALVORN/kit/V3SectionItem.h"
#include "TALVORN/launcher/todo/TodoModel.h"
#include "TALVORN/launcher/todo/TodoParser.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class QLineEdit;
class QVBoxLayout;
class QHBoxLayout;

namespace talvorn {

namespace platform {
class Defaults;
}

class KitBorderedButton;
class KitSwitch;
class KitText;
class TodoController;
class TodoRow;
class V3Section;
class V3OptionRow;

// The To-Do page: one typed line becomes a to-do, previewed as it is typed; the list grouped by when
// things are due, narrowed to a list or a tag; done to-dos shown, hidden and cleared with undo; the
// lists and the reminder switch. Everything it shows lives in the controller; the page keeps only the
// draft, the new list's name and whether done to-dos show.
class TodoPageV2 final : public QWidget {
    Q_OBJECT

public:
    struct Dependencies {
        TodoController& todo;
        platform::Defaults& defaults;
    };

    static const QList<V3SectionItem>& sections();

    TodoPageV2(V3PageDestination destination, Dependencies dependencies, QWidget* parent = nullptr);

    // The parse of the draft as the preview shows it; none for a blank draft.
    std::optional<TodoParser::Result> preview() const;
    QString filterTitle() const;
    void submit();
    void submitList();
    bool showsDone() const { return m_showsDone; }
    void setShowsDone(bool shows);

    V3Page* page() const { return m_page; }
    QLineEdit* draftField() const { return m_draft; }
    KitBorderedButton* addButton() const { return m_add; }
    QWidget* chips() const { return m_chips; }
    V3Section* addSection() const { return m_addSection; }
    KitBorderedButton* filterButton() const { return m_filter; }
    QMenu* filterMenu() const;
    QList<TodoRow*> rows() const;
    // The group headers shown, in order ("OVERDUE", "TODAY", …).
    QStringList headers() const;
    // The empty state's text, or empty when none shows.
    QString emptyText() const;
    KitBorderedButton* showDoneButton() const { return m_showDone; }
    KitBorderedButton* clearDoneButton() const { return m_clearDone; }
    KitText* messageText() const { return m_message; }
    KitBorderedButton* undoButton() const { return m_undo; }
    KitSwitch* remindersSwitch() const;
    QLineEdit* newListField() const { return m_newList; }
    KitBorderedButton* addListButton() const { return m_addList; }
    // One row per list: its name and its count of open to-dos.
    QList<QPair<QString, QString>> listRows() const;

    // Opens a to-do in the editing sheet.
    void edit(const TodoItem& item);

private:
    QWidget* buildAdd();
    QWidget* buildTasks();
    QWidget* buildLists();
    void refresh();
    void refreshPreview();
    void refreshTasks();
    void refreshLists();
    void rebuildFilterMenu();

    TodoController& m_todo;
    platform::Defaults& m_defaults;
    V3Page* m_page = nullptr;
    V3Section* m_addSection = nullptr;
    QLineEdit* m_draft = nullptr;
    KitBorderedButton* m_add = nullptr;
    QWidget* m_chips = nullptr;
    QHBoxLayout* m_chipLayout = nullptr;
    KitBorderedButton* m_filter = nullptr;
    QWidget* m_groups = nullptr;
    QVBoxLayout* m_groupLayout = nullptr;
    KitBorderedButton* m_showDone = nullptr;
    KitBorderedButton* m_clearDone = nullptr;
    KitText* m_message = nullptr;
    KitBorderedButton* m_undo = nullptr;
    V3OptionRow* m_reminders = nullptr;
    QWidget* m_listRows = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QLineEdit* m_newList = nullptr;
    KitBorderedButton* m_addList = nullptr;
    bool m_showsDone = false;
    QString m_emptyText;
    QPointer<QWidget> m_editor;
};

} // namespace talvorn
