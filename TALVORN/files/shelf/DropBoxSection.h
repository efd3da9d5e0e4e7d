#pragma once

#include <QPointer>
#include <QWidget>

class QPushButton;

namespace talvorn {

class DropBoxController;
class V3OptionRow;

// The drop box's settings: a button that shows or hides it, what it is for, and its three switches.
// It reads the controller's preferences and changes them one field at a time through it.
class DropBoxSection final : public QWidget {
public:
    explicit DropBoxSection(DropBoxController& controller, QWidget* parent = nullptr);

    QPushButton* showButton() const { return m_show; }
    V3OptionRow* shakeRow() const { return m_shake; }
    V3OptionRow* edgeRow() const { return m_edge; }
    V3OptionRow* emptyRow() const { return m_empty; }

private:
    void refresh();

    QPointer<DropBoxController> m_controller;
    QPushButton* m_show;
    V3OptionRow* m_shake;
    V3OptionRow* m_edge;
    V3OptionRow* m_empty;
};

} // namespace talvorn
