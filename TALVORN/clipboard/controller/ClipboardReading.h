#pragma once

#include "TALVORN/clipboard/controller/ClipboardSkip.h"
#include "TALVORN/clipboard/store/ClipboardAccess.h"
#include "TALVORN/clipboard/store/ClipboardError.h"
#include "TALVORN/clipboard/store/ClipboardPreferences.h"
#include "TALVORN/clipboard/store/ClipboardSnapshot.h"

#include <QFuture>
#include <QSet>
#include <QString>
#include <expected>
#include <functional>
#include <optional>
#include <variant>

namespace talvorn {

// How clipboard history reads the desktop's clipboard. Main thread only; a read asks the clipboard's
// owner off the main thread and answers on it.
class ClipboardReading {
public:
    // A snapshot; why the contents are not for history; or why the read failed.
    using ReadResult = std::expected<std::variant<ClipboardSnapshot, ClipboardSkip>, ClipboardError>;

    virtual ~ClipboardReading() = default;

    virtual qint64 changeCount() const = 0;
    virtual ClipboardAccess access() const = 0;
    // Watching starts or stops: either renews the focus token.
    virtual void startObserving() = 0;
    virtual void stopObserving() = 0;
    // `expectedChangeCount` is the count the caller has just seen.
    virtual QFuture<ReadResult> read(qint64 expectedChangeCount, const ClipboardPreferences& preferences) = 0;
    // Whether a snapshot read earlier may still be recorded. `askFront`: the application in front is
    // asked again; without it, the one the read found counts, for a check made right after the read
    // with no wait between.
    virtual bool isCurrent(const ClipboardSnapshot& snapshot, const QSet<QString>& excludedBundleIDs,
                           bool askFront) const = 0;
    // Calls `changed` on the main thread soon after each change of the clipboard, until the reader is
    // gone. False when changes are not announced: the caller polls.
    virtual bool announceChanges(std::function<void()> changed) = 0;
};

} // namespace talvorn
