#include "TALVORN/maintenance/update/AppInfo.h"

#include "TALVORN/maintenance/update/UpdateManifest.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {

std::optional<AppInfo> AppInfo::decode(const QByteArray& data) {
    if (data.size() > largestFile)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue id = object.value(QStringLiteral("id"));
    const QJsonValue shortVersion = object.value(QStringLiteral("shortVersion"));
    const QJsonValue build = object.value(QStringLiteral("build"));
    const QJsonValue executable = object.value(QStringLiteral("executable"));
    if (!id.isString() || !shortVersion.isString() || !build.isString() || !executable.isString())
        return std::nullopt;
    AppInfo info{id.toString(), shortVersion.toString(), build.toString(), executable.toString()};
    if (info.id.isEmpty() || !UpdateManifest::isPlainRelative(info.executable))
        return std::nullopt;
    return info;
}

QByteArray AppInfo::encoded() const {
    const QJsonObject object{{QStringLiteral("id"), id},
                             {QStringLiteral("shortVersion"), shortVersion},
                             {QStringLiteral("build"), build},
                             {QStringLiteral("executable"), executable}};
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

std::optional<AppInfo> AppInfo::read(const QString& folder) {
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(fileName));
    const int descriptor = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (descriptor < 0)
        return std::nullopt;
    struct stat info {};
    QByteArray data;
    bool ok = ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= largestFile;
    while (ok) {
        char chunk[4096];
        const ssize_t got = ::read(descriptor, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        data.append(chunk, got);
        ok = data.size() <= largestFile;
    }
    ::close(descriptor);
    if (!ok)
        return std::nullopt;
    return decode(data);
}

} // namespace talvorn
