#pragma once

#include "platform/selection/SelectionReader.h"

#include <QtGlobal>
#include <memory>
#include <mutex>
#include <optional>

namespace talvorn::platform {

// PRIMARY read on a private X connection opened for each read (the reading thread owns it whole, and
// a read that timed out leaves nothing behind for the next), with the session's lock from logind.
// When the selection was taken is the server's own time from XFixes, watched on a connection opened
// with the reader: an owner's answer to TIMESTAMP is its own word, and Tk's is always 0.
class SelectionReaderXcb final : public SelectionReader {
public:
    // An empty display name means $DISPLAY.
    explicit SelectionReaderXcb(QString displayName = {});
    ~SelectionReaderXcb() override;

    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }
    bool isSessionLocked() const override;
    // logind's Lock signal and LockedHint turning true, for this process's session.
    void watchLock(std::function<void()> locked) override;
    std::optional<SelectedText> read(const Request& request) override;
    void notePress(const Request& request) override;

    // The process of the active window (_NET_ACTIVE_WINDOW) on its own short-lived connection; none
    // when no window is active or its client cannot be told.
    static std::optional<qint64> activeWindowProcess(const QString& displayName = {});

    // Each round trip to the X server and to the owner waits at most this long.
    static constexpr int stepMilliseconds = 150;

private:
    class LockWatch;
    class OwnerWatch;
    // The owner of PRIMARY at the latest noted press and a digest of what it answered then (none:
    // it held nothing, as Tk after the press clears its selection). Presses and reads come from any thread.
    struct AtPress {
        quint32 pressedAt = 0;
        quint32 owner = 0;
        std::optional<size_t> digest;
    };
    QString m_displayName;
    std::unique_ptr<LockWatch> m_lockWatch;
    std::unique_ptr<OwnerWatch> m_ownerWatch;
    // Held through a press's read, so a release read that comes sooner waits for what the press found.
    std::mutex m_pressMutex;
    std::mutex m_seenMutex;
    std::optional<AtPress> m_atPress;
};

} // namespace talvorn::platform
