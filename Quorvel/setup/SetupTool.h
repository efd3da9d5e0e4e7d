#pragma once

#include "Quorvel/SystemChargeLimitFailure.h"
#include "Quorvel/SystemChargeLimitJournal.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <expected>
#include <optional>

namespace quorvel {

// The root setup tool the application runs through pkexec. It takes a verb and nothing else, so an
// administrator prompt grants exactly one of three fixed changes to the units the package installed:
//   quorvel-setup enable    writes /etc/talvorn/quorvel.conf when it is missing, then enables and starts
//                           quorvel.socket and quorvel.service
//   quorvel-setup repair    the same, but restarts both units so a stuck or failed helper starts afresh
//   quorvel-setup disable   stops and disables both units (nothing to do when they are not installed)
// and one more that only the package's removal runs, as root and never through pkexec:
//   quorvel-setup release   stops both units (the helper hands fans, charging and the sleep guard back on
//                           its way out), then puts the battery's charge thresholds back as they were
//                           before the helper's first change and removes their record; fails with
//                           `releaseFailed`, the record kept, when the thresholds could not be confirmed
// It never copies, writes or deletes a program or a unit: those belong to the package manager. Without the
// packaged units and helper, `enable` and `repair` fail with `notInstalled`. `--prefix <dir>` roots every
// path, systemctl and /sys included, in <dir> so tests run the tool unprivileged; it is refused under
// pkexec.
class SetupTool final {
public:
    // The exit statuses the application tells apart.
    enum class Status { done = 0, usage = 2, notInstalled = 3, writeFailed = 4, serviceFailed = 5, releaseFailed = 6 };

    // `underPkexec`: the tool was started by pkexec (PKEXEC_UID is set).
    static Status run(const QStringList& arguments, bool underPkexec);

private:
    explicit SetupTool(QString prefix);

    Status enable(bool restart);
    Status disable();
    Status release();
    // What a failed release tells the administrator: why, and the commands that put the recorded
    // thresholds back by hand.
    static QString releaseFailure(
        const std::expected<std::optional<SystemChargeLimitJournal>, SystemChargeLimitFailure>& journal);
    bool installed() const;
    bool writeConfigurationIfMissing() const;
    bool systemctl(const QStringList& arguments) const;
    // Creates `folder` and its parents (mode 0755) and opens it without following a symbolic link; only
    // a folder of the tool's own user that nobody else may write to is used.
    int openFolder(const QString& folder) const;
    QString path(const QString& absolute) const { return m_prefix + absolute; }

    QString m_prefix;
};

} // namespace quorvel
