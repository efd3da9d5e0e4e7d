#pragma once

#include "TALVORN/kit/ApplicationLaunchValidator.h"
#include "TALVORN/kit/LocalOpenError.h"

#include <QFuture>
#include <QUrl>
#include <expected>

namespace talvorn {

// What the inventory and shelf controllers hold to open what the user picked. Call on the main thread;
// each future finishes there with the outcome. Cancelling a future before the item is handed over
// prevents the open (the future then ends cancelled, without a result).
class LocalItemOpening {
public:
    using Outcome = std::expected<void, LocalOpenError>;

    virtual ~LocalItemOpening() = default;

    // Launches an application of the inventory after making sure it is still the one scanned.
    virtual QFuture<Outcome> openApplication(const ApplicationLaunchValidator::Application& application) = 0;
    // Opens a local file or folder, or a safe web link, with its default application.
    virtual QFuture<Outcome> openItem(const QUrl& url) = 0;
};

} // namespace talvorn
