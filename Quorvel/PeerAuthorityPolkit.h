#pragma once

#include "Quorvel/PeerAuthority.h"

#include <QObject>
#include <QString>

namespace quorvel {

// The authority is polkit: CheckAuthorization of a "unix-process" subject (pid, start time, uid) for
// the helper's action, without user interaction, so the packaged defaults decide (only a user of the
// active local session is allowed; no prompt, no other kind of session). The bus address is injectable
// so tests can serve a polkit on a private bus; empty means the system bus.
class PeerAuthorityPolkit final : public QObject, public PeerAuthority {
    Q_OBJECT
public:
    static constexpr const char* action = "app.talvorn.charge";
    // A busy polkit answers well within this; the peer waits, nothing else does.
    static constexpr int callTimeoutMs = 10000;

    explicit PeerAuthorityPolkit(QString busAddress = {}, QObject* parent = nullptr);
    ~PeerAuthorityPolkit() override;

    void check(const Subject& subject, std::function<void(Verdict)> done) override;

private:
    QString m_address;
    QString m_connectionName;
};

} // namespace quorvel
