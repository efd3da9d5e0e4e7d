#pragma once

#include <memory>

#include "TALVORN/files/favorites/FinderRevealDriving.h"

namespace talvorn {

namespace platform {
class FileManager;
class RunningApplications;
class WindowSystem;
} // namespace platform

// The reveal's desktop operations on Linux: the file manager over its bus service, the application
// in front from the session's active window, and the file manager's window raised by its process.
// Only the first selection of a reveal asks the file manager (each request may open a window); the
// later ones bring its window forward.
class FileManagerRevealDriver final : public FinderRevealDriving {
public:
    // `applications` and `windows` may be null where the session offers none: nothing is then known
    // to be in front, so a reveal stops after its first selection.
    FileManagerRevealDriver(platform::FileManager& fileManager, const platform::RunningApplications* applications,
                            platform::WindowSystem* windows, std::function<void()> alert);

    qint64 currentProcessID() const override;
    std::optional<qint64> frontmostProcessID() const override;
    std::optional<qint64> finderProcessID() const override;
    void selectItems(const QStringList& paths, int attempt) override;
    bool itemsShown() const override { return *m_shown; }
    void activateFinder() override;
    void openFinder(const QStringList& paths, std::function<void(std::expected<void, QString>)> done) override;
    void reportFailure() override;

    // The modal alert a reveal shows when the file manager cannot be opened.
    static void showFailureAlert();

private:
    platform::FileManager& m_fileManager;
    const platform::RunningApplications* m_applications;
    platform::WindowSystem* m_windows;
    std::function<void()> m_alert;
    // The reply of the newest reveal's request; an older reply finds its own flag, not this one.
    std::shared_ptr<bool> m_shown = std::make_shared<bool>(false);
};

} // namespace talvorn
