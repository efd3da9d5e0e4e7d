#pragma once

#include "platform/pasteboard/DragPasteboard.h"

namespace talvorn::platform {

// A scripted drag: a test starts one (a new owner of the drag selection, carrying `content`) and the
// reads asked for answer from the event loop, or never while held back.
class FakeDragPasteboard final : public DragPasteboard {
public:
    quint64 changeCount() const override { return m_count; }
    quint64 changeCountAt(quint32) const override { return m_count; }
    void read(Reply done) override {
        ++reads;
        m_pending.push_back(std::move(done));
        if (!holdReads)
            answer();
    }

    void startDrag(DragContent drag) {
        ++m_count;
        content = std::move(drag);
    }
    // Answers every read asked for so far with the current content.
    void answer() {
        const auto pending = std::exchange(m_pending, {});
        for (const Reply& done : pending) {
            if (failReads > 0) {
                --failReads;
                done(std::unexpected(PlatformError{QStringLiteral("The program you drag from did not say what it drags in time.")}));
            } else {
                done(content);
            }
        }
    }

    DragContent content;
    bool holdReads = false;
    // The next reads that fail, as a busy source's do when it answers too late.
    int failReads = 0;
    int reads = 0;

private:
    quint64 m_count = 0;
    QList<Reply> m_pending;
};

} // namespace talvorn::platform
