#pragma once

#include "platform/PlatformError.h"

#include <QList>
#include <QStringList>
#include <QUrl>
#include <expected>
#include <functional>
#include <memory>

namespace talvorn::platform {

// What a drag in progress carries: the types its source offers and the URLs (files or links) among them.
struct DragContent {
    QStringList types;
    QList<QUrl> urls;
    friend bool operator==(const DragContent&, const DragContent&) = default;
};

// The session's drag in progress, as a drop target would see it before the pointer reaches it. On
// X11 a drag source takes the XdndSelection when a drag of content begins; moving a window never
// does, so a new owner is what tells a drag of files or links from any other press. Main thread.
class DragPasteboard {
public:
    using Reply = std::function<void(std::expected<DragContent, PlatformError>)>;

    virtual ~DragPasteboard() = default;

    // Rises by one with every new owner of the drag selection.
    virtual quint64 changeCount() const = 0;
    // The count as it stood at `serverTime` (the X server's milliseconds, as pointer events carry them):
    // a press handled late is still judged against the owners before it, and an owner of the press's
    // own millisecond counts as after it.
    virtual quint64 changeCountAt(quint32 serverTime) const = 0;
    // Asks the drag's source for its types and URLs, off the main thread and within a deadline; `done`
    // is called on the main thread, with a sentence when the source did not answer in time.
    virtual void read(Reply done) = 0;
};

// Reads a text/uri-list as RFC 2483 has it: one URI a line, lines starting with "#" are comments.
QList<QUrl> urisFromList(const QByteArray& list);

} // namespace talvorn::platform
