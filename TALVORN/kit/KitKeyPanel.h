#pragma once

#include <QWidget>

namespace talvorn {

// A floating panel that takes the keyboard: a frameless tool window above the others, on every
// desktop and off the task bar, that says when it loses the keyboard so its owner can close it. The
// clipboard picker and the launcher are shown in one. Main thread.
class KitKeyPanel : public QWidget {
    Q_OBJECT

public:
    // The panel takes `content` as its only child, edge to edge.
    explicit KitKeyPanel(QWidget* content);

signals:
    // The panel lost the keyboard.
    void deactivated();

protected:
    bool event(QEvent* event) override;
};

} // namespace talvorn
