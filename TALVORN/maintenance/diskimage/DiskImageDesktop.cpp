#include "TALVORN/maintenance/diskimage/DiskImageDesktop.h"

#include "platform/processes/ProcessHandles.h"
#include "platform/windows/WindowSystem.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace talvorn::DiskImageDesktop {

namespace {

class ProcessCopy final : public DiskImageInstaller::RunningCopy {
public:
    ProcessCopy(std::unique_ptr<platform::ProcessHandles::Handle> handle, platform::WindowSystem* windows)
        : m_handle(std::move(handle))
        , m_windows(windows) {}

    void requestQuit() override {
        bool asked = false;
        if (m_windows && m_windows->canManageWindows()) {
            if (const auto listed = m_windows->clientWindows()) {
                for (const platform::WindowDescription& window : *listed) {
                    if (window.pid == m_handle->pid() && m_windows->close(window.id))
                        asked = true;
                }
            }
        }
        // No window took the request: the process itself is asked, never forced.
        if (!asked)
            static_cast<void>(m_handle->requestQuit());
    }
    bool hasExited() const override { return m_handle->hasExited(); }

private:
    std::unique_ptr<platform::ProcessHandles::Handle> m_handle;
    platform::WindowSystem* m_windows;
};

} // namespace

std::function<QList<std::shared_ptr<DiskImageInstaller::RunningCopy>>(const QString& destination)>
runningCopies(platform::ProcessHandles* processes, platform::WindowSystem* windows) {
    return [processes, windows](const QString& destination) {
        QList<std::shared_ptr<DiskImageInstaller::RunningCopy>> copies;
        if (!processes)
            return copies;
        for (const qint64 pid : DiskImageInstall::runningCopyPids(destination, QCoreApplication::applicationPid())) {
            // Pinned now, so a quit request can never reach a process that took the number later.
            if (auto handle = processes->open(pid))
                copies.push_back(std::make_shared<ProcessCopy>(std::move(*handle), windows));
        }
        return copies;
    };
}

void confirm(const DiskImageInstall::Question& question, std::function<void(bool)> answer) {
    auto* alert = new QMessageBox;
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setIcon(QMessageBox::Question);
    alert->setWindowTitle(QStringLiteral("TALVORN"));
    alert->setText(question.message);
    alert->setInformativeText(question.informativeText);
    QPushButton* accept = alert->addButton(question.button, QMessageBox::AcceptRole);
    QPushButton* cancel = alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    alert->setDefaultButton(accept);
    alert->setEscapeButton(cancel);
    auto answered = std::make_shared<bool>(false);
    QObject::connect(alert, &QMessageBox::finished, alert, [alert, accept, answer, answered] {
        if (std::exchange(*answered, true))
            return;
        answer(alert->clickedButton() == accept);
    });
    alert->show();
    alert->raise();
    alert->activateWindow();
}

} // namespace talvorn::DiskImageDesktop
