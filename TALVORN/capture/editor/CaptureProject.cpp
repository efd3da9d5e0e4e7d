/*
 * Stores an edited capture as two files, the picture and a JSON project, tied by the SHA-256 of
 * the picture's bytes. New contents go to a hidden temporary file, are synced and then renamed, so
 * a reader meets the old file or the whole new one. Replacing a capture runs in a fixed order:
 * pending project, staged picture, picture renamed, project renamed. Loading relies on that order,
 * trying the published project first and then the pending one. Failures come back as
 * ScreenshotError values after the staged files are unlinked.
 */
#include "TALVORN/capture/editor/CaptureProject.h"

#include "TALVORN/capture/library/CaptureLibrary.h"
#include "TALVORN/capture/screenshots/ScreenshotEngine.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {

QString sha256HexString(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

namespace {

using E = ScreenshotError::Kind;

// The error number is passed in, not read here: callers that clean up first save it, since close
// or unlink could overwrite errno.
ScreenshotError systemError(const QString& what, int error) {
    return ScreenshotError::fromPlatform(what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)) +
                                         QStringLiteral("."));
}

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

// After a rename it is the folder's entry that has yet to reach the disk, so the folder itself is
// synced. Best effort: a failure here changes no result.
void syncFolder(const QString& folder) {
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Writes `bytes` to a new hidden file in `folder`, synced; answers its path.
std::expected<QString, ScreenshotError> stage(const QString& folder, const QString& name, const QByteArray& bytes) {
    // Staged in the target's own folder so that the later rename stays within one filesystem. For
    // `a.png` the name is `.a.png.`, 32 hexadecimal digits and `.tmp`, so two saves at once don't
    // share a file.
    const QString path = QDir(folder).filePath(QStringLiteral(".") + name + QStringLiteral(".") +
                                               QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".tmp"));
    const int fd = ::open(encoded(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return std::unexpected(systemError(QStringLiteral("Couldn't write in ") + folder, errno));
    qint64 done = 0;
    // One write may take fewer bytes than asked, so the loop goes on from `done`; empty `bytes`
    // skip it and leave an empty file.
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            // A write of zero bytes sets no errno, so EIO stands in for it.
            const int error = wrote < 0 ? errno : EIO;
            ::close(fd);
            ::unlink(encoded(path).constData());
            return std::unexpected(systemError(QStringLiteral("Couldn't write in ") + folder, error));
        }
        done += wrote;
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const int error = errno;
        ::unlink(encoded(path).constData());
        return std::unexpected(systemError(QStringLiteral("Couldn't write in ") + folder, error));
    }
    return path;
}

// The rename replaces an existing target in one step. On failure the staged file is removed here,
// not left to the caller.
std::expected<void, ScreenshotError> moveOver(const QString& from, const QString& to) {
    if (::rename(encoded(from).constData(), encoded(to).constData()) != 0) {
        const int error = errno;
        ::unlink(encoded(from).constData());
        return std::unexpected(systemError(QStringLiteral("Couldn't replace ") + QFileInfo(to).fileName(), error));
    }
    return {};
}

// The whole replacement of one file by `bytes`, for our own companions and for putting bytes back.
std::expected<void, ScreenshotError> writeAtomically(const QString& path, const QByteArray& bytes) {
    const QFileInfo info(path);
    auto staged = stage(info.absolutePath(), info.fileName(), bytes);
    if (!staged)
        return std::unexpected(staged.error());
    // The contents were synced by stage, so the new name appears only after them; the folder is
    // synced once that name is in place.
    auto moved = moveOver(*staged, path);
    if (moved)
        syncFolder(info.absolutePath());
    return moved;
}

// An empty `fault`, the default, lets every step pass. A true answer becomes EIO before the step's
// own work starts.
std::expected<void, ScreenshotError> faulted(const CaptureProject::Fault& fault, CaptureProject::Step step) {
    if (fault && fault(step))
        return std::unexpected(systemError(QStringLiteral("Couldn't write the project"), EIO));
    return {};
}

std::expected<QString, ScreenshotError> projectFolder(const QString& capturePath) {
    const QString folder = QFileInfo(CaptureProject::projectPath(capturePath)).absolutePath();
    // An existing folder counts as success. mkpath gives no error number, so EACCES is used.
    if (!QDir().mkpath(folder))
        return std::unexpected(systemError(QStringLiteral("Couldn't make ") + folder, EACCES));
    return folder;
}

std::expected<std::optional<CaptureProject>, ScreenshotError> loadFrom(const QString& path,
                                                                       const QString& captureDigest) {
    struct stat status {};
    // lstat looks at the entry itself, so even a dangling symbolic link counts as present and then
    // fails in readCaptureFile, which does not follow links.
    if (::lstat(encoded(path).constData(), &status) != 0)
        return std::optional<CaptureProject>();
    auto bytes = readCaptureFile(path, CaptureProject::fileLimit);
    if (!bytes)
        return std::unexpected(bytes.error());
    auto project = CaptureProject::decode(*bytes);
    if (!project)
        return std::unexpected(project.error());
    // A project for other bytes counts as none, not as an error, which lets load go on to the
    // pending one.
    if (project->outputDigest != captureDigest)
        return std::optional<CaptureProject>();
    return std::optional<CaptureProject>(std::move(*project));
}

} // namespace

QString CaptureProject::projectPath(const QString& capturePath) { return CaptureLibrary::projectPath(capturePath); }

QString CaptureProject::pendingPath(const QString& capturePath) {
    return projectPath(capturePath) + QStringLiteral(".pending");
}

std::expected<QByteArray, ScreenshotError> CaptureProject::encode() const {
    auto stateObject = state.toJsonObject();
    if (!stateObject)
        return std::unexpected(ScreenshotError::fromPlatform(QStringLiteral("Couldn't write the project: ") +
                                                             stateObject.error()));
    const QJsonObject object{
        {QStringLiteral("version"), version},
        {QStringLiteral("originalPNG"), QString::fromLatin1(originalPNG.toBase64())},
        {QStringLiteral("name"), name},
        {QStringLiteral("state"), *stateObject},
        {QStringLiteral("outputDigest"), outputDigest},
    };
    QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Compact);
    // Base64 turns 3 bytes into 4 characters, so 201326592 bytes of JSON hold less than 150994944
    // bytes of original picture.
    if (json.size() > fileLimit)
        return std::unexpected(ScreenshotError::make(E::limit));
    return json;
}

std::expected<CaptureProject, ScreenshotError> CaptureProject::decode(const QByteArray& json) {
    if (json.size() > fileLimit)
        return std::unexpected(ScreenshotError::make(E::limit));
    QJsonParseError parsed{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parsed);
    if (parsed.error != QJsonParseError::NoError || !document.isObject())
        return std::unexpected(ScreenshotError::make(E::decode));
    const QJsonObject object = document.object();
    const auto number = screenshotjson::wholeNumber(object.value(QStringLiteral("version")));
    const QJsonValue png = object.value(QStringLiteral("originalPNG"));
    const QJsonValue name = object.value(QStringLiteral("name"));
    const QJsonValue state = object.value(QStringLiteral("state"));
    const QJsonValue digest = object.value(QStringLiteral("outputDigest"));
    // A missing member reads as an undefined value and fails the same type checks as a wrong one.
    // The version must match exactly, so a project of version 2 is refused, not half read.
    if (!number || *number != version || !png.isString() || !name.isString() || !state.isObject() ||
        !digest.isString())
        return std::unexpected(ScreenshotError::make(E::decode));
    // Without the abort option Qt skips invalid characters, and a damaged picture would decode to
    // other bytes.
    auto base64 = QByteArray::fromBase64Encoding(png.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!base64)
        return std::unexpected(ScreenshotError::make(E::decode));
    auto decodedState = CaptureDocumentState::fromJsonObject(state.toObject());
    if (!decodedState)
        return std::unexpected(ScreenshotError::make(E::decode));
    // Filled by position, so this order must follow the order in which the fields are declared.
    return CaptureProject{*base64, name.toString(), *decodedState, digest.toString()};
}

std::expected<std::optional<CaptureProject>, ScreenshotError> CaptureProject::load(const QString& capturePath,
                                                                                   const QByteArray& captureBytes) {
    const QString digest = sha256HexString(captureBytes);
    auto project = loadFrom(projectPath(capturePath), digest);
    // Only "no error and no match" goes on: an unreadable published project is answered at once,
    // without trying the pending one.
    if (!project || *project)
        return project;
    // A save stopped between putting its picture in place and publishing its project left the project
    // that matches the picture under the pending name. Anything wrong with it just means no project.
    auto pending = loadFrom(pendingPath(capturePath), digest);
    return pending ? *pending : std::optional<CaptureProject>();
}

std::optional<ScreenshotError> CaptureProject::originalRefused() const {
    QBuffer buffer;
    buffer.setData(originalPNG);
    buffer.open(QIODevice::ReadOnly);
    // Told by its content: the original may be a JPEG or a WebP the editor opened.
    QImageReader reader(&buffer);
    // The size comes from the header; data in no recognised format gives an invalid size and ends
    // as `decode`.
    const QSize size = reader.size();
    if (!size.isValid())
        return ScreenshotError::make(E::decode);
    if (!ScreenshotEngine::withinLimits(size.width(), size.height()))
        return ScreenshotError::make(E::limit);
    return std::nullopt;
}

std::expected<ScreenshotImage, ScreenshotError> CaptureProject::picture() const {
    if (const auto refused = originalRefused())
        return std::unexpected(*refused);
    return ScreenshotEngine::importImageDataNow(originalPNG, name, std::nullopt);
}

std::expected<ScreenshotEngine::Kept, ScreenshotError> CaptureProject::kept() const {
    if (const auto refused = originalRefused())
        return std::unexpected(*refused);
    return ScreenshotEngine::keepImageDataNow(originalPNG, name);
}

// load accepts a project only if `outputDigest` matches the picture, so the caller must have set
// it to the digest of `png`. Folder, encoding and digest are dealt with before anything is staged.
std::expected<void, ScreenshotError> CaptureProject::replace(const QByteArray& png, const QString& capturePath,
                                                             const QString& expectedDigest, const Fault& fault) const {
    auto folder = projectFolder(capturePath);
    if (!folder)
        return std::unexpected(folder.error());
    auto json = encode();
    if (!json)
        return std::unexpected(json.error());
    // Kept in memory to the end: it serves the digest check and is what goes back if publishing
    // fails.
    auto previous = readCaptureFile(capturePath, ScreenshotEngine::pngLimit);
    if (!previous)
        return std::unexpected(previous.error());
    if (sha256HexString(*previous) != expectedDigest)
        return std::unexpected(ScreenshotError::make(E::changed));

    const QString pending = pendingPath(capturePath);
    // The project is written under the pending name before the picture changes. Say the old
    // picture has digest A and the new one B. A stop before the picture's rename leaves A with its
    // published project; a stop after it leaves B, for which load passes over the published
    // project and finds the pending one.
    auto staged = faulted(fault, Step::projectStaged);
    if (staged)
        staged = writeAtomically(pending, *json);
    if (!staged)
        return staged;
    const QFileInfo capture(capturePath);
    if (auto refused = faulted(fault, Step::pictureStaged); !refused) {
        ::unlink(encoded(pending).constData());
        return refused;
    }
    auto picture = stage(capture.absolutePath(), capture.fileName(), png);
    if (!picture) {
        ::unlink(encoded(pending).constData());
        return std::unexpected(picture.error());
    }
    // Another program may have written the capture while ours was being staged.
    auto current = readCaptureFile(capturePath, ScreenshotEngine::pngLimit);
    // A capture deleted meanwhile also ends as `changed`, because readCaptureFile answers that for
    // a missing file.
    if (!current || sha256HexString(*current) != expectedDigest) {
        ::unlink(encoded(*picture).constData());
        ::unlink(encoded(pending).constData());
        return std::unexpected(current ? ScreenshotError::make(E::changed) : current.error());
    }
    auto replaced = faulted(fault, Step::pictureReplaced);
    if (replaced)
        replaced = moveOver(*picture, capturePath);
    // A fault skips moveOver and leaves the staged picture behind; after a failed moveOver it is
    // already gone and the second unlink finds nothing.
    if (!replaced) {
        ::unlink(encoded(*picture).constData());
        ::unlink(encoded(pending).constData());
        return replaced;
    }
    // Synced before the project is published. Otherwise a crash could keep the project's rename
    // but lose the picture's, leaving the old picture without its project.
    syncFolder(capture.absolutePath());
    auto published = faulted(fault, Step::projectPublished);
    if (published)
        published = moveOver(pending, projectPath(capturePath));
    // The old project has not been overwritten at this point, so with the previous bytes back the
    // old pair matches again. If that write fails too, its error is answered instead.
    if (!published) {
        ::unlink(encoded(pending).constData());
        // The capture and its project must never disagree: its previous bytes go back.
        if (auto restored = writeAtomically(capturePath, *previous); !restored)
            return restored;
        return published;
    }
    syncFolder(*folder);
    return {};
}

std::expected<QString, ScreenshotError> CaptureProject::create(const QByteArray& png, const QString& folder,
                                                               const QString& base, const Fault& fault) const {
    if (!QDir().mkpath(folder))
        return std::unexpected(systemError(QStringLiteral("Couldn't make ") + folder, EACCES));
    auto json = encode();
    if (!json)
        return std::unexpected(json.error());
    if (auto refused = faulted(fault, Step::pictureStaged); !refused)
        return std::unexpected(refused.error());
    auto picture = stage(folder, base, png);
    if (!picture)
        return std::unexpected(picture.error());
    std::optional<QString> claimed;
    // With `Shot.png` and `Shot 2.png` taken, numbers 1 and 2 fail with EEXIST and number 3 claims
    // `Shot 3.png`.
    for (int number = 1; number <= 9999 && !claimed; ++number) {
        const QString name = number == 1 ? base + QStringLiteral(".png")
                                         : base + QStringLiteral(" ") + QString::number(number) + QStringLiteral(".png");
        const QString path = QDir(folder).filePath(name);
        // RENAME_NOREPLACE tests and takes the name in one step, leaving no gap for another
        // program to create it. An error other than EEXIST ends the search, since it does not mean
        // that the name is taken.
        if (::renameat2(AT_FDCWD, encoded(*picture).constData(), AT_FDCWD, encoded(path).constData(),
                        RENAME_NOREPLACE) == 0)
            claimed = path;
        else if (errno != EEXIST) {
            const int error = errno;
            ::unlink(encoded(*picture).constData());
            return std::unexpected(systemError(QStringLiteral("Couldn't save ") + name, error));
        }
    }
    if (!claimed) {
        ::unlink(encoded(*picture).constData());
        return std::unexpected(ScreenshotError::make(E::outputName));
    }
    syncFolder(folder);
    // A new file has no earlier project; one left by a capture of the same name removed by another
    // program is stale and replaced.
    std::expected<void, ScreenshotError> published;
    // The project's path depends on the name just claimed, so it can only be written now; if that
    // fails, the new picture is removed again.
    if (auto companions = projectFolder(*claimed); !companions)
        published = std::unexpected(companions.error());
    else
        published = faulted(fault, Step::projectPublished);
    if (published)
        published = writeAtomically(projectPath(*claimed), *json);
    if (!published) {
        ::unlink(encoded(*claimed).constData());
        return std::unexpected(published.error());
    }
    return *claimed;
}

std::expected<QByteArray, ScreenshotError> readCaptureFile(const QString& path, qint64 limit) {
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer, and O_NOFOLLOW refuses a
    // symbolic link as the last part of the path.
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::unexpected(errno == ENOENT ? ScreenshotError::make(E::changed)
                                               : systemError(QStringLiteral("Couldn't read ") + QFileInfo(path).fileName(), errno));
    struct stat status {};
    // Asked of the open descriptor, not the path, so the file checked is the file read.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return std::unexpected(ScreenshotError::make(E::decode));
    }
    if (status.st_size > limit) {
        ::close(fd);
        return std::unexpected(ScreenshotError::make(E::limit));
    }
    QByteArray bytes;
    bytes.resize(static_cast<qsizetype>(status.st_size));
    qint64 done = 0;
    while (true) {
        // A full buffer must grow before the next read, because a read into no space returns 0 and
        // would look like the end. For 100 bytes and a limit of 1000, the first read fills the
        // buffer, it grows to 1001, the next read returns 0, and the result is trimmed to 100.
        if (done == bytes.size()) {
            // The file may have grown since it was measured; a byte more than the limit is refused.
            if (bytes.size() >= limit + 1)
                break;
            bytes.resize(std::min<qint64>(limit + 1, bytes.size() + 65536));
        }
        const ssize_t got = ::read(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            return std::unexpected(systemError(QStringLiteral("Couldn't read ") + QFileInfo(path).fileName(), error));
        }
        if (got == 0)
            break;
        done += got;
    }
    ::close(fd);
    if (done > limit)
        return std::unexpected(ScreenshotError::make(E::limit));
    bytes.resize(static_cast<qsizetype>(done));
    return bytes;
}

} // namespace talvorn
