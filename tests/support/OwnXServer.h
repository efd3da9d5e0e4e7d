#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace talvorn::testing {

// An X server of the test's own (Xvfb, numbered by the server itself through -displayfd), with no
// window manager, which the test may size as it needs and kill. `display()` is empty when Xvfb is
// missing or never said which display it took.
class OwnXServer final {
public:
    explicit OwnXServer(const QString& screen = QStringLiteral("640x480x24")) {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            return;
        m_server.setProcessChannelMode(QProcess::SeparateChannels);
        m_server.setStandardErrorFile(QProcess::nullDevice());
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                                QStringLiteral("0"), screen, QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                                // Without it the server resets whenever its last client
                                                // leaves, and refuses connections while it does: a test
                                                // that connects twice in turn would meet a closed door.
                                                QStringLiteral("-noreset")});
        if (!m_server.waitForStarted(5000))
            return;
        // The number is written once the server takes connections.
        QByteArray number;
        while (!number.contains('\n') && m_server.waitForReadyRead(10000))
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
