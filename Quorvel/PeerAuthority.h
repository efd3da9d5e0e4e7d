#pragma once

#include <QString>
#include <functional>
#include <sys/types.h>

namespace quorvel {

// Whether the system's authority lets a connected process drive the helper. On Linux a path is no
// identity, so this decides admission; the executable check only narrows it further. Lives on the
// helper's thread; `done` runs later on that thread, once, never from within `check`, and says yes only
// when the authority answered yes: no answer, a late answer or a garbled one is a refusal.
class PeerAuthority {
public:
    // The process as SO_PEERCRED and /proc name it: the start time (clock ticks after boot) keeps a
    // recycled pid from inheriting an earlier process's right.
    struct Subject {
        pid_t pid = 0;
        unsigned long long startTime = 0;
        uid_t uid = 0;
    };
    struct Verdict {
        bool allowed = false;
        // Why not, for the log.
        QString reason;
    };

    virtual ~PeerAuthority() = default;
    virtual void check(const Subject& subject, std::function<void(Verdict)> done) = 0;
};

} // namespace quorvel
