/*
 * Chooses the pixel size for studio pictures and saves them as JPEG files under unused names.
 * Saving checks the input, makes the folder and encodes the whole picture in memory before it
 * creates a file. The file is created exclusively, so the system itself decides whether a name is
 * free, and a taken name leads to the next counter. Success is reported once the bytes are
 * written, synced and the descriptor closed.
 */
#include "TALVORN/extras/wallpapers/StudioOutput.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QImageWriter>
#include <QLocale>
#include <QScreen>
#include <QStandardPaths>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace talvorn {

namespace {

// Writes all of `bytes` to `fd`, through short writes and interruptions.
bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        // An interrupted call wrote nothing, so the same offset is tried again.
        if (wrote < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too; retrying it could loop forever.
        if (wrote <= 0)
            return false;
        done += wrote;
    }
    return true;
}

// The largest number of same-second twins looked past before giving up.
constexpr int twinLimit = 1000;

} // namespace

QSize StudioOutput::outputSize(const QList<Display>& displays) {
    if (displays.isEmpty())
        return sizeWithoutDisplays;
    const Display* widest = &displays.front();
    // Compared in real pixels: 1512 points at scale 2 make 3024 and beat 1920 at scale 1.
    for (const Display& display : displays)
        if (display.size.width() * display.scale > widest->size.width() * widest->scale)
            widest = &display;
    const double w = std::trunc(widest->size.width() * widest->scale);
    const double h = std::trunc(widest->size.height() * widest->scale);
    // Each side is clamped by itself, so proportions can change: 1080 by 1920 becomes 1280 by
    // 1920, and 7680 by 4320 becomes 6016 by 3384. A side that is not finite counts as 0 and ends
    // at its minimum.
    return {int(std::clamp(std::isfinite(w) ? w : 0.0, 1280.0, 6016.0)),
            int(std::clamp(std::isfinite(h) ? h : 0.0, 800.0, 3384.0))};
}

QSize StudioOutput::outputSize() {
    QList<Display> displays;
    for (const QScreen* screen : QGuiApplication::screens())
        displays.append({screen->size().toSizeF(), screen->devicePixelRatio()});
    if (displays.isEmpty())
        if (const QScreen* primary = QGuiApplication::primaryScreen())
            displays.append({primary->size().toSizeF(), primary->devicePixelRatio()});
    return outputSize(displays);
}

QString StudioOutput::folder() {
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // A location equal to the home folder counts as none, which keeps the studio folder from
    // landing directly in it.
    if (pictures.isEmpty() || pictures == QDir::homePath())
        pictures = QDir::home().filePath(QStringLiteral("Pictures"));
    return QDir(pictures).filePath(folderName);
}

QString StudioOutput::fileName(const QString& baseName, const QDateTime& when, const QString& extension, int twin) {
    // The C locale keeps names the same whatever the user's language. "at" is quoted because its
    // letters would otherwise be read as format codes.
    QString name = baseName + QLatin1Char(' ') + QLocale::c().toString(when, QStringLiteral("yyyy-MM-dd 'at' HH.mm.ss"));
    if (twin > 1)
        name += QLatin1Char(' ') + QString::number(twin);
    return name + QLatin1Char('.') + extension;
}

std::expected<QString, QString> StudioOutput::save(const QImage& picture, const QString& baseName,
                                                   const SaveOptions& options) {
    const QString target = options.folder.isEmpty() ? folder() : options.folder;
    if (picture.isNull())
        return std::unexpected(QStringLiteral("There is no picture to save."));
    // A slash would point into another folder, and a leading dot would make the file hidden.
    if (baseName.isEmpty() || baseName.contains(QLatin1Char('/')) || baseName.startsWith(QLatin1Char('.')))
        return std::unexpected(QStringLiteral("“%1” can't be the name of a picture.").arg(baseName));
    // mkpath also succeeds for a folder that already exists.
    if (!QDir().mkpath(target) || !QFileInfo(target).isDir())
        return std::unexpected(QStringLiteral("The folder “%1” couldn't be made.").arg(target));

    // Encoded in memory first, so a picture that can't be encoded leaves no file behind.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(90);
        if (!writer.write(picture))
            return std::unexpected(QStringLiteral("The picture couldn't be made into a JPEG file: %1").arg(writer.errorString()));
    }

    // Read once, so each twin tried below carries the same second.
    const QDateTime when = options.now ? options.now() : QDateTime::currentDateTime();
    const QString first = fileName(baseName, when, QStringLiteral("jpg"));
    // If the plain name and " 2" are taken, the third round tries " 3". After 1000 names the save
    // gives up.
    for (int twin = 1; twin <= twinLimit; ++twin) {
        const QString name = twin == 1 ? first : fileName(baseName, when, QStringLiteral("jpg"), twin);
        const QString path = QDir(target).filePath(name);
        const QByteArray encodedPath = QFile::encodeName(path);
        // Made new or not at all: a file of that name, or a link there, is left as it is.
        const int fd = ::open(encodedPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            // Only a taken name moves on to the next twin; other errors, such as a missing
            // permission, would not go away with another name.
            if (errno == EEXIST)
                continue;
            return std::unexpected(QStringLiteral("“%1” couldn't be made: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        }
        // Syncing brings out disk errors that a buffered write can hide, before the path is handed
        // back as saved.
        const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
        // Kept here because close() may overwrite errno.
        const int writeError = errno;
        // Closed even after a failed write, so the descriptor doesn't leak; a failure here also
        // counts as a failed save.
        const bool closed = ::close(fd) == 0;
        if (written && closed)
            return path;
        ::unlink(encodedPath.constData());
        return std::unexpected(QStringLiteral("“%1” couldn't be written: %2").arg(path, QString::fromLocal8Bit(std::strerror(written ? errno : writeError))));
    }
    return std::unexpected(QStringLiteral("There are too many pictures named “%1” from the same second.").arg(first));
}

} // namespace talvorn
