#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace quorvel::testing {

// The system's own Python first: a user's interpreter (pyenv, a virtualenv) usually lacks python3-dbusmock.
// Empty when no interpreter can import it.
inline QString pythonWithDBusMock() {
    QStringList candidates{QStringLiteral("/usr/bin/python3")};
    if (const QString onPath = QStandardPaths::findExecutable(QStringLiteral("python3")); !onPath.isEmpty())
        candidates.append(onPath);
    for (const QString& python : candidates) {
        QProcess probe;
        probe.start(python, {QStringLiteral("-c"), QStringLiteral("import dbusmock")});
        if (probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
            return python;
    }
    return {};
}

// Starts python3-dbusmock's `templateName` on the bus at `address` (as a session bus, which a private bus
// is); the caller waits for its name to appear.
inline void startDBusMock(QProcess& mock, const QString& python, const QString& address, const QString& templateName) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    mock.setProcessEnvironment(environment);
    mock.setStandardOutputFile(QProcess::nullDevice());
    mock.start(python, {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--session"),
                        QStringLiteral("--template"), templateName});
}

inline void stopDBusMock(QProcess& mock) {
    if (mock.state() == QProcess::NotRunning)
        return;
    mock.terminate();
    if (!mock.waitForFinished(10000))
        mock.kill();
    mock.waitForFinished(10000);
}

} // namespace quorvel::testing
