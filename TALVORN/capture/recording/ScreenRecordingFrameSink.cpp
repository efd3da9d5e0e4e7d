/*
 * Tallies samples as they arrive: `receive` counts screen frames by status and notes the first and
 * last time of complete ones, and `summary` turns the tally into one line. `reset` has to run
 * between recordings, or the next tally adds to the previous one.
 */
#include "TALVORN/capture/recording/ScreenRecordingFrameSink.h"

#include <QStringList>

#include <cmath>

namespace talvorn {

namespace {

QString statusName(int status)
{
    // Indexed by `FrameStatus`, so the order must follow the enum; a value outside 0 to 5, such as
    // `unreadable`, prints as its number.
    static const char* const names[] = {"complete", "idle", "blank", "suspended", "started", "stopped"};
    if (status >= 0 && status < int(std::size(names)))
        return QString::fromLatin1(names[status]);
    return QString::number(status);
}

} // namespace

void ScreenRecordingFrameSink::receive(SampleKind kind, std::optional<int> status, double seconds)
{
    if (kind != SampleKind::screen) {
        std::lock_guard lock(m_lock);
        ++m_sounds;
        return;
    }
    const int counted = status.value_or(unreadable);
    std::lock_guard lock(m_lock);
    ++m_statuses[counted];
    // With complete frames at 2.0 s and 11.95 s the span is 9.95 s.
    if (counted == complete && std::isfinite(seconds)) {
        if (!m_first)
            m_first = seconds;
        m_last = seconds;
    }
}

void ScreenRecordingFrameSink::reset()
{
    std::lock_guard lock(m_lock);
    m_statuses.clear();
    m_sounds = 0;
    m_first.reset();
    m_last = 0;
}

QString ScreenRecordingFrameSink::summary() const
{
    std::lock_guard lock(m_lock);
    QStringList parts;
    for (auto it = m_statuses.cbegin(); it != m_statuses.cend(); ++it)
        parts.append(statusName(it.key()) + QLatin1Char(' ') + QString::number(it.value()));
    const double span = m_first ? m_last - *m_first : 0;
    return parts.join(QStringLiteral(", ")) + QStringLiteral(" · sound buffers ") + QString::number(m_sounds)
         + QStringLiteral(" · new pictures over ") + QString::asprintf("%.2f", span) + QStringLiteral(" s");
}

} // namespace talvorn
