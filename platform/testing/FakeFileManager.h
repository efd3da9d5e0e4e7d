/*
 * Logs each request and calls `done` before returning, with `running` and `canLaunch` deciding the
 * outcome. The two calls are linked: a successful launch sets `running`, so later showItems()
 * calls succeed and processId() starts to answer.
 */
#pragma once

#include "platform/files/FileManager.h"

#include <QList>

namespace talvorn::platform {

// Answers at once: takes every request while `running`, launches when `canLaunch`; logs each call.
class FakeFileManager final : public FileManager {
public:
    bool running = true;
    bool canLaunch = true;
    qint64 pid = 4242;
    QList<QStringList> shown;
    QStringList launched;

    void showItems(const QStringList& paths, Done done) override {
        shown.append(paths);
        if (running)
            done({});
        else
            done(std::unexpected(PlatformError{QStringLiteral("No file manager answered.")}));
    }
    void launch(const QString& folder, Done done) override {
        launched.append(folder);
        if (canLaunch) {
            // Set before `done` so that a callback which retries showItems() at once finds the
            // file manager running.
            running = true;
            done({});
        } else {
            done(std::unexpected(PlatformError{QStringLiteral("No file manager could be started.")}));
        }
    }
    std::optional<qint64> processId() const override { return running ? std::optional<qint64>(pid) : std::nullopt; }
};

} // namespace talvorn::platform
