#include "Quorvel/CompetingTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quorvel::CompetingTools {

namespace {

// Calls `matches` with each process's lower-cased executable path and command line; true when it
// matched or the table could not be listed.
template <typename Match>
bool anyProcess(const QString& procRoot, Match matches) {
    const QDir proc(procRoot);
    if (!proc.exists())
        return true;
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    int processes = 0;
    for (const QString& entry : entries) {
        bool numeric = false;
        const long pid = entry.toLong(&numeric);
        if (!numeric || pid <= 0)
            continue;
        ++processes;
        const QString exe = QFileInfo(proc.filePath(entry) + QStringLiteral("/exe")).symLinkTarget().toLower();
        QFile cmdline(proc.filePath(entry) + QStringLiteral("/cmdline"));
        QString command;
        if (cmdline.open(QIODevice::ReadOnly))
            command = QString::fromUtf8(cmdline.read(4096).replace('\0', ' ')).toLower();
        if (matches(exe, command))
            return true;
    }
    return processes == 0;
}

} // namespace

bool chargeToolRunning(const QString& procRoot) {
    return anyProcess(procRoot, [](const QString& exe, const QString&) {
        if (exe.isEmpty())
            return false;
        for (const char* fragment : {"/aldente.app/", "/batfi.app/", "/batlimit.app/", "/ampere.app/", "/battery.app/"})
            if (exe.contains(QLatin1String(fragment)))
                return true;
        return exe.endsWith(QLatin1String("/batt")) || exe.endsWith(QLatin1String("/batlimitd"));
    });
}

bool fanToolRunning(const QString& procRoot) {
    return anyProcess(procRoot, [](const QString& exe, const QString& command) {
        for (const char* fragment : {"/macs fan control.app/", "/macsfancontrol.app/", "/tg pro.app/", "/tgpro.app/",
                                     "/smcfancontrol.app/", "/stats.app/", "eu.exelban.stats.smc"})
            if (exe.contains(QLatin1String(fragment)))
                return true;
        // Linux fan daemons; fancontrol is a shell script, so its command line tells.
        for (const char* name : {"/fancontrol", "/thinkfan", "/mbpfan", "/nbfc_service", "/nbfc", "/fan2go",
                                 "/coolercontrold", "/macfanctld"})
            if (exe.endsWith(QLatin1String(name)) || command.contains(QLatin1String(name) + QLatin1Char(' ')) ||
                command.endsWith(QLatin1String(name) + QLatin1Char(' ')))
                return true;
        return false;
    });
}

} // namespace quorvel::CompetingTools
