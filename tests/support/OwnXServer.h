#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace talvorn::testing {

// A display server of the test's own, which the test may change or kill: the server picks its own
// display number (-displayfd), so tests running side by side never share one. `display()` is empty
// when Xvfb is not installed or did not start.
class OwnXServer {
public:
    explicit OwnXServer(const QString& screen = QStringLiteral("640x480x24")) {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            return;
        m_server.setProcessChannelMode(QProcess::SeparateChannels);
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                                QStringLiteral("0"), screen, QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!m_server.waitForStarted(5000))
            return;
        QByteArray number;
        while (!number.contains('\n') && m_server.waitForReadyRead(5000))
            number += m_server.readAllStandardOutput();
        if (number.contains('\n'))
            m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    }
    ~OwnXServer() { kill(); }
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;

    const QString& display() const { return m_display; }
    void kill() {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
    }
    // Runs a client of this server to its end; true when it exited with 0 within 10 seconds.
    bool run(const QString& program, const QStringList& arguments) const {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

private:
    QProcess m_server;
    QString m_display;
};

} // namespace talvorn::testing
