#pragma once

#include "platform/apps/UrlSchemeHandlers.h"

#include <QObject>
#include <memory>

namespace talvorn::platform {

// The scheme's default application as GIO reads the MIME associations; GIO is opened on first use,
// and without it every URL has no handler. The lookup and the start run off the main thread.
class UrlSchemeHandlersGio final : public UrlSchemeHandlers {
public:
    UrlSchemeHandlersGio();
    ~UrlSchemeHandlersGio() override;
    void open(const QUrl& url, std::function<void(Outcome outcome)> done) override;

    // The same lookup and start, blocking; for the worker and tests.
    static Outcome openNow(const QUrl& url);

private:
    std::unique_ptr<QObject> m_context = std::make_unique<QObject>();
};

} // namespace talvorn::platform
