/*
 * Works out names for what an archive operation will make: a folder name cut from an archive's
 * file name, and a numbered variant when a name is taken. Nothing is created or reserved here, so
 * a proposed name can be taken by the time it is used. The existence check is passed in, with a
 * check against the disk as one implementation.
 */
#include "TALVORN/files/archives/ArchiveNames.h"

#include "TALVORN/output/ArchiveEntryPaths.h"

#include <QDir>
#include <QRegularExpression>

#include <array>

#include <fcntl.h>
#include <sys/stat.h>

namespace talvorn {

namespace {

// Bounds the search: the plain name plus the numbers 2 to 999 make at most 999 existence checks.
constexpr int maximumNumber = 999;

} // namespace

bool archiveItemExists(const QString& path)
{
    struct stat status {};
    return ::fstatat(AT_FDCWD, QFile::encodeName(path).constData(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

QString archiveFolderName(const QString& fileName)
{
    // The first pattern that matches is cut; the order puts the multi-part and compressed-tar forms
    // before the plain extension, so "Photos.tar.gz" loses both parts and "a.b.c.zip" only ".zip".
    // "\d" is the ASCII digit here (no Unicode property option), as the archive names use it.
    static const std::array<QRegularExpression, 5> patterns{
        QRegularExpression(QStringLiteral("\\.part\\d+\\.rar$"), QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("\\.(7z|zip)\\.\\d{3}$"), QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("\\.r\\d{2}$"), QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("\\.tar\\.[a-z0-9]+$"), QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("\\.[A-Za-z0-9]{1,5}$"), QRegularExpression::CaseInsensitiveOption),
    };
    QString name = fileName;
    // Only the first match is cut, so "Film.7z.001" becomes "Film"; the last pattern alone would
    // leave "Film.7z". That last one takes any ending of one to five letters or digits:
    // "backup.2024" becomes "backup".
    for (const QRegularExpression& pattern : patterns) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (match.hasMatch()) {
            name.remove(match.capturedStart(), match.capturedLength());
            break;
        }
    }
    // A file called just ".zip" is cut down to nothing, which could not name a folder.
    return name.isEmpty() ? QStringLiteral("Extracted") : name;
}

QString numberedArchiveName(const QString& folder, const QString& name, const ArchiveItemExists& exists)
{
    if (!exists(pathInFolder(folder, name)))
        return name;
    // Counting starts at 2 because the plain name stands for the first: with "Photos" and "Photos
    // 2" taken, the answer is "Photos 3".
    for (int number = 2; number <= maximumNumber; ++number) {
        const QString candidate = name + QLatin1Char(' ') + QString::number(number);
        if (!exists(pathInFolder(folder, candidate)))
            return candidate;
    }
    return name + QLatin1Char(' ') + QString::number(maximumNumber);
}

QString numberedArchiveFileName(const QString& folder, const QString& base, const QString& extension,
                                const ArchiveItemExists& exists)
{
    // The extension comes without its dot, and the number goes before it: "Photos" and "zip" give
    // "Photos 2.zip".
    const QString suffix = QLatin1Char('.') + extension;
    if (!exists(pathInFolder(folder, base + suffix)))
        return base + suffix;
    for (int number = 2; number <= maximumNumber; ++number) {
        const QString candidate = base + QLatin1Char(' ') + QString::number(number) + suffix;
        if (!exists(pathInFolder(folder, candidate)))
            return candidate;
    }
    return base + QLatin1Char(' ') + QString::number(maximumNumber) + suffix;
}

} // namespace talvorn
