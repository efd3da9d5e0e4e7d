#pragma once

#include "platform/files/FileManager.h"

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>

namespace talvorn::platform {

// The freedesktop FileManager1 service on a session bus: ShowItems to select, bus activation to
// launch, and `openFolder` (xdg-open, waited for, by default) where no file manager offers the service.
class FileManagerDBus final : public QObject, public FileManager {
public:
    using FolderOpener = std::function<bool(const QString& folder)>;
    // How long xdg-open may run before the folder counts as opened: it ends at once when nothing
    // can open folders, and stays while a handler it started in the foreground runs.
    static constexpr std::chrono::milliseconds openerVerdict{3000};

    // `busAddress` empty: the session bus.
    explicit FileManagerDBus(const QString& busAddress = {}, FolderOpener openFolder = {}, QObject* parent = nullptr);
    ~FileManagerDBus() override;

    void showItems(const QStringList& paths, Done done) override;
    void launch(const QString& folder, Done done) override;
    std::optional<qint64> processId() const override { return m_processId; }

private:
    struct Bus;
    void refreshProcessId(std::function<void()> then);
    void openFallback(const QString& folder, const Done& done);

    std::unique_ptr<Bus> m_bus;
    FolderOpener m_openFolder;
    std::optional<qint64> m_processId;
};

} // namespace talvorn::platform
