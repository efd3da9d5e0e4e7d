#pragma once

namespace talvorn {

// The handle of one piece of waiting work of the session controller (a conditional session's start,
// its condition's end). Cancelling it is how the controller withdraws the work: whatever the work
// hears afterwards, it does nothing. Main thread.
class KeepAwakeTask final {
public:
    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }

private:
    bool m_cancelled = false;
};

} // namespace talvorn
