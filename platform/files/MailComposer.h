#pragma once

#include "platform/PlatformError.h"

#include <QList>
#include <QStringList>
#include <QUrl>
#include <expected>
#include <functional>

namespace talvorn::platform {

// The desktop's e-mail composer: a new message in the user's mail program. Main thread; answers
// come back on it.
class MailComposer {
public:
    using Done = std::function<void(std::expected<void, PlatformError> outcome)>;

    virtual ~MailComposer() = default;

    // Starts a message with the regular files at `files` (absolute paths) attached and `links` in its
    // body. `done` tells whether the desktop took the request; the message itself is the user's.
    virtual void compose(const QStringList& files, const QList<QUrl>& links, Done done) = 0;
};

} // namespace talvorn::platform
