#include "TALVORN/maintenance/update/AppInfo.h"
#include "TALVORN/maintenance/update/UpdateController.h"
#include "TALVORN/shell/entry/CommandLine.h"
#include "TALVORN/shell/model/AppModel.h"
#include "platform/Platform.h"
#include "platform/files/PrivateFolder.h"
#include "platform/paths/Paths.h"
#include "TALVORN/maintenance/update/HangWatchdog.h"
#include "platform/power/Power.h"
#include "platform/power/PowerEvents.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cstdio>
#include <gnu/libc-version.h>

namespace talvorn {

namespace {

// The release service: a setting, so a maker's mirror or a test server can stand in; whatever it
// says, the controller refuses plain http away from this computer.
const QString baseKey = QStringLiteral("talvorn.updates.base");
const QString defaultBase = QStringLiteral("https://talvorn.app/releases");

// The portable build folder this program runs from: the folder of its identity file, next to the
// program or one level up. None for an installed copy, which is never replaced.
std::optional<std::pair<QString, AppInfo>> runningCopy() {
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    QDir folder = QFileInfo(program).dir();
    for (int level = 0; level < 2; ++level) {
        if (const auto info = AppInfo::read(folder.path()))
            return std::pair{folder.path(), *info};
        if (!folder.cdUp())
            break;
    }
    return std::nullopt;
}

// The downloads live in TALVORN's own caches folder. Earlier builds kept them in a folder of another
// name beside it: the first start after takes that folder's downloads over (a verified one is not
// fetched again) and removes the rest of it, so one cache folder remains.
QString updateFolder(const platform::Paths& paths) {
    // A model built without folders of its own (tests of other tools) touches no cache of the user's.
    if (paths.caches.isEmpty())
        return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
            .filePath(QStringLiteral("TALVORN/Update"));
    const QString caches = paths.caches;
    const QString folder = QDir(caches).filePath(QStringLiteral("Update"));
    const QString earlier = QDir(QFileInfo(caches).path()).filePath(QStringLiteral("app.talvorn.mac"));
    const QFileInfo earlierUpdate(QDir(earlier).filePath(QStringLiteral("Update")));
    if (earlierUpdate.isDir() && !earlierUpdate.isSymLink() && !QFileInfo::exists(folder) &&
        platform::PrivateFolder::make(caches))
        ::rename(QFile::encodeName(earlierUpdate.filePath()).constData(), QFile::encodeName(folder).constData());
    if (QFileInfo(earlier).isDir() && !QFileInfo(earlier).isSymLink())
        QDir(earlier).removeRecursively();
    // What an earlier build downloaded was written open to every user.
    if (const auto made = platform::PrivateFolder::make(folder); !made)
        qWarning("%s", qUtf8Printable(made.error().message));
    else if (const auto narrowed = platform::PrivateFolder::narrow(folder); !narrowed)
        qWarning("%s", qUtf8Printable(narrowed.error().message));
    return folder;
}

} // namespace

void AppModel::wireUpdates() {
    UpdateController::Dependencies dependencies;
    dependencies.defaults = m_settingsStore.defaults();
    dependencies.clock = m_platform.power ? m_platform.power->clock.get() : nullptr;
    dependencies.base = QUrl(dependencies.defaults ? dependencies.defaults->string(baseKey).value_or(defaultBase)
                                                   : defaultBase);
    dependencies.currentVersion = CommandLine::version();
    if (const auto copy = runningCopy()) {
        dependencies.application = copy->first;
        if (!copy->second.shortVersion.isEmpty())
            dependencies.currentVersion = copy->second.shortVersion;
        // The running build is read as written: no space is trimmed here.
        static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
        if (decimal.match(copy->second.build).hasMatch())
            dependencies.currentBuild = copy->second.build.toLongLong();
    }
    if (qEnvironmentVariableIsSet("APPIMAGE"))
        dependencies.appImageMount = qEnvironmentVariable("APPDIR");
    dependencies.updateFolder = updateFolder(m_platform.paths);
    dependencies.systemVersion = QString::fromLatin1(gnu_get_libc_version());
    m_updates = std::make_unique<UpdateController>(std::move(dependencies));

    // After a wake the watchdog judges no silence for a while, and the update check runs if it is due.
    if (platform::PowerEvents* events = m_platform.power ? m_platform.power->maintenanceEvents.get() : nullptr) {
        QPointer<UpdateController> updates(m_updates.get());
        HangWatchdog* watchdog = m_watchdog;
        events->setOnEvent([updates, watchdog](platform::PowerEvent event) {
            if (event != platform::PowerEvent::wake)
                return;
            if (watchdog)
                watchdog->systemDidWake();
            if (updates)
                updates->systemDidWake();
        });
        events->start();
    }
}

} // namespace talvorn
