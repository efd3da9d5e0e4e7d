#pragma once

#include "TALVORN/automation/taskbridge/TaskCodexOpening.h"

#include <QObject>
#include <memory>

namespace talvorn::platform {
class UrlSchemeHandlers;
}

namespace talvorn {

// The desktop's handler of codex:// links; none registered means Codex is not installed. The link goes
// to that application only, never to a browser.
class TaskCodexOpener final : public TaskCodexOpening {
public:
    explicit TaskCodexOpener(std::unique_ptr<platform::UrlSchemeHandlers> handlers);
    ~TaskCodexOpener() override;
    void open(const TaskCodexDestination& destination,
              std::function<void(std::expected<void, TaskNavigationError>)> done) override;

private:
    std::unique_ptr<platform::UrlSchemeHandlers> m_handlers;
    std::unique_ptr<QObject> m_context = std::make_unique<QObject>();
};

} // namespace talvorn
