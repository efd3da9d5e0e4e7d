#pragma once

#include "TALVORN/kit/LocalOpenError.h"

#include <QString>
#include <QUrl>
#include <expected>
#include <functional>
#include <optional>

namespace talvorn {

// Makes sure that an application chosen from the inventory is still the one that was scanned before it
// is launched. An application is its desktop entry: a local file whose name ends in ".desktop" (any
// case), identified by the inventory's identifier for it. Touches no shared state; runs on any thread.
class ApplicationLaunchValidator final {
public:
    // What the inventory recorded of an application, or what a fresh reading found.
    struct Application {
        QUrl url;
        // "Unavailable" when the inventory could not read it.
        QString bundleID;
        // Present when the entry's information could not be read.
        std::optional<QString> metadataIssue;
    };
    // The inventory's reader: a fresh reading of the entry at a URL; never fails (a failure is described in
    // the record's metadataIssue). Called on a worker thread.
    using Reader = std::function<Application(const QUrl& url)>;
    using Cancelled = std::function<bool()>;

    explicit ApplicationLaunchValidator(Reader reader);

    // The URL to launch, or applicationChanged when the URL is no local desktop entry, the recorded
    // identifier is empty or "Unavailable", or a fresh reading has an issue or another identifier;
    // cancelled when `cancelled` says so before the reading or after it.
    std::expected<QUrl, LocalOpenError> validate(const Application& application,
                                                 const Cancelled& cancelled) const;

private:
    Reader m_reader;
};

} // namespace talvorn
