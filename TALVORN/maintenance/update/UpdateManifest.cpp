/*
 * Describes an application folder as a list of entries and converts that list to JSON and back.
 * describe walks the folder on disk, encoded writes the list as compact JSON, and decode reads
 * such JSON, giving nothing at the first entry that breaks a rule. describe sorts its entries by
 * path while decode keeps the order of the array, and equality compares the lists in order.
 * describe also leaves keyId empty, so two whole manifests are equal only when their key names
 * match as well.
 */
#include "TALVORN/maintenance/update/UpdateManifest.h"

#include "TALVORN/maintenance/update/DiagnosticSources.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {

namespace {

// These words are the ones decode compares against; a word changed here alone would make encoded
// write manifests that decode refuses.
QString kindName(UpdateManifest::Entry::Kind kind) {
    switch (kind) {
    case UpdateManifest::Entry::Kind::file:
        return QStringLiteral("file");
    case UpdateManifest::Entry::Kind::directory:
        return QStringLiteral("directory");
    case UpdateManifest::Entry::Kind::link:
        return QStringLiteral("link");
    }
    return {};
}

} // namespace

bool UpdateManifest::isPlainRelative(const QString& path) {
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QChar(0)))
        return false;
    // split keeps empty parts, so "a//b" and "a/" are refused along with "a/../b". Whole parts are
    // compared, so names that merely begin with a dot, such as ".config", pass.
    for (const QString& part : path.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

std::optional<UpdateManifest> UpdateManifest::decode(const QByteArray& data) {
    // The length is tested before parsing, so oversized input costs no parse; exactly
    // largestManifest bytes are still accepted.
    if (data.size() > largestManifest)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue keyId = object.value(QStringLiteral("keyId"));
    const QJsonValue files = object.value(QStringLiteral("files"));
    if (!keyId.isString() || !files.isArray() || files.toArray().size() > largestEntryCount)
        return std::nullopt;
    UpdateManifest manifest;
    manifest.keyId = keyId.toString();
    QSet<QString> seen;
    for (const QJsonValue& value : files.toArray()) {
        if (!value.isObject())
            return std::nullopt;
        const QJsonObject item = value.toObject();
        const QJsonValue path = item.value(QStringLiteral("path"));
        const QJsonValue kind = item.value(QStringLiteral("kind"));
        const QJsonValue mode = item.value(QStringLiteral("mode"));
        if (!path.isString() || !kind.isString() || !mode.isDouble())
            return std::nullopt;
        Entry entry;
        entry.path = path.toString();
        const double bits = mode.toDouble();
        // JSON numbers arrive as doubles. The range tests come first, so the conversion to int is
        // only reached with a value that fits: 420 (octal 0644) passes, 4096 is above 07777
        // (4095), and 420.5 differs from its truncated 420.
        if (!isPlainRelative(entry.path) || seen.contains(entry.path) || bits < 0 || bits > 07777 ||
            bits != double(int(bits)))
            return std::nullopt;
        entry.mode = int(bits);
        if (kind.toString() == QLatin1String("file")) {
            entry.kind = Entry::Kind::file;
            const QJsonValue size = item.value(QStringLiteral("size"));
            const QJsonValue sha = item.value(QStringLiteral("sha256"));
            // The bound of 9e15 lies below 2^53, so whole sizes up to it are held exactly by a
            // double and the conversion to qint64 cannot overflow. As with the mode, a fraction is
            // refused.
            if (!size.isDouble() || !sha.isString() || size.toDouble() < 0 || size.toDouble() > 9e15 ||
                size.toDouble() != double(qint64(size.toDouble())) || sha.toString().size() != 64)
                return std::nullopt;
            entry.size = qint64(size.toDouble());
            entry.sha256 = sha.toString();
        } else if (kind.toString() == QLatin1String("directory")) {
            entry.kind = Entry::Kind::directory;
        } else if (kind.toString() == QLatin1String("link")) {
            entry.kind = Entry::Kind::link;
            const QJsonValue target = item.value(QStringLiteral("target"));
            // Only a missing or empty target is refused here; where the link leads is not judged.
            if (!target.isString() || target.toString().isEmpty())
                return std::nullopt;
            entry.target = target.toString();
        } else {
            // An unknown kind refuses the whole manifest, so no item is dropped unnoticed.
            return std::nullopt;
        }
        seen.insert(entry.path);
        manifest.entries.append(entry);
    }
    return manifest;
}

QByteArray UpdateManifest::encoded() const {
    QJsonArray files;
    for (const Entry& entry : entries) {
        QJsonObject item{{QStringLiteral("path"), entry.path},
                         {QStringLiteral("kind"), kindName(entry.kind)},
                         {QStringLiteral("mode"), entry.mode}};
        // The extra keys depend on the kind, mirroring what decode demands of each. QJsonObject
        // keeps its keys sorted, so the order of insertion does not affect the bytes.
        if (entry.kind == Entry::Kind::file) {
            item.insert(QStringLiteral("size"), double(entry.size));
            item.insert(QStringLiteral("sha256"), entry.sha256);
        }
        if (entry.kind == Entry::Kind::link)
            item.insert(QStringLiteral("target"), entry.target);
        files.append(item);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("keyId"), keyId}, {QStringLiteral("files"), files}})
        .toJson(QJsonDocument::Compact);
}

std::optional<UpdateManifest> UpdateManifest::describe(const QString& root) {
    UpdateManifest manifest;
    const QDir base(root);
    // Hidden brings in dot files, and System brings in broken links and special files, which would
    // otherwise be missing from the list without any error. Links are not followed, so a linked
    // folder is listed but not entered.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString absolute = it.next();
        const QString relative = base.relativeFilePath(absolute);
        // The manifest lies in this folder and could not contain its own digest. The slash in the
        // second test keeps a sibling such as ".signature-old" in the list.
        if (relative == folder || relative.startsWith(folder + QLatin1Char('/')))
            continue;
        struct stat info {};
        // lstat describes a link itself; stat would follow it, and the link branch below would
        // never be taken.
        if (::lstat(QFile::encodeName(absolute).constData(), &info) != 0)
            return std::nullopt;
        Entry entry;
        entry.path = relative;
        entry.mode = int(info.st_mode & 07777);
        if (S_ISLNK(info.st_mode)) {
            entry.kind = Entry::Kind::link;
            entry.mode = 0;
            char target[4096];
            const ssize_t length = ::readlink(QFile::encodeName(absolute).constData(), target, sizeof target);
            // readlink adds no terminator and cuts long targets silently, so a full buffer cannot
            // be told from a cut one. The longest accepted target is therefore 4095 bytes.
            if (length <= 0 || length == ssize_t(sizeof target))
                return std::nullopt;
            entry.target = QFile::decodeName(QByteArray(target, int(length)));
        } else if (S_ISDIR(info.st_mode)) {
            entry.kind = Entry::Kind::directory;
        } else if (S_ISREG(info.st_mode)) {
            entry.kind = Entry::Kind::file;
            // The size comes from lstat and the digest from a later read, so the folder must not
            // change during the walk if both are to describe the same content.
            entry.size = info.st_size;
            const auto digest = DiagnosticSources::sha256OfFile(absolute, {}, std::numeric_limits<qint64>::max());
            if (!digest)
                return std::nullopt;
            entry.sha256 = *digest;
        } else {
            // Sockets, pipes and devices end here and fail the whole description.
            return std::nullopt;
        }
        manifest.entries.append(entry);
    }
    // The walk follows the order of the file system, which differs between copies of one folder.
    // Sorting makes equal folders give equal lists; comparison is by character, so "lib-x" comes
    // before "lib/a".
    std::sort(manifest.entries.begin(), manifest.entries.end(),
              [](const Entry& a, const Entry& b) { return a.path < b.path; });
    return manifest;
}

} // namespace talvorn
