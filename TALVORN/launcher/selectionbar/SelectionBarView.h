#pragma once

#include "TALVORN/launcher/selectionbar/SelectionAction.h"

#include <QHash>
#include <QWidget>

class QHBoxLayout;
class QMenu;
class QToolButton;

namespace talvorn {

class SelectionBarController;

// The capsule of buttons the controller shows next to a selection: one button per offered action,
// then a menu that pauses the bar or keeps it out of the current application. Its own window, which
// never takes the focus. Drawn again from the controller's state on every change.
class SelectionBarView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 2;

    explicit SelectionBarView(SelectionBarController& controller, QWidget* parent = nullptr);

    QToolButton* button(SelectionAction action) const { return m_buttons.value(action); }
    QToolButton* menuButton() const { return m_menuButton; }
    // The menu as it is built when opened, for tests.
    QMenu* menu() const { return m_menu; }
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void fillMenu();

    SelectionBarController& m_controller;
    QHBoxLayout* m_row = nullptr;
    QHash<SelectionAction, QToolButton*> m_buttons;
    QToolButton* m_menuButton = nullptr;
    QMenu* m_menu = nullptr;
};

} // namespace talvorn
