#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QAbstractButton;
class QVBoxLayout;

namespace talvorn::platform {
class Pasteboard;
}

namespace talvorn {

class KitText;
class TaskCommandController;

// The "Terminal Commands" section of the Tasks page's settings: the connection's three switches, the
// two prefix buttons, the controller's issue with "Retry Connection", its message and a status note.
// Every value shown is the controller's, so a change it refuses does not stay visible.
class TaskCommandSettingsView final : public QWidget {
    Q_OBJECT
public:
    static const QString usageNote;
    static const QString readyNote;
    static const QString notReadyNote;

    struct Dependencies {
        TaskCommandController& controller;
        // Null: the prefix buttons stay disabled.
        platform::Pasteboard* pasteboard = nullptr;
    };

    explicit TaskCommandSettingsView(Dependencies dependencies, QWidget* parent = nullptr);

    QCheckBox* acceptSwitch() const { return m_accept; }
    QCheckBox* keepAwakeSwitch() const { return m_keepAwake; }
    QCheckBox* folderSwitch() const { return m_folder; }
    QAbstractButton* buildButton() const { return m_build; }
    QAbstractButton* terminalButton() const { return m_terminal; }
    // Null while there is no issue.
    QAbstractButton* retryButton() const { return m_retry; }
    // Null while there is no message.
    QLabel* messageLabel() const { return m_message; }
    QString statusText() const;

private:
    void refresh();

    TaskCommandController& m_controller;
    platform::Pasteboard* m_pasteboard;
    QCheckBox* m_accept;
    QCheckBox* m_keepAwake;
    QCheckBox* m_folder;
    QAbstractButton* m_build;
    QAbstractButton* m_terminal;
    QVBoxLayout* m_notices;
    QAbstractButton* m_retry = nullptr;
    QLabel* m_message = nullptr;
    KitText* m_status;
};

} // namespace talvorn
