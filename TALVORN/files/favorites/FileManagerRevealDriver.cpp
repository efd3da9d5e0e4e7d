/*
 * Carries out the steps of a reveal through the platform's file manager, running applications and
 * window system. Selection and launch are requests whose answers come through callbacks, while the
 * process and window questions are answered at once. Without applications or windows the affected
 * calls give none or do nothing, and no error is reported.
 */
#include "TALVORN/files/favorites/FileManagerRevealDriver.h"

#include "platform/files/FileManager.h"
#include "platform/instances/RunningApplications.h"
#include "platform/windows/WindowSystem.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace talvorn {

FileManagerRevealDriver::FileManagerRevealDriver(platform::FileManager& fileManager,
                                                 const platform::RunningApplications* applications,
                                                 platform::WindowSystem* windows, std::function<void()> alert)
    : m_fileManager(fileManager), m_applications(applications), m_windows(windows), m_alert(std::move(alert)) {
    // Calling an empty `std::function` throws, so the default alert keeps `reportFailure`
    // callable.
    if (!m_alert)
        m_alert = showFailureAlert;
}

qint64 FileManagerRevealDriver::currentProcessID() const {
    return QCoreApplication::applicationPid();
}

std::optional<qint64> FileManagerRevealDriver::frontmostProcessID() const {
    if (!m_applications)
        return std::nullopt;
    const auto front = m_applications->frontmost();
    if (!front || front->pid <= 0)
        return std::nullopt;
    return front->pid;
}

std::optional<qint64> FileManagerRevealDriver::finderProcessID() const {
    return m_fileManager.processId();
}

void FileManagerRevealDriver::selectItems(const QStringList& paths, int attempt) {
    if (attempt != 1)
        return;
    // Each reveal gets a new flag. The callback holds the flag and not `this`, so a reply may
    // arrive after the driver is gone.
    m_shown = std::make_shared<bool>(false);
    m_fileManager.showItems(paths, [shown = m_shown](const std::expected<void, platform::PlatformError>& outcome) {
        *shown = outcome.has_value();
    });
}

void FileManagerRevealDriver::activateFinder() {
    const auto pid = m_fileManager.processId();
    if (!pid || !m_windows || !m_windows->canManageWindows())
        return;
    const auto windows = m_windows->clientWindows();
    if (!windows)
        return;
    for (const auto& window : *windows) {
        // The first listed window of the process is raised and the search stops, so other windows
        // of the file manager are not activated.
        if (window.pid == *pid) {
            (void)m_windows->activate(window.id);
            return;
        }
    }
}

void FileManagerRevealDriver::openFinder(const QStringList& paths, std::function<void(std::expected<void, QString>)> done) {
    // Only the first item's parent folder is opened: "/home/a/x.txt" gives "/home/a". With no
    // paths the folder is an empty string.
    const QString folder = paths.isEmpty() ? QString() : QFileInfo(paths.first()).path();
    m_fileManager.launch(folder, [done = std::move(done)](const std::expected<void, platform::PlatformError>& outcome) {
        if (outcome)
            done({});
        else
            done(std::unexpected(outcome.error().message));
    });
}

void FileManagerRevealDriver::reportFailure() {
    m_alert();
}

void FileManagerRevealDriver::showFailureAlert() {
    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    box.setText(QStringLiteral("Couldn't Open the File Manager"));
    box.setInformativeText(QStringLiteral("Open the file manager from the desktop, then choose Show again. Your files are unchanged."));
    box.setStandardButtons(QMessageBox::Ok);
    // Blocks in a nested event loop until the user dismisses it, so timers and other callbacks can
    // run meanwhile.
    box.exec();
}

} // namespace talvorn
