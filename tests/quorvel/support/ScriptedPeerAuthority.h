#pragma once

#include "Quorvel/ChargeListener.h"
#include "Quorvel/PeerAuthority.h"

#include <QList>
#include <QSet>
#include <QMetaObject>
#include <QObject>

namespace quorvel::testing {

// An authority whose answer the test sets; it answers from the event loop, as polkit does, and keeps
// every subject it was asked about.
class ScriptedPeerAuthority final : public QObject, public PeerAuthority {
public:
    bool allow = true;
    // Users whose checks never end, as when polkit is slow for a flood of them.
    QSet<uid_t> silent;
    // Users turned down whatever `allow` says, as polkit turns down a user with no active session.
    QSet<uid_t> refused;
    QList<Subject> asked;

    void check(const Subject& subject, std::function<void(Verdict)> done) override {
        asked.append(subject);
        if (silent.contains(subject.uid))
            return;
        const bool allowed = allow && !refused.contains(subject.uid);
        const Verdict verdict{allowed, allowed ? QString() : QStringLiteral("the script refuses.")};
        QMetaObject::invokeMethod(this, [done, verdict] { done(verdict); }, Qt::QueuedConnection);
    }
};

// The configuration with `authority` deciding admission.
inline HelperConfig admittedBy(PeerAuthority& authority, HelperConfig config) {
    config.authority = &authority;
    return config;
}

} // namespace quorvel::testing
