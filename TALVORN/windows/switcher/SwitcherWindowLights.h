#pragma once

#include "TALVORN/windows/switcher/SwitcherWindow.h"
#include "TALVORN/windows/switcher/SwitcherWindowCommand.h"

#include <QWidget>
#include <functional>

namespace talvorn {

// The three window buttons over a hovered card, as a Linux title bar orders them: minimise or
// restore, full screen, and close at the end. Each shows its symbol; the one under the pointer is
// marked (close in red). A button whose command cannot apply is faded and cannot be pressed.
class SwitcherWindowLights final : public QWidget {
    Q_OBJECT
public:
    struct Button {
        bool enabled = false;
        SwitcherWindowCommand command = SwitcherWindowCommand::close;
        QString symbol;
        QString label;
    };

    SwitcherWindowLights(const SwitcherWindow& window, std::function<void(SwitcherWindowCommand)> command,
                         QWidget* parent = nullptr);

    // The buttons for a window, in their order.
    static QList<Button> buttons(const SwitcherWindow& window);
    bool isNear() const { return m_near; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRectF circle(int index) const;
    // The button whose hit area holds `point`, or -1.
    int buttonAt(QPointF point) const;

    QList<Button> m_buttons;
    std::function<void(SwitcherWindowCommand)> m_command;
    bool m_near = false;
    int m_hovered = -1;
};

} // namespace talvorn
