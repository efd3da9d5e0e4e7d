/*
 * Answers whether an application is running by reading a proc tree. isRunning walks the numeric
 * folders owned by one user and stops at the first match, trying the executable link, then the
 * environment, then the cgroup path, whose parts go to unitNamesApplication. What can't be read
 * matches nothing, so a process that exits during the walk is passed over.
 */
#include "TALVORN/apps/uninstaller/NativeUninstallRunning.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {

namespace {

// Turns \xNN into the character with that hex code, so foo\x2dbar becomes foo-bar. An escape cut
// short at the end is kept as written.
QString unescapeUnit(const QString& unit) {
    QString text;
    for (qsizetype i = 0; i < unit.size(); ++i) {
        if (unit[i] == QLatin1Char('\\') && i + 3 < unit.size() && unit[i + 1] == QLatin1Char('x')) {
            bool ok = false;
            const int value = unit.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                text.append(QChar(value));
                i += 3;
                continue;
            }
        }
        text.append(unit[i]);
    }
    return text;
}

// Proc files report a size of zero, so the limit bounds the read, not the size.
QByteArray readBounded(const QString& path, qint64 limit) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    return file.read(limit);
}

} // namespace

NativeUninstallRunning::NativeUninstallRunning(QString procRoot, quint32 user)
    : m_procRoot(std::move(procRoot)), m_user(user) {}

quint32 NativeUninstallRunning::currentUser() { return quint32(::geteuid()); }

bool NativeUninstallRunning::unitNamesApplication(const QString& unit, const QString& id) {
    const QString name = unescapeUnit(unit);
    // app-<launcher>-<id>-<random>.scope, app-<id>-<random>.scope, app-flatpak-<id>-<n>.scope and
    // app-<id>@<random>.service, as desktops and systemd-run name the units of started apps.
    const QString quoted = QRegularExpression::escape(id);
    static const QString launcher = QStringLiteral("(?:[A-Za-z0-9_.]+-)?");
    // The last piece may hold no dash, so org.foo fits app-gnome-org.foo-123.scope but not
    // app-org.foo-bar-123.scope.
    const QRegularExpression scope(QStringLiteral("^app-%1%2-[^-/]+\\.scope$").arg(launcher, quoted));
    const QRegularExpression service(QStringLiteral("^app-%1%2@[^/]+\\.service$").arg(launcher, quoted));
    return scope.match(name).hasMatch() || service.match(name).hasMatch();
}

bool NativeUninstallRunning::isRunning(const UninstallApplication& app) {
    const QDir proc(m_procRoot);
    const QStringList pids = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    const QByteArray imageMark = "APPIMAGE=" + QFile::encodeName(app.payload);
    const QByteArray entryMark = "GIO_LAUNCHED_DESKTOP_FILE=" + QFile::encodeName(app.url);
    for (const QString& pid : pids) {
        bool numeric = false;
        pid.toLongLong(&numeric);
        if (!numeric)
            continue;
        const QString base = m_procRoot + QLatin1Char('/') + pid;
        struct stat info {};
        if (::stat(QFile::encodeName(base).constData(), &info) != 0 || info.st_uid != m_user)
            continue;
        QString exe = QFileInfo(base + QStringLiteral("/exe")).symLinkTarget();
        // The kernel adds this suffix once the executable is unlinked, as when an update replaces
        // it; without the cut the old path would no longer match.
        if (exe.endsWith(QStringLiteral(" (deleted)")))
            exe.chop(int(qstrlen(" (deleted)")));
        // The added slash keeps /opt/app from matching /opt/app2/bin.
        if (!exe.isEmpty() && (exe == app.payload || (app.payloadIsFolder && exe.startsWith(app.payload + QLatin1Char('/')))))
            return true;
        for (const QByteArray& variable : readBounded(base + QStringLiteral("/environ"), environmentByteLimit).split('\0'))
            if (variable == imageMark || variable == entryMark)
                return true;
        for (const QByteArray& line : readBounded(base + QStringLiteral("/cgroup"), 16'384).split('\n')) {
            // The cgroup v2 line starts with 0::, and its path follows those three characters.
            if (!line.startsWith("0::"))
                continue;
            for (const QString& part : QString::fromUtf8(line.mid(3)).split(QLatin1Char('/'), Qt::SkipEmptyParts))
                if (unitNamesApplication(part, app.bundleID))
                    return true;
        }
    }
    return false;
}

} // namespace talvorn
