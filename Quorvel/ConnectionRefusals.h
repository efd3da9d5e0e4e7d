#pragma once

#include "Quorvel/HelperLog.h"

#include <QString>
#include <map>
#include <sys/types.h>

namespace quorvel {

// The helper's record of refused connections, one line per user per minute at most: the first refusal of
// a user is written at once, later ones within the minute are only counted and the count is written with
// the latest reason once the minute is over. Anyone may connect as often as they like, and a line for each
// would flood the journal until its rate limit drops the helper's real messages. Times are seconds of the
// helper's continuous clock; lives on the helper's thread.
class ConnectionRefusals final {
public:
    static constexpr double reportSeconds = 60.0;

    explicit ConnectionRefusals(HelperLog log);

    // `reason` is a sentence about the refused process, without the user.
    void refused(uid_t uid, const QString& reason, double now);
    // Writes the counts whose minute is over and forgets users with nothing left to report.
    void flush(double now);

private:
    struct Entry {
        double reportedAt = 0;
        int unreported = 0;
        QString latest;
    };
    void report(uid_t uid, Entry& entry, double now);

    HelperLog m_log;
    std::map<uid_t, Entry> m_entries;
};

} // namespace quorvel
