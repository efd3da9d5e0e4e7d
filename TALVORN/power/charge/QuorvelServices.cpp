/*
 * Works out which helper the running copy belongs to and builds the clients that talk to it.
 * `runningCopy` yields the paths, and the socket, bus, unit and state folder in them steer each
 * builder below, so one `QuorvelPaths` value has to serve them all. The builders share the
 * registration they are handed, but each opens its own client. Clients keep a reference to the
 * clock, which must therefore outlive them.
 */
#include "TALVORN/power/charge/QuorvelServices.h"

#include "TALVORN/power/charge/ChargeControlController.h"
#include "TALVORN/power/charge/NativeChargeLimitController.h"
#include "TALVORN/power/charge/QuorvelClient.h"
#include "TALVORN/power/charge/ServiceRegistrationSystemd.h"
#include "TALVORN/power/lidawake/QuorvelLidAwakeService.h"
#include "TALVORN/power/lidawake/ServiceDescriptionReader.h"

#include "shared/HardwareRuntimeLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDBusConnection>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn::QuorvelServices {

QuorvelPaths pathsForApplication(const QString& applicationFile) {
    QuorvelPaths paths;
    const QDir folder = QFileInfo(applicationFile).absoluteDir();
    // The installed layout is tried first, relative to the program's folder: /usr/bin/app leads to
    // /usr/libexec/talvorn/Quorvel. The canonical path is kept because `isInstalledCopy` compares
    // it with another canonical path.
    for (const QString& candidate : {QStringLiteral("../libexec/talvorn/Quorvel"), QStringLiteral("../Quorvel/Quorvel")}) {
        const QFileInfo helper(folder.filePath(candidate));
        if (helper.isFile() && helper.isExecutable()) {
            paths.helperSource = helper.canonicalFilePath();
            break;
        }
    }
    return paths;
}

bool isInstalledCopy(const QuorvelPaths& paths, const QString& applicationFile) {
    // A build tree is never installed, whoever owns it: only the installed layout ships the helper in
    // libexec.
    const QFileInfo installedHelper(
        QFileInfo(applicationFile).absoluteDir().filePath(QStringLiteral("../libexec/talvorn/Quorvel")));
    // A missing file has an empty canonical path, so without the first test two missing helpers
    // would compare as equal.
    if (paths.helperSource.isEmpty() || installedHelper.canonicalFilePath() != paths.helperSource)
        return false;
    // `stat` follows links, so the owner and mode judged are those of the target. Mode 0755
    // passes, 0775 does not, and a file that cannot be examined counts as not root's.
    const auto rootOnly = [](const QString& path) {
        struct stat status {};
        return ::stat(QFile::encodeName(path).constData(), &status) == 0 && status.st_uid == 0
               && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    };
    return rootOnly(applicationFile) && rootOnly(paths.helperSource);
}

Copy runningCopy() {
    const QString program = QCoreApplication::applicationFilePath();
    Copy copy{pathsForApplication(program), false};
    const QString testRoot = qEnvironmentVariable(testRootVariable);
    // A relative value is ignored and the copy is judged as usual. With /tmp/q the socket becomes
    // /tmp/q/run/talvorn/quorvel.sock. `installed` is set without the ownership test, since the
    // helper here runs as the tester and not as root.
    if (!testRoot.isEmpty() && QDir::isAbsolutePath(testRoot)) {
        copy.paths.socket = testRoot + QStringLiteral("/run/talvorn/quorvel.sock");
        copy.paths.stateFolder = testRoot + QStringLiteral("/var/lib/talvorn");
        copy.paths.setupTool.clear();
        copy.paths.managerOnSessionBus = true;
        copy.paths.helperUser = ::geteuid();
        copy.installed = true;
        return copy;
    }
    copy.installed = isInstalledCopy(copy.paths, program);
    return copy;
}

LocationProblem runsFromInternalStorage(const QuorvelPaths& paths) {
    // A helper of the tester's own judges its own place; the build tree may lie anywhere.
    if (paths.managerOnSessionBus)
        return [] { return std::optional<QString>(); };
    // The check runs afresh at each call of the returned function, which holds its own copy of the
    // helper's path and so may outlive `paths`. The first failure found is the one told, the
    // application's before the helper's; an empty helper path is passed on as none.
    return [helper = paths.helperSource]() -> std::optional<QString> {
        for (const QString& path : {QCoreApplication::applicationFilePath(), helper}) {
            if (const auto failure = HardwareRuntimeLocation::failure(path.isEmpty() ? std::nullopt : std::optional(path)))
                return HardwareRuntimeLocation::description(*failure);
        }
        return std::nullopt;
    };
}

std::shared_ptr<ServiceRegistration> registration(const QuorvelPaths& paths) {
    return std::make_shared<ServiceRegistrationSystemd>(
        paths.managerOnSessionBus ? QDBusConnection::sessionBus() : QDBusConnection::systemBus(),
        ServiceRegistrationSystemd::Options{paths.unit, paths.pkexec, paths.setupTool, 2000});
}

std::unique_ptr<QuorvelClient> client(const QuorvelPaths& paths, platform::ContinuousClock& clock) {
    return std::make_unique<QuorvelClient>(QuorvelClient::Options{paths.socket, uid_t(paths.helperUser)}, clock);
}

std::unique_ptr<LidAwakeService> lidAwake(const QuorvelPaths& paths, platform::ContinuousClock& clock,
                                          std::shared_ptr<ServiceRegistration> registration) {
    // Without a registration there is no service at all, so the caller must expect null; the two
    // builders below make their controller even then.
    if (!registration)
        return nullptr;
    return std::make_unique<QuorvelLidAwakeService>(
        std::move(registration), client(paths, clock),
        std::make_unique<ServiceDescriptionReader>(paths.systemctl,
                                                   QStringList{QStringLiteral("show"), QStringLiteral("--no-pager"), paths.unit}));
}

std::unique_ptr<ChargeControlController> chargeControl(BatterySettingsStore& settings, const QuorvelPaths& paths,
                                                       platform::ContinuousClock& clock, LocationProblem locationProblem,
                                                       std::shared_ptr<ServiceRegistration> registration,
                                                       const QString& sysRoot) {
    return std::make_unique<ChargeControlController>(ChargeControlController::Dependencies{
        settings, ChargeCompatibilityText::probe(sysRoot), std::move(registration), client(paths, clock), clock,
        std::move(locationProblem), QuorvelReleaseCheck(paths.stateFolder)});
}

std::unique_ptr<NativeChargeLimitController> nativeChargeLimit(const QuorvelPaths& paths, platform::ContinuousClock& clock,
                                                               LocationProblem locationProblem,
                                                               std::shared_ptr<ServiceRegistration> registration,
                                                               const QString& sysRoot) {
    // `sysRoot` steers only the direct reading of the thresholds; changes go to the helper behind
    // the socket in `paths`, whatever root is given here.
    return std::make_unique<NativeChargeLimitController>(
        NativeChargeLimitService(sysRoot),
        std::make_unique<SystemChargeLimitClient>(std::move(registration), client(paths, clock), std::move(locationProblem)));
}

} // namespace talvorn::QuorvelServices
