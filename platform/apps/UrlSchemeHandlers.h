#pragma once

#include <QUrl>
#include <expected>
#include <functional>

namespace talvorn::platform {

// The desktop's handlers of URL schemes (x-scheme-handler/<scheme> in the MIME associations): hands a
// URL to the application registered for its scheme, never to a browser standing in for it.
class UrlSchemeHandlers {
public:
    enum class Failure {
        // No application is registered for the scheme.
        noHandler,
        // The registered application could not be started or refused the URL.
        launchFailed,
    };
    using Outcome = std::expected<void, Failure>;

    virtual ~UrlSchemeHandlers() = default;
    // Opens `url` with its scheme's application; `done` runs later on the main thread (never from
    // within this call) and is dropped if this object goes first.
    virtual void open(const QUrl& url, std::function<void(Outcome outcome)> done) = 0;
};

} // namespace talvorn::platform
