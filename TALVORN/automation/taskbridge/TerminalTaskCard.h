#pragma once

#include <QWidget>

class QAbstractButton;

namespace talvorn {

namespace platform {
class Pasteboard;
}

class KitText;
class TaskCommandController;
class V3OptionRow;

// The Tasks page's "From Terminal" card: terminal command reports on or off, the two prefixes to copy,
// and the connection's last answer (its message before its issue). It keeps nothing of its own.
class TerminalTaskCard final : public QWidget {
    Q_OBJECT
public:
    static const QString hint;

    // Null pasteboard: nothing can be copied.
    TerminalTaskCard(TaskCommandController& commands, platform::Pasteboard* pasteboard, QWidget* parent = nullptr);

    V3OptionRow* enabledRow() const { return m_switch; }
    QAbstractButton* buildButton() const { return m_build; }
    QAbstractButton* commandButton() const { return m_command; }
    QString statusText() const;

private:
    void refresh();

    TaskCommandController& m_commands;
    platform::Pasteboard* m_pasteboard;
    V3OptionRow* m_switch;
    QAbstractButton* m_build;
    QAbstractButton* m_command;
    KitText* m_status;
};

} // namespace talvorn
