/*
 * Passes a thread's URL to the platform's scheme handlers and reduces their outcome to success,
 * missingApplication or openingFailed.
 */
#include "TALVORN/automation/taskbridge/TaskCodexOpener.h"

#include "platform/apps/UrlSchemeHandlers.h"

#include <QPointer>
#include <QTimer>

namespace talvorn {

TaskCodexOpener::TaskCodexOpener(std::unique_ptr<platform::UrlSchemeHandlers> handlers)
    : m_handlers(std::move(handlers)) {}

TaskCodexOpener::~TaskCodexOpener() = default;

void TaskCodexOpener::open(const TaskCodexDestination& destination,
                           std::function<void(std::expected<void, TaskNavigationError>)> done) {
    // This guard watches m_context, which is destroyed with the opener, so an outcome that arrives
    // afterwards is dropped and `done` is not called.
    QPointer<QObject> context(m_context.get());
    if (!m_handlers) {
        // The zero timer keeps this answer asynchronous, as the interface promises, and m_context
        // as its receiver cancels it if the opener goes first.
        QTimer::singleShot(0, m_context.get(), [done = std::move(done)] {
            done(std::unexpected(TaskNavigationError::missingApplication));
        });
        return;
    }
    m_handlers->open(destination.url, [context, done = std::move(done)](platform::UrlSchemeHandlers::Outcome outcome) {
        if (!context)
            return;
        if (outcome)
            done({});
        else
            done(std::unexpected(outcome.error() == platform::UrlSchemeHandlers::Failure::noHandler
                                     ? TaskNavigationError::missingApplication
                                     : TaskNavigationError::openingFailed));
    });
}

} // namespace talvorn
