#pragma once

#include "TALVORN/kit/AdaptiveColor.h"
#include "TALVORN/launcher/todo/TodoCalendar.h"
#include "TALVORN/launcher/todo/TodoModel.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QWidget>
#include <functional>
#include <optional>

namespace talvorn {

class KitText;
class V3IconButton;

// Empties a layout whose rows are drawn anew: each widget leaves the view at once and is deleted later,
// since the click that led here may still be on its way out of one of its buttons.
void clearTodoLayout(QLayout* layout);

// A symbol with an optional text after it, in one colour: the row's details and the page's chips.
class TodoLabel final : public QWidget {
public:
    TodoLabel(const QString& symbol, const QString& text, const AdaptiveColor& color, qreal fontPixels,
              QFont::Weight weight = QFont::Normal, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    QString text() const { return m_text; }
    const AdaptiveColor& color() const { return m_color; }
    // A capsule behind the label in its colour at 12 % (the page's chips).
    void setCapsule(bool capsule);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    QString m_text;
    AdaptiveColor m_color;
    QFont m_font;
    bool m_capsule = false;
};

// The round check box of a to-do.
class TodoCheckbox final : public QAbstractButton {
public:
    TodoCheckbox(const QString& symbol, const AdaptiveColor& color, QWidget* parent = nullptr);
    QString symbol() const { return m_symbol; }
    const AdaptiveColor& color() const { return m_color; }
    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    AdaptiveColor m_color;
};

// One to-do in the page's list: the check box, the title with a line of details, the priority flag
// and, while the pointer is over it, Edit and Delete. It changes nothing itself: every change goes
// through the three actions it is given.
class TodoRow final : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        TodoItem item;
        std::optional<TodoList> list;
        QDateTime now;
        TodoCalendar calendar;
        std::function<void()> toggle;
        std::function<void()> edit;
        std::function<void()> remove;
    };

    // The violet of the to-do page and rows.
    static const AdaptiveColor& todoAccent();
    // Yellow, orange and red for priorities 1 to 3, else secondary.
    static const AdaptiveColor& priorityColor(int priority);

    explicit TodoRow(Inputs inputs, QWidget* parent = nullptr);

    const TodoItem& item() const { return m_inputs.item; }
    bool hovering() const { return m_hovering; }
    TodoCheckbox* checkbox() const { return m_checkbox; }
    KitText* title() const { return m_title; }
    // The details line's labels, in order.
    QList<TodoLabel*> details() const;
    // The priority flag; null below priority 1.
    TodoLabel* flag() const { return m_flag; }
    V3IconButton* editButton() const { return m_edit; }
    V3IconButton* deleteButton() const { return m_delete; }
    // The context menu's actions, as the row offers them (text, and whether it is destructive).
    QList<QAction*> menuActions() const { return actions(); }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void setHovering(bool hovering);

    Inputs m_inputs;
    bool m_hovering = false;
    TodoCheckbox* m_checkbox = nullptr;
    KitText* m_title = nullptr;
    QWidget* m_detailsLine = nullptr;
    TodoLabel* m_flag = nullptr;
    V3IconButton* m_edit = nullptr;
    V3IconButton* m_delete = nullptr;
};

} // namespace talvorn
