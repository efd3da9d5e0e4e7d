#include "Quorvel/CompetingTools.h"

#include "shared/ChargeTools.h"
#include "shared/ProcStatus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quorvel::CompetingTools {

namespace {

// The real uid from /proc/<pid>/status, or nothing when it cannot be read.
std::optional<unsigned> realUid(const QString& processFolder) {
    QFile status(processFolder + QStringLiteral("/status"));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    return talvorn::procStatusUser(status.read(8192), talvorn::ProcStatusUser::real);
}

// Programs that run a script named by their first argument that is not an option.
bool isInterpreter(const QString& name) {
    static const QStringList shells{QStringLiteral("sh"),  QStringLiteral("dash"), QStringLiteral("bash"),
                                    QStringLiteral("zsh"), QStringLiteral("ksh"),  QStringLiteral("busybox"),
                                    QStringLiteral("perl")};
    return shells.contains(name) || name.startsWith(QLatin1String("python"));
}

// The names a process goes by: its executable's, and for an interpreter the script's (the first
// argument after the program that is not an option).
QStringList processNames(const QString& processFolder) {
    QStringList names;
    const QString exe = QFileInfo(processFolder + QStringLiteral("/exe")).symLinkTarget();
    if (!exe.isEmpty())
        names << QFileInfo(exe).fileName().toLower();
    QFile cmdline(processFolder + QStringLiteral("/cmdline"));
    if (cmdline.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> arguments = cmdline.read(4096).split('\0');
        if (!arguments.isEmpty() && !arguments.first().isEmpty())
            names << QFileInfo(QString::fromUtf8(arguments.first())).fileName().toLower();
        // The executable decides, not the name the process gave itself; without one (a kernel thread or
        // an unreadable link) there is no script either.
        if (exe.isEmpty() || !isInterpreter(QFileInfo(exe).fileName().toLower()))
            return names;
        for (qsizetype i = 1; i < arguments.size(); ++i) {
            if (arguments[i].isEmpty() || arguments[i].startsWith('-'))
                continue;
            names << QFileInfo(QString::fromUtf8(arguments[i])).fileName().toLower();
            break;
        }
    }
    return names;
}

} // namespace

bool anyRunning(const QString& procRoot, const QStringList& names) {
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
        const QString folder = proc.filePath(entry);
        const auto uid = realUid(folder);
        if (!uid || *uid >= firstRegularUser)
            continue;
        for (const QString& name : processNames(folder))
            if (names.contains(name))
                return true;
    }
    return processes == 0;
}

bool anyEnabled(const QString& unitRoot, const QStringList& names) {
    const QDir units(unitRoot);
    for (const QString& wants : units.entryList({QStringLiteral("*.wants")}, QDir::Dirs | QDir::NoDotAndDotDot))
        for (const QString& name : names) {
            // The enablement is the link itself, whatever it points to.
            const QFileInfo link(units.filePath(wants + QLatin1Char('/') + name + QStringLiteral(".service")));
            if (link.isSymLink() || link.exists())
                return true;
        }
    return false;
}

bool chargeToolRunning(const QString& procRoot, const QString& unitRoot) {
    return anyRunning(procRoot, talvorn::chargeToolNames()) || anyEnabled(unitRoot, talvorn::chargeToolNames());
}

bool fanToolRunning(const QString& procRoot) {
    // Linux fan daemons; fancontrol is a shell script, found by its script's name.
    return anyRunning(procRoot, {QStringLiteral("fancontrol"), QStringLiteral("thinkfan"), QStringLiteral("mbpfan"),
                                 QStringLiteral("nbfc_service"), QStringLiteral("nbfc"), QStringLiteral("fan2go"),
                                 QStringLiteral("coolercontrold"), QStringLiteral("macfanctld")});
}

} // namespace quorvel::CompetingTools
