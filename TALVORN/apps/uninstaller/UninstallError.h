#pragma once

#include <QString>

namespace talvorn {

// The Uninstaller's failures, each with the sentence the user reads unchanged.
struct UninstallError {
    enum class Code {
        chooseApplication,
        identity,
        protectedApplication,
        // A Flatpak app, also one whose exported menu entry is linked into the user's menu folder.
        flatpakApplication,
        unavailable,
        // The chosen app's menu entry is gone: it was removed since the list was made.
        notInstalled,
        specialFile,
        // A folder an item would leave does not take changes: nothing was moved.
        readOnlyFolder,
        changed,
        running,
        limit,
        invalidSelection,
        busy,
        journal,
        // A stored removal still has items that failed or need review; nothing new starts until the
        // user has looked at it and cleared the record.
        attention,
        // Running as root: every rename would succeed and the home folder may not be the user's.
        superuser,
        cancelled,
    };

    Code code = Code::unavailable;

    friend bool operator==(const UninstallError&, const UninstallError&) = default;

    QString message() const;
    bool isCancellation() const { return code == Code::cancelled; }
};

} // namespace talvorn
