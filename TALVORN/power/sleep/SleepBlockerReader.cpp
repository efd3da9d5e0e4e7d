/*
 * Flattens the power assertions that processes hold into one bounded list of blockers. The
 * asynchronous entry only moves the work to the thread pool; the static function does the
 * gathering on whichever thread calls it and needs nothing but a source and a cancel test. The
 * outcome is either a list or one error, so a cancellation discards what was gathered up to then.
 */
#include "TALVORN/power/sleep/SleepBlockerReader.h"

#include "TALVORN/power/keepawake/GraphemeText.h"
#include "platform/power/PowerAssertions.h"

#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace talvorn {

SleepBlockerReader::SleepBlockerReader(std::shared_ptr<const platform::PowerAssertions> assertions)
    : m_assertions(std::move(assertions)) {}

QFuture<SleepBlockerResult> SleepBlockerReader::read(std::shared_ptr<std::atomic<bool>> cancelled) const {
    // The task holds its own shares of the source and the flag, so it stays valid after the reader
    // is gone. A null flag means the read cannot be cancelled.
    return QtConcurrent::run(
        [assertions = m_assertions, cancelled = std::move(cancelled)]() -> SleepBlockerResult {
            if (!assertions)
                return std::unexpected(SleepBlockerReadError::unavailable());
            return snapshot(*assertions, [&cancelled] { return cancelled && cancelled->load(); });
        });
}

SleepBlockerResult SleepBlockerReader::snapshot(const platform::PowerAssertions& assertions,
                                                const std::function<bool()>& cancelled) {
    if (cancelled())
        return std::unexpected(SleepBlockerReadError::cancelled());
    auto holders = assertions.list();
    if (!holders)
        return std::unexpected(SleepBlockerReadError::unavailable());
    // Sorting comes before the limit is applied, so the lowest pids are the ones kept when there
    // are too many locks. Entries with equal pids keep the order in which they were listed.
    std::stable_sort(holders->begin(), holders->end(),
                     [](const auto& left, const auto& right) { return left.pid < right.pid; });
    QList<SleepBlocker> blockers;
    for (const auto& holder : *holders) {
        if (cancelled())
            return std::unexpected(SleepBlockerReadError::cancelled());
        QString name = QStringLiteral("Process");
        if (auto raw = assertions.processName(holder.pid); raw && !raw->isEmpty()) {
            // The cut counts bytes, so it may split a multi-byte character, which then ends as
            // U+FFFD.
            raw->truncate(256);
            const qsizetype zero = raw->indexOf('\0');
            if (zero >= 0)
                raw->truncate(zero);
            // QString::fromUtf8 puts U+FFFD in place of every invalid sequence.
            name = QString::fromUtf8(*raw);
        }
        for (qsizetype position = 0; position < holder.assertions.size(); ++position) {
            const auto& assertion = holder.assertions[position];
            // A lock that states no level counts as held; only an explicit 0 is skipped.
            if (assertion.level && *assertion.level == 0)
                continue;
            if (!assertion.type)
                continue;
            blockers.append(
                SleepBlocker{QString::number(holder.pid) + QLatin1Char('-') + QString::number(position),
                             holder.pid, name, graphemetext::first(*assertion.type, typeLimit),
                             graphemetext::first(assertion.name.value_or(QStringLiteral("Unnamed activity")),
                                                 reasonLimit)});
            // Reaching the limit is a success: both loops end with exactly 256 entries, and
            // nothing in the result tells that more existed.
            if (blockers.size() >= blockerLimit)
                return blockers;
        }
    }
    return blockers;
}

} // namespace talvorn
