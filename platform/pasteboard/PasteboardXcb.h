#pragma once

#include "platform/pasteboard/Pasteboard.h"

#include <memory>

namespace talvorn::platform {

// The CLIPBOARD selection on an X connection and a thread of our own, so that a slow or hung owner
// never blocks the main thread for longer than a conversion's time limit, and our own contents are
// served even while the main thread is busy.
//
// - The change count rises with every XFixes selection notification (another owner, or new contents
//   of the same owner) and with our own writes; each rise is announced to the change watches on the
//   main thread, so a copy is taken when it happens rather than at the next poll.
// - data() reads what fits one request; largeData() also takes increments (INCR). Our own contents
//   are served only up to one request.
// - The owner's process is asked (X-Resource) when a change is announced, so ownerProcessID() names
//   who copied even after the focus moved on; ownerWindow() is the window that same notification
//   named, answered without waiting for the clipboard thread or the server.
// - A watched write counts a fetch only from the client that owns the active window, never from the
//   clipboard manager's client or our own.
// - Our own contents are answered from memory: types() and data() make no round trip for them.
class PasteboardXcb final : public Pasteboard {
public:
    // Nothing when no X server answers or it lacks XFixes. `display` empty: $DISPLAY.
    static std::unique_ptr<PasteboardXcb> open(const QString& display = {});
    ~PasteboardXcb() override;

    qint64 changeCount() const override;
    std::optional<QStringList> types() const override;
    std::optional<QByteArray> data(const QString& type) const override;
    quint32 ownerWindow() const override;
    bool write(const Item& item) override;
    bool writeCarrying(const Item& item, std::optional<qint64> originProcessID) override;
    std::unique_ptr<ChangeWatch> watchChanges(std::function<void()> changed) override;
    Snapshot capture() const override;
    void capture(std::function<void(Snapshot snapshot)> done) const override;
    bool restore(const Snapshot& snapshot, qint64 expectedChangeCount) override;
    void whenFetched(qint64 changeCount, quint32 window, std::chrono::milliseconds limit,
                     std::function<void(bool fetched)> done) override;
    bool writeWatched(const Item& item, std::function<void(WatchEvent)> onEvent) override;
    std::optional<qint64> ownerProcessID() const override;
    std::expected<QByteArray, DataFailure> largeData(const QString& type, qsizetype limit) const override;
    void offerClipboardAsPrimary(std::function<void(bool lent)> done) override;
    bool givePrimaryBack() override;

    struct Private;

private:
    explicit PasteboardXcb(std::shared_ptr<Private> d);
    std::shared_ptr<Private> d;
};

} // namespace talvorn::platform
