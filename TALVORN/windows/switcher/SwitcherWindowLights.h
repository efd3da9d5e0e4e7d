#pragma once

#include "TALVORN/windows/switcher/SwitcherWindow.h"
#include "TALVORN/windows/switcher/SwitcherWindowCommand.h"

#include <QWidget>
#include <functional>

namespace talvorn {

// The three coloured window buttons over a hovered card: close, minimise or restore, and full screen.
// A button whose command cannot apply is grey and cannot be pressed; the symbols show only while the
// pointer is over the capsule itself.
class SwitcherWindowLights final : public QWidget {
    Q_OBJECT
public:
    struct Button {
        QColor colour;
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
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRectF circle(int index) const;

    QList<Button> m_buttons;
    std::function<void(SwitcherWindowCommand)> m_command;
    bool m_near = false;
};

} // namespace talvorn
