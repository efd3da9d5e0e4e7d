#include "Quorvel/ConnectionRefusals.h"

namespace quorvel {

namespace {

// An unreadable or stepped-back clock ends the minute: a line too many is better than one never written.
bool minuteOver(double reportedAt, double now) { return !(now - reportedAt < ConnectionRefusals::reportSeconds) || now < reportedAt; }

} // namespace

ConnectionRefusals::ConnectionRefusals(HelperLog log)
    : m_log(std::move(log)) {}

void ConnectionRefusals::refused(uid_t uid, const QString& reason, double now) {
    const auto found = m_entries.find(uid);
    if (found == m_entries.end()) {
        m_log.write(HelperLog::Level::notice, QStringLiteral("Listener"),
                    QStringLiteral("A connection of user %1 was refused: %2").arg(uid).arg(reason));
        m_entries.emplace(uid, Entry{now, 0, {}});
        return;
    }
    Entry& entry = found->second;
    ++entry.unreported;
    entry.latest = reason;
    if (minuteOver(entry.reportedAt, now))
        report(uid, entry, now);
}

void ConnectionRefusals::flush(double now) {
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (!minuteOver(it->second.reportedAt, now)) {
            ++it;
            continue;
        }
        if (it->second.unreported == 0) {
            it = m_entries.erase(it);
            continue;
        }
        report(it->first, it->second, now);
        ++it;
    }
}

void ConnectionRefusals::report(uid_t uid, Entry& entry, double now) {
    m_log.write(HelperLog::Level::notice, QStringLiteral("Listener"),
                QStringLiteral("%1 more connections of user %2 were refused since the last report; the latest: %3")
                    .arg(entry.unreported)
                    .arg(uid)
                    .arg(entry.latest));
    entry.reportedAt = now;
    entry.unreported = 0;
    entry.latest.clear();
}

} // namespace quorvel
