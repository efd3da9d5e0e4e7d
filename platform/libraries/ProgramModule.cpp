#include "platform/libraries/ProgramModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <dlfcn.h>
#include <mutex>

namespace talvorn::platform {

namespace {

PlatformError couldNotStart(const QString& feature, const QString& reason) {
    // The loader names the file it could not find: the module itself when TALVORN is installed
    // incompletely, or a library of the system the module needs.
    static const QRegularExpression missing(QStringLiteral("^(.*): cannot open shared object file"));
    const QRegularExpressionMatch match = missing.match(reason);
    if (match.hasMatch()) {
        const QString file = QFileInfo(match.captured(1)).fileName();
        const QString remedy = file.startsWith(QLatin1String("talvorn_")) || file.startsWith(QLatin1String("libtalvorn_"))
                                   ? QCoreApplication::translate("ProgramModule", "Reinstall TALVORN and try again.")
                                   : QCoreApplication::translate("ProgramModule",
                                                                 "Install the package that provides it and try again.");
        return PlatformError{QCoreApplication::translate("ProgramModule", "%1 could not start: %2 is missing. %3")
                                 .arg(feature, file, remedy)};
    }
    return PlatformError{QCoreApplication::translate("ProgramModule", "%1 could not start: %2. Reinstall TALVORN and try again.")
                             .arg(feature, reason)};
}

QString dlerrorText() {
    const char* reason = ::dlerror();
    return reason ? QString::fromLocal8Bit(reason) : QStringLiteral("unknown error");
}

} // namespace

QString ProgramModule::folder() {
    // The program's own path, not argv[0] or the working folder, which a start from a link or another
    // folder would change.
    const QString program = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    return QDir::cleanPath(QFileInfo(program).path() + QLatin1Char('/') + QStringLiteral(TALVORN_MODULE_DIR));
}

std::expected<void*, PlatformError> ProgramModule::symbol(const char* fileName, const char* name, const QString& feature) {
    static std::mutex opening;
    static QHash<QByteArray, void*> handles;
    const std::lock_guard lock(opening);
    const QByteArray key(fileName);
    void* handle = handles.value(key);
    if (!handle) {
        const QByteArray path = QFile::encodeName(folder() + QLatin1Char('/') + QString::fromUtf8(fileName));
        // Local scope: the module's libraries and symbols are reached through this handle only.
        handle = ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return std::unexpected(couldNotStart(feature, dlerrorText()));
        handles.insert(key, handle);
    }
    ::dlerror();
    void* found = ::dlsym(handle, name);
    if (!found)
        return std::unexpected(couldNotStart(feature, dlerrorText()));
    return found;
}

} // namespace talvorn::platform
