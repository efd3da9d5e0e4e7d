#include "TALVORN/capture/library/CaptureLibrary.h"

#include "TALVORN/files/output/FileOpsLinux.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTextBoundaryFinder>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>

namespace talvorn {
namespace {

constexpr int longestBaseName = 160;

QString describe(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The first `count` user-perceived characters.
QString leftCharacters(const QString& text, int count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int taken = 0;
    while (taken < count && finder.toNextBoundary() != -1)
        ++taken;
    return taken < count ? text : text.left(finder.position());
}

} // namespace

std::optional<CaptureItem::Kind> CaptureItem::kindForFile(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return std::nullopt;
    const QString extension = fileName.mid(dot + 1).toLower();
    static const QStringList images{QStringLiteral("png"),  QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                    QStringLiteral("heic"), QStringLiteral("tiff"), QStringLiteral("tif"),
                                    QStringLiteral("gif"),  QStringLiteral("webp")};
    static const QStringList videos{QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v")};
    if (images.contains(extension))
        return Kind::image;
    if (videos.contains(extension))
        return Kind::video;
    return std::nullopt;
}

CaptureLibrary::CaptureLibrary(std::optional<QString> folder, std::shared_ptr<FileOps> files, QObject* parent)
    : QObject(parent)
    , m_folder(folder.value_or(defaultFolder()))
    , m_files(files ? std::move(files) : std::make_shared<FileOpsLinux>()) {}

CaptureLibrary::~CaptureLibrary() = default;

QString CaptureLibrary::defaultFolder() {
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty())
        pictures = QDir::home().filePath(QStringLiteral("Pictures"));
    return QDir(pictures).filePath(QStringLiteral("TALVORN Captures"));
}

QString CaptureLibrary::captureTimestamp(const QDateTime& date) {
    return QLocale::c().toString(date.toLocalTime(), QStringLiteral("yyyy-MM-dd 'at' HH.mm.ss"));
}

QString CaptureLibrary::sanitizedCaptureFileName(const QString& text) {
    QString name = text;
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    name.replace(QLatin1Char(':'), QLatin1Char('-'));
    name = name.trimmed();
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    name = leftCharacters(name, longestBaseName).trimmed();
    return name.isEmpty() ? QStringLiteral("Capture") : name;
}

void CaptureLibrary::setFolder(const std::optional<QString>& folder) {
    const QString next = QDir::cleanPath(folder.value_or(defaultFolder()));
    if (next == QDir::cleanPath(m_folder))
        return;
    m_folder = next;
    emit folderChanged();
    reload();
}

void CaptureLibrary::reload() {
    QList<CaptureItem> listed;
    const QDir dir(m_folder);
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    for (qsizetype i = 0; i < entries.size() && i < maximumListedEntries; ++i) {
        const QFileInfo& info = entries[i];
        const auto kind = CaptureItem::kindForFile(info.fileName());
        if (!kind || !info.isFile() || info.isSymLink())
            continue;
        const QDateTime born = info.birthTime().isValid() ? info.birthTime() : info.lastModified();
        listed.append(CaptureItem{info.absoluteFilePath(), *kind, born, info.size(), info.lastModified()});
    }
    std::stable_sort(listed.begin(), listed.end(),
                     [](const CaptureItem& a, const CaptureItem& b) { return a.date > b.date; });
    if (listed == m_items)
        return;
    m_items = std::move(listed);
    emit itemsChanged();
}

std::expected<void, CaptureLibraryError> CaptureLibrary::ensureFolder(const QString& folder) {
    const QFileInfo info(folder);
    if (info.isDir())
        return {};
    if (info.exists() || info.isSymLink())
        return std::unexpected(CaptureLibraryError{
            QStringLiteral("The captures folder can't be used: “%1” is not a folder.").arg(folder)});
    if (!QDir().mkpath(folder))
        return std::unexpected(CaptureLibraryError{
            QStringLiteral("The captures folder can't be used: “%1” could not be created.").arg(folder)});
    return {};
}

std::expected<QString, CaptureLibraryError>
CaptureLibrary::writeNewCapture(const QString& folderPath, FileOps& files, const QByteArray& png, const QString& prefix,
                                const QDateTime& date, const std::optional<QString>& name) {
    if (auto ready = ensureFolder(folderPath); !ready)
        return std::unexpected(ready.error());
    const QString base =
        sanitizedCaptureFileName(name.value_or(prefix + QLatin1Char(' ') + captureTimestamp(date)));
    const auto writeFailed = [&folderPath](int error) {
        return std::unexpected(CaptureLibraryError{
            QStringLiteral("The capture could not be saved in “%1”: %2.").arg(folderPath, describe(error))});
    };
    const std::expected<int, int> folder = files.openFolder(AT_FDCWD, QFile::encodeName(folderPath));
    if (!folder)
        return writeFailed(folder.error());

    QString fileName;
    std::expected<int, int> file = std::unexpected(EEXIST);
    for (int number = 1; number <= highestNameNumber; ++number) {
        fileName = number == 1 ? base + QStringLiteral(".png") : QStringLiteral("%1 %2.png").arg(base).arg(number);
        file = files.createFile(*folder, QFile::encodeName(fileName), 0644);
        if (file || file.error() != EEXIST)
            break;
    }
    if (!file) {
        files.close(*folder);
        return writeFailed(file.error());
    }
    qint64 written = 0;
    int failure = 0;
    while (written < png.size()) {
        const auto step = files.write(*file, png.constData() + written, png.size() - written);
        if (!step) {
            failure = step.error();
            break;
        }
        written += *step;
    }
    if (!failure)
        if (const auto synced = files.sync(*file); !synced)
            failure = synced.error();
    files.close(*file);
    if (failure) {
        // A half-written picture is worse than none; the name was made exclusively just now, so it is ours.
        files.remove(*folder, QFile::encodeName(fileName), false);
        files.close(*folder);
        return writeFailed(failure);
    }
    files.close(*folder);
    return QDir(folderPath).absoluteFilePath(fileName);
}

CaptureItem CaptureLibrary::itemAt(const QString& path, const QDateTime& date, qint64 bytes) {
    reload();
    for (const CaptureItem& item : m_items)
        if (item.path == path)
            return item;
    return CaptureItem{path, CaptureItem::Kind::image, date, bytes, std::nullopt};
}

std::expected<CaptureItem, CaptureLibraryError>
CaptureLibrary::makeCaptureURL(const QByteArray& png, const QString& prefix, const QDateTime& date,
                               const std::optional<QString>& name) {
    auto path = writeNewCapture(m_folder, *m_files, png, prefix, date, name);
    if (!path)
        return std::unexpected(path.error());
    return itemAt(*path, date, png.size());
}

bool CaptureLibrary::copyToPasteboard(const CaptureItem& item, platform::Pasteboard& pasteboard) {
    platform::Pasteboard::Item entry;
    if (item.kind == CaptureItem::Kind::image && item.path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
        QFile file(item.path);
        if (file.open(QIODevice::ReadOnly))
            entry.entries.append({QStringLiteral("image/png"), file.readAll()});
    }
    entry.entries.append({QStringLiteral("text/uri-list"), QUrl::fromLocalFile(item.path).toEncoded() + "\r\n"});
    return pasteboard.write(entry);
}

} // namespace talvorn
