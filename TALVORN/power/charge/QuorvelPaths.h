#pragma once

#include <QString>

namespace talvorn {

// Where the installed Quorvel lives and how the application reaches it. Tests and development copies
// pass their own.
struct QuorvelPaths {
    QString socket = QStringLiteral("/run/talvorn/quorvel.sock");
    // Quorvel's ownership records, which the application only looks at.
    QString stateFolder = QStringLiteral("/var/lib/talvorn");
    QString unit = QStringLiteral("quorvel.service");
    QString pkexec = QStringLiteral("/usr/bin/pkexec");
    QString setupTool = QStringLiteral("/usr/libexec/talvorn/quorvel-setup");
    // The helper program shipped beside the application; only the packaged one at
    // /usr/libexec/talvorn/Quorvel is ever run as the service.
    QString helperSource;
    QString systemctl = QStringLiteral("/usr/bin/systemctl");
    // Where the service manager that knows the unit answers, and the user the helper runs as: systemd on
    // the system bus and root, except for a helper of the tester's own (QuorvelServices::testRootVariable).
    bool managerOnSessionBus = false;
    uint helperUser = 0;
};

} // namespace talvorn
