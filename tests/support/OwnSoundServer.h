/*
 * Runs pulseaudio as a child process from a script written into a temporary folder, which also
 * holds its socket, runtime and state. start() returns once the server answers with the expected
 * default source, and the queries go through pactl() to that socket. After kill() it can be
 * started again at the same address, so clients may reconnect; a running server must be killed
 * first.
 */
#pragma once

#include "tests/support/PrivateSoundServer.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

namespace talvorn::testing {

// A PulseAudio of the test's own, so killing it leaves the suite's server alone: a silent output and
// a microphone as `make test`'s has them. Started again with `shifted`, one more output comes first,
// so the microphone returns under another index, as after a crash on a desktop.
class OwnSoundServer {
public:
    // Runs before the members go, so the folder outlasts the server that uses it.
    ~OwnSoundServer() { kill(); }
    QString address() const { return QStringLiteral("unix:") + m_dir.filePath(QStringLiteral("native")); }
    QString log() const { return m_log; }

    bool start(bool shifted) {
        QFile config(m_dir.filePath(QStringLiteral("own.pa")));
        if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        const QString socket = m_dir.filePath(QStringLiteral("native"));
        QString text = QStringLiteral("load-module module-native-protocol-unix socket=%1 auth-anonymous=1\n").arg(socket);
        // A null sink brings a monitor source with it, so one more sink at the front moves
        // own_source from third place among the sources to fourth.
        if (shifted)
            text += QStringLiteral("load-module module-null-sink sink_name=own_first\n");
        // The microphone is the monitor of own_mic, so what is played into that sink is heard from
        // own_source. The default source is set last, so seeing it means the script has run
        // through.
        text += QStringLiteral("load-module module-null-sink sink_name=own_out\n"
                               "load-module module-null-sink sink_name=own_mic\n"
                               "load-module module-remap-source source_name=own_source master=own_mic.monitor\n"
                               "set-default-sink own_out\n"
                               "set-default-source own_source\n");
        config.write(text.toUtf8());
        config.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_dir.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_dir.filePath(QStringLiteral("runtime")));
        environment.insert(QStringLiteral("PULSE_STATE_PATH"), m_dir.filePath(QStringLiteral("state")));
        environment.remove(QStringLiteral("PULSE_SERVER"));
        // Off the session bus, where the suite's own server holds the server's name.
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        m_server.setProcessEnvironment(environment);
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        // -n skips the default script, leaving only the modules above. Without a daemon fork, the
        // process that m_server holds is the server itself, so kill() hits the right one.
        m_server.start(QStringLiteral("pulseaudio"),
                       {QStringLiteral("-n"), QStringLiteral("-F"), config.fileName(), QStringLiteral("--daemonize=no"),
                        QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                        QStringLiteral("--log-target=stderr"), QStringLiteral("--log-level=error")});
        if (!m_server.waitForStarted(5000))
            return false;
        // Ends early when the server dies, rather than sitting out the 10 seconds. The wait may
        // end for either reason or on its bound, so the source is asked for once more below.
        waitUntil([&] {
            return m_server.state() != QProcess::Running ||
                   pactl({QStringLiteral("get-default-source")}) == QStringLiteral("own_source");
        }, 10000);
        const bool answers = pactl({QStringLiteral("get-default-source")}) == QStringLiteral("own_source");
        // Holds what this start has written up to now; a later start replaces it.
        m_log = QString::fromUtf8(m_server.readAll());
        return answers;
    }
    // As a crash ends it: no goodbye to its clients.
    void kill() {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.kill();
        // Waits for the end, so that the state is NotRunning before another start().
        m_server.waitForFinished(5000);
    }
    QString pactl(QStringList arguments) const {
        // Prepended in reverse, to give "-s", the address, then the caller's arguments.
        arguments.prepend(address());
        arguments.prepend(QStringLiteral("-s"));
        return ::talvorn::testing::pactl(arguments);
    }
    QString sourceMute() const { return pactl({QStringLiteral("get-source-mute"), QStringLiteral("own_source")}); }
    QString sourceIndex() const {
        for (const QString& line : pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sources")}).split(u'\n')) {
            // The short list has tab-separated columns, index first and name second. The result is
            // empty when own_source isn't listed.
            const QStringList columns = line.split(u'\t');
            if (columns.size() > 1 && columns[1] == QStringLiteral("own_source"))
                return columns[0];
        }
        return {};
    }

private:
    QTemporaryDir m_dir;
    QProcess m_server;
    QString m_log;
};

} // namespace talvorn::testing
