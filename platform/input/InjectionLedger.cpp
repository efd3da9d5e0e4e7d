/*
 * Matches key presses coming back to the marks recorded before they were sent, by key code and
 * oldest first, with one mutex around both steps.
 */
#include "platform/input/InjectionLedger.h"

namespace talvorn::platform {

namespace {
constexpr auto lapse = std::chrono::seconds(1);
}

void InjectionLedger::record(quint32 keyCode, InjectionMark mark) {
    std::lock_guard lock(m_mutex);
    m_entries.push_back(Entry{keyCode, mark, Clock::now()});
}

InjectionMark InjectionLedger::claim(quint32 keyCode) {
    std::lock_guard lock(m_mutex);
    const auto now = Clock::now();
    // Entries are stamped under the lock, so they stand in time order and the first young enough
    // ends the purge.
    while (!m_entries.empty() && now - m_entries.front().sent > lapse)
        m_entries.pop_front();
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->keyCode != keyCode)
            continue;
        const InjectionMark mark = it->mark;
        m_entries.erase(it);
        return mark;
    }
    return InjectionMark::none;
}

} // namespace talvorn::platform
