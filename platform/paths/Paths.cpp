#include "platform/paths/Paths.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <pwd.h>
#include <unistd.h>

namespace talvorn::platform {

namespace {

const QString applicationFolder = QStringLiteral("TALVORN");

bool usable(const QString& path) {
    return !path.isEmpty() && QDir::isAbsolutePath(path);
}

QString homeFolder(const QProcessEnvironment& environment) {
    const QString home = environment.value(QStringLiteral("HOME"));
    if (usable(home))
        return QDir::cleanPath(home);
    // No HOME (a service, a cleared environment): the account's own home from the password database.
    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
        return QDir::cleanPath(QFile::decodeName(found->pw_dir));
    return QDir::rootPath();
}

// XDG base directories: a variable that is unset, empty or relative is ignored.
QString baseFolder(const QProcessEnvironment& environment, const char* variable, const QString& home,
                   const char* fallbackBelowHome) {
    const QString configured = environment.value(QString::fromLatin1(variable));
    if (usable(configured))
        return QDir::cleanPath(configured);
    return home + QLatin1Char('/') + QLatin1String(fallbackBelowHome);
}

} // namespace

Paths Paths::fromEnvironment() {
    return fromEnvironment(QProcessEnvironment::systemEnvironment());
}

Paths Paths::fromEnvironment(const QProcessEnvironment& environment) {
    const QString home = homeFolder(environment);
    Paths paths;
    const QString configHome = baseFolder(environment, "XDG_CONFIG_HOME", home, ".config");
    paths.config = configHome + QLatin1Char('/') + applicationFolder;
    paths.autostart = configHome + QStringLiteral("/autostart");
    paths.applicationSupport =
        baseFolder(environment, "XDG_DATA_HOME", home, ".local/share") + QLatin1Char('/') + applicationFolder;
    paths.caches =
        baseFolder(environment, "XDG_CACHE_HOME", home, ".cache") + QLatin1Char('/') + applicationFolder;
    paths.state =
        baseFolder(environment, "XDG_STATE_HOME", home, ".local/state") + QLatin1Char('/') + applicationFolder;
    const QString temporary = environment.value(QStringLiteral("TMPDIR"));
    paths.temporary = usable(temporary) ? QDir::cleanPath(temporary) : QStringLiteral("/tmp");
    const QString runtime = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
    // Without a runtime folder, a folder below the user's own cache stays private to the user; a
    // fixed name in the shared temporary folder could be taken by anyone first.
    paths.runtime = usable(runtime) ? QDir::cleanPath(runtime) : paths.caches + QStringLiteral("/runtime");
    return paths;
}

Paths Paths::under(const QString& root) {
    const QString base = QDir::cleanPath(root);
    Paths paths;
    paths.config = base + QStringLiteral("/config/") + applicationFolder;
    paths.applicationSupport = base + QStringLiteral("/data/") + applicationFolder;
    paths.caches = base + QStringLiteral("/cache/") + applicationFolder;
    paths.state = base + QStringLiteral("/state/") + applicationFolder;
    paths.temporary = base + QStringLiteral("/tmp");
    paths.runtime = base + QStringLiteral("/runtime");
    paths.autostart = base + QStringLiteral("/config/autostart");
    return paths;
}

} // namespace talvorn::platform
