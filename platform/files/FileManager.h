#pragma once

#include "platform/PlatformError.h"

#include <QString>
#include <QStringList>

#include <expected>
#include <functional>
#include <optional>

namespace talvorn::platform {

// The desktop's file manager, for showing items selected in it. Main thread; answers come back on it.
class FileManager {
public:
    virtual ~FileManager() = default;

    using Done = std::function<void(std::expected<void, PlatformError> outcome)>;

    // Asks the file manager to show the items at `paths` (absolute) selected. Each call may open a
    // window of its own, so callers ask once per reveal. `done` tells whether a file manager took it.
    virtual void showItems(const QStringList& paths, Done done) = 0;
    // Starts the file manager; where none can be started, opens `folder` with the desktop's default
    // handler instead. Fails with a sentence when neither worked.
    virtual void launch(const QString& folder, Done done) = 0;
    // The process of the file manager that answered last, when it still holds its name.
    virtual std::optional<qint64> processId() const = 0;
};

} // namespace talvorn::platform
