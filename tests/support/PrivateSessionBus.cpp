/*
 * Runs a dbus-daemon as a child process and learns its address from what it prints. The
 * constructor writes the configuration into a temporary folder and calls start(); restart() kills
 * the daemon and calls start() again on the same configuration. m_config is set just before the
 * first start, so while it is empty there is nothing to restart.
 */
#include "tests/support/PrivateSessionBus.h"

#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace talvorn::testing {

PrivateSessionBus::PrivateSessionBus(bool restartable)
    : m_restartable(restartable) {
    m_program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (m_program.isEmpty())
        return;
    const QString folder = temporaryFolder();
    QFile config(folder + QStringLiteral("/bus.conf"));
    if (!config.open(QIODevice::WriteOnly))
        return;
    const QString listen = restartable ? QStringLiteral("unix:path=%1/bus").arg(folder) : QStringLiteral("unix:dir=%1").arg(folder);
    config.write(
        QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                       "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig><type>session</type><listen>%1</listen><auth>EXTERNAL</auth>"
                       "<policy context=\"default\"><allow send_destination=\"*\"/>"
                       "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>\n")
            .arg(listen)
            .toUtf8());
    // Closing flushes the text, which the daemon started below has to read whole.
    config.close();
    m_config = config.fileName();
    start();
}

bool PrivateSessionBus::start() {
    // With --nofork the daemon stays this QProcess's own child, so kill() reaches it; descriptor 1
    // is its standard output, read below.
    m_daemon.start(m_program, {QStringLiteral("--config-file=") + m_config, QStringLiteral("--nofork"),
                               QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted(5000))
        return false;
    QElapsedTimer timer;
    timer.start();
    while (!m_daemon.canReadLine() && timer.elapsed() < 5000)
        m_daemon.waitForReadyRead(100);
    QString printed = QString::fromUtf8(m_daemon.readLine()).trimmed();
    // Each daemon makes a new guid, so it is cut off: "unix:path=/tmp/a/bus,guid=12ab" becomes
    // "unix:path=/tmp/a/bus", which still fits after a restart.
    if (m_restartable)
        printed = printed.section(QStringLiteral(",guid="), 0, 0);
    if (printed.isEmpty())
        return false;
    address = printed;
    return true;
}

bool PrivateSessionBus::restart() {
    if (m_config.isEmpty())
        return false;
    m_daemon.kill();
    m_daemon.waitForFinished(5000);
    // A killed daemon leaves its socket file behind, on the path where the next one will listen.
    QFile::remove(QFileInfo(m_config).absolutePath() + QStringLiteral("/bus"));
    return start();
}

PrivateSessionBus::~PrivateSessionBus() {
    m_daemon.kill();
    m_daemon.waitForFinished(5000);
}

} // namespace talvorn::testing
