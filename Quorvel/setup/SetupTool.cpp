#include "Quorvel/setup/SetupTool.h"

#include "Quorvel/HelperStartup.h"
#include "Quorvel/StateFolder.h"
#include "Quorvel/SystemChargeLimitDaemon.h"
#include "Quorvel/SystemChargeLimitPreferencesStore.h"
#include "Quorvel/SystemChargeLimitWriter.h"
#include "Quorvel/TimerFdSleeper.h"
#include "shared/ChargeThresholdSysfs.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

const QString helperProgram = QStringLiteral("/usr/libexec/talvorn/Quorvel");
const QString unitFolder = QStringLiteral("/usr/lib/systemd/system");
const QString configFolder = QStringLiteral("/etc/talvorn");
const QString stateFolder = QStringLiteral("/var/lib/talvorn");
// Twelve confirmation reads 200 ms apart, with room for a slow driver.
constexpr int releaseMilliseconds = 15000;
const QStringList units{QStringLiteral("quorvel.socket"), QStringLiteral("quorvel.service")};

QByteArray resource(const QString& name) {
    QFile file(QStringLiteral(":/quorvel-setup/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

SetupTool::SetupTool(QString prefix)
    : m_prefix(std::move(prefix)) {}

SetupTool::Status SetupTool::run(const QStringList& arguments, bool underPkexec) {
    QStringList rest = arguments;
    QString prefix;
    if (rest.size() >= 2 && rest.first() == QLatin1String("--prefix")) {
        // Only a test may move the tool's paths: as root through pkexec they are fixed.
        if (underPkexec || !rest.at(1).startsWith(QLatin1Char('/')))
            return Status::usage;
        prefix = rest.at(1);
        rest = rest.mid(2);
    }
    if (rest.size() != 1)
        return Status::usage;
    SetupTool tool(prefix);
    if (rest.first() == QLatin1String("enable"))
        return tool.enable(false);
    if (rest.first() == QLatin1String("repair"))
        return tool.enable(true);
    if (rest.first() == QLatin1String("disable"))
        return tool.disable();
    // Only the package's removal hands the battery back: an administrator prompt never grants it.
    if (rest.first() == QLatin1String("release") && !underPkexec)
        return tool.release();
    return Status::usage;
}

bool SetupTool::installed() const {
    for (const QString& unit : units)
        if (!QFileInfo(path(unitFolder + QLatin1Char('/') + unit)).isFile())
            return false;
    return QFileInfo(path(helperProgram)).isFile();
}

int SetupTool::openFolder(const QString& folder) const {
    QString built = m_prefix;
    for (const QString& part : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        built += QLatin1Char('/') + part;
        ::mkdir(QFile::encodeName(built).constData(), 0755);
    }
    const int fd = ::open(QFile::encodeName(path(folder)).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat status {};
    // The helper trusts the client list only in a folder nobody else may change.
    if (::fstat(fd, &status) != 0 || status.st_uid != ::geteuid() || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool SetupTool::writeConfigurationIfMissing() const {
    // The list of allowed clients is the administrator's once it exists; a first enable gets the default.
    const int folder = openFolder(configFolder);
    if (folder < 0)
        return false;
    const int file = ::openat(folder, "quorvel.conf", O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    const int openError = errno;
    if (file < 0) {
        ::close(folder);
        return openError == EEXIST;
    }
    const QByteArray defaults = resource(QStringLiteral("quorvel.conf"));
    const bool written = !defaults.isEmpty() && ::write(file, defaults.constData(), size_t(defaults.size())) == defaults.size() &&
                         ::fsync(file) == 0;
    ::close(file);
    if (!written)
        ::unlinkat(folder, "quorvel.conf", 0);
    const bool synced = ::fsync(folder) == 0;
    ::close(folder);
    return written && synced;
}

bool SetupTool::systemctl(const QStringList& arguments) const {
    return QProcess::execute(path(QStringLiteral("/usr/bin/systemctl")), arguments) == 0;
}

SetupTool::Status SetupTool::enable(bool restart) {
    if (!installed())
        return Status::notInstalled;
    if (!writeConfigurationIfMissing())
        return Status::writeFailed;
    if (!systemctl(QStringList{QStringLiteral("enable"), QStringLiteral("--now")} + units))
        return Status::serviceFailed;
    if (restart && !systemctl(QStringList{QStringLiteral("restart")} + units))
        return Status::serviceFailed;
    return Status::done;
}

SetupTool::Status SetupTool::disable() {
    // Units that are not installed are neither enabled nor running: nothing is left to stop.
    if (!installed())
        return Status::done;
    if (!systemctl(QStringList{QStringLiteral("disable"), QStringLiteral("--now")} + units))
        return Status::serviceFailed;
    return Status::done;
}

SetupTool::Status SetupTool::release() {
    // The helper must be gone first: it writes the thresholds too, and would take its journal over again.
    if (installed() && QFileInfo(path(QStringLiteral("/run/systemd/system"))).isDir() &&
        !systemctl(QStringList{QStringLiteral("stop")} + units))
        return Status::serviceFailed;
    if (!QFileInfo(path(stateFolder)).isDir())
        return Status::done;
    const QString root = m_prefix.isEmpty() ? QStringLiteral("/") : m_prefix;
    // Under a test's prefix the tree is the test's own and nothing is root's to keep.
    const auto isRoot = [test = !m_prefix.isEmpty()] { return test || ::geteuid() == 0; };
    StateFolder folder(path(stateFolder), ::geteuid());
    SystemChargeLimitPreferencesStore store({root, folder, isRoot});
    SystemChargeLimitWriter writer({store, isRoot, [] { return HelperStartup::bootId(); }});
    const talvorn::ChargeThresholdSysfs thresholds(root);
    TimerFdSleeper sleeper;
    SystemChargeLimitDaemon daemon({writer, [&thresholds] { return thresholds.status(); }, [] { return false; },
                                    std::nullopt, sleeper});
    std::optional<bool> handedBack;
    QEventLoop loop;
    daemon.prepareForRemoval([&](bool back) {
        handedBack = back;
        loop.quit();
    });
    if (!handedBack) {
        QTimer::singleShot(releaseMilliseconds, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (handedBack.value_or(false))
        return Status::done;
    // Nothing acts on the record once the package is gone: the administrator is told what it holds.
    std::fprintf(stderr, "%s\n", qUtf8Printable(releaseFailure(store.load())));
    return Status::releaseFailed;
}

QString SetupTool::releaseFailure(const std::expected<std::optional<SystemChargeLimitJournal>, SystemChargeLimitFailure>& journal) {
    const QString record = stateFolder + QStringLiteral("/system-limit");
    if (!journal)
        return QStringLiteral("The battery's charge thresholds were not put back: their record in %1 could not be "
                              "read (%2). The thresholds stay as they are; set them in your battery's settings, or "
                              "delete the record once you no longer need it.")
            .arg(record, journal.error().message());
    QStringList commands;
    if (*journal) {
        // The start threshold goes first when it falls, the end one first when it rises; writing the end
        // last and the start again covers both.
        const auto& values = (*journal)->original.values;
        QStringList keys = values.keys();
        std::stable_sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) {
            return a.endsWith(QStringLiteral("start_threshold")) && !b.endsWith(QStringLiteral("start_threshold"));
        });
        for (const QString& key : keys)
            commands.append(QStringLiteral("echo %1 | sudo tee /sys/class/power_supply/%2")
                                .arg(QString::fromLatin1(values.value(key)).trimmed(), key));
    }
    return QStringLiteral("The battery's charge thresholds were not put back: the helper's limit stays in force. "
                          "To put back the settings from before TALVORN, run%1 (its record stays in %2 and can be "
                          "deleted afterwards).")
        .arg(commands.isEmpty() ? QStringLiteral(" the removal again once the thresholds can be written")
                                : QStringLiteral(":\n  ") + commands.join(QStringLiteral("\n  ")) + QStringLiteral("\n"),
             record);
}

} // namespace quorvel
