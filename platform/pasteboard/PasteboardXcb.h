#pragma once

#include "platform/pasteboard/Pasteboard.h"

#include <memory>

namespace talvorn::platform {

// The CLIPBOARD selection on an X connection and a thread of our own, so that a slow or hung owner
// never blocks the main thread for longer than a conversion's time limit, and our own contents are
// served even while the main thread is busy.
//
// - The change count rises with every XFixes selection notification (another owner, or new contents
//   of the same owner) and with our own writes.
// - Data larger than one request (no INCR transfers) is not read and not served.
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
    Snapshot capture() const override;
    bool restore(const Snapshot& snapshot, qint64 expectedChangeCount) override;
    void whenFetched(qint64 changeCount, quint32 window, std::chrono::milliseconds limit,
                     std::function<void(bool fetched)> done) override;

    struct Private;

private:
    explicit PasteboardXcb(std::shared_ptr<Private> d);
    std::shared_ptr<Private> d;
};

} // namespace talvorn::platform
