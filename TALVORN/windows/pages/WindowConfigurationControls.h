#pragma once

#include "TALVORN/windows/core/WindowConfiguration.h"

#include <QFuture>
#include <QWidget>
#include <expected>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace talvorn {

class WindowManagementModel;

// Export and import of the window settings as a file. An import is read off the main thread (a FIFO
// or device never hangs the application), checked whole, confirmed, and only then applied by the
// model, which keeps the replaced settings as a recovery backup. Main thread.
class WindowConfigurationControls final : public QWidget {
    Q_OBJECT

public:
    // Where to save the export (given the suggested file name), or which file to import; none when the
    // user cancelled.
    using Chooser = std::function<std::optional<QString>(QWidget* parent, const QString& suggestedName)>;
    // Asks "Replace window settings?"; true for "Replace Settings".
    using Confirm = std::function<bool(QWidget* parent)>;

    struct Panels {
        Chooser exportPath;
        Chooser importPath;
        Confirm confirmReplace;
    };

    WindowConfigurationControls(WindowManagementModel& model, Panels panels = {}, QWidget* parent = nullptr);

    void exportSettings();
    // Starts reading the chosen file; importFinished() follows once the user has answered.
    void importSettings();
    const std::optional<QString>& message() const { return m_message; }

    QPushButton* exportButton() const { return m_export; }
    QPushButton* importButton() const { return m_import; }
    QLabel* messageLabel() const { return m_messageLabel; }

    static Panels standardPanels();

signals:
    void importFinished();

private:
    void imported(const std::expected<WindowConfiguration, QString>& read);
    void setMessage(std::optional<QString> message);

    WindowManagementModel& m_model;
    Panels m_panels;
    QFuture<std::expected<WindowConfiguration, QString>> m_reading;
    std::optional<QString> m_message;
    QPushButton* m_export;
    QPushButton* m_import;
    QLabel* m_messageLabel;
};

} // namespace talvorn
