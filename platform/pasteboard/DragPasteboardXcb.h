#pragma once

#include "platform/pasteboard/DragPasteboard.h"

#include <chrono>
#include <memory>

namespace talvorn::platform {

// The XdndSelection's owner changes through XFixes, on a connection of its own watched from the main
// thread; the contents by a selection request of our own on a short-lived connection on a worker
// thread, so a source that never answers costs the deadline there and nothing here.
class DragPasteboardXcb final : public DragPasteboard {
public:
    static constexpr std::chrono::milliseconds readDeadline{400};

    // Null when no X server answers or it lacks XFixes.
    static std::unique_ptr<DragPasteboardXcb> open();
    ~DragPasteboardXcb() override;

    quint64 changeCount() const override;
    quint64 changeCountAt(quint32 serverTime) const override;
    void read(Reply done) override;

private:
    struct Private;
    explicit DragPasteboardXcb(std::shared_ptr<Private> state);
    std::shared_ptr<Private> m_private;
};

} // namespace talvorn::platform
