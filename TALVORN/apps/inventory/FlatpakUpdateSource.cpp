/*
 * Runs the flatpak program, collects its listing and narrows it to the applications asked about.
 * updates() blocks in short waits, so that it can read output and notice cancellation or the
 * 60-second limit between them; parse() then turns the complete output into a map. Failures come
 * back as a sentence for the user, while an empty map means that no update was listed for the
 * given ids.
 */
#include "TALVORN/apps/inventory/FlatpakUpdateSource.h"

#include "TALVORN/apps/inventory/AppUpdatePlan.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>

#include <csignal>

namespace talvorn {

QHash<QString, QString> FlatpakUpdateSource::parse(const QByteArray& listing) {
    QHash<QString, QString> found;
    for (const QByteArray& line : listing.split('\n')) {
        const QList<QByteArray> columns = line.split('\t');
        const QString id = QString::fromUtf8(columns.value(0)).trimmed();
        // Drops empty lines and others that don't begin with an identifier. A missing second
        // column reads as an empty version, and a repeated id keeps its last line.
        if (AppUpdatePlan::isPlausibleBundleIdentifier(id))
            found.insert(id, QString::fromUtf8(columns.value(1)).trimmed().left(1024));
    }
    return found;
}

std::expected<QHash<QString, QString>, QString> FlatpakUpdateSource::updates(const QStringList& ids,
                                                                             const std::atomic<bool>& cancelled) const {
    if (!QFileInfo(m_program).isExecutable())
        return std::unexpected(QStringLiteral("Flatpak isn't installed, so its updates couldn't be listed."));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    // Its own process group, so that whatever it starts ends with it.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    // The column order matters: parse() takes the first as the id and the second as the version.
    process.start(m_program, {QStringLiteral("remote-ls"), QStringLiteral("--updates"), QStringLiteral("--app"),
                              QStringLiteral("--columns=application,version")});
    if (!process.waitForStarted(10000))
        return std::unexpected(QStringLiteral("Flatpak couldn't be started, so its updates couldn't be listed."));
    QByteArray output;
    QDeadlineTimer deadline(60000);
    while (process.state() != QProcess::NotRunning) {
        // A wait of at most 100 ms keeps the output drained and the cancel flag looked at while
        // Flatpak is busy.
        process.waitForFinished(100);
        output += process.readAllStandardOutput();
        // Bounds memory by keeping the newest 16 MiB, so a longer listing loses its oldest lines.
        if (output.size() > 16 * 1024 * 1024)
            output = output.right(16 * 1024 * 1024);
        if (cancelled.load() || deadline.hasExpired()) {
            ::kill(-static_cast<pid_t>(process.processId()), SIGKILL);
            process.waitForFinished(5000);
            return std::unexpected(cancelled.load() ? QStringLiteral("The check was cancelled.")
                                                    : QStringLiteral("Flatpak took too long to list its updates."));
        }
    }
    // Picks up what came after the loop's last read, or everything if the process had ended before
    // the loop began.
    output += process.readAllStandardOutput();
    // Lines already received are discarded, so a listing that broke off isn't taken for a complete
    // one.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::unexpected(QStringLiteral("Flatpak couldn't list its updates (it ended with status %1).")
                                   .arg(process.exitCode()));
    const QHash<QString, QString> all = parse(output);
    QHash<QString, QString> wanted;
    for (const QString& id : ids)
        if (all.contains(id))
            wanted.insert(id, all.value(id));
    return wanted;
}

} // namespace talvorn
