/*
 * Turns a folder the user picked into a value that can be stored as JSON and compared, and reads
 * both stored forms back. Capturing stamps the folder, builds a reference from its path and stamp,
 * then stamps it again, so a folder swapped in between is refused. The stored record holds the
 * path twice, once in plain view and once inside the Base64 reference; resolving reads only the
 * one in the reference. Resolving works on the reference's bytes alone, without looking at the
 * disk.
 */
#include "TALVORN/output/ArchiveDestination.h"

#include "TALVORN/output/ExactJson.h"
#include "TALVORN/output/FileOps.h"

#include <QFileInfo>

#include <sys/vfs.h>

namespace talvorn {

namespace {

// The reference's own marker, so bytes of another kind are never taken for a folder reference.
constexpr char referenceKind[] = "talvorn.folderReference";

bool isRemoteType(long type)
{
    // Where the type field is a signed 32-bit value, widening it to long fills the upper half with
    // ones: 0xFF534D42 becomes 0xFFFFFFFFFF534D42. The mask keeps the low 32 bits, so the cases
    // match either way.
    switch (static_cast<unsigned long>(type) & 0xFFFFFFFFUL) {
    case 0x6969UL:     // NFS
    case 0x517BUL:     // SMB
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
    case 0x65735546UL: // FUSE
    case 0x01021997UL: // 9P
    case 0x00C36400UL: // Ceph
    case 0x5346414FUL: // AFS
    case 0x73757245UL: // Coda
    case 0x564CUL:     // NCP
        return true;
    default:
        return false;
    }
}

QString lastComponent(const QString& path)
{
    // The file name is empty when the path ends in a slash, as in "/" or "/home/a/"; the whole
    // path is then shown so the message still names something.
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

} // namespace

bool isLocalVolume(const QString& path)
{
    struct statfs s {};
    if (::statfs(path.toUtf8().constData(), &s) != 0)
        return false;
    return !isRemoteType(long(s.f_type));
}

std::expected<ArchiveDestination, ArchiveError> ArchiveDestination::capture(FileOps& ops, const QString& path)
{
    // A relative path would depend on the process's working directory. `resolve` demands the
    // leading slash too, so a captured reference passes its check.
    if (!path.startsWith(QLatin1Char('/')))
        return std::unexpected(ArchiveError::inaccessible());
    const auto first = ArchiveStamp::ofPath(ops, path);
    if (!first)
        return std::unexpected(first.error());
    // The volume is asked about only after stamping succeeded, so an item that cannot be stamped
    // keeps the stamp's own error.
    if (!first->directory || !isLocalVolume(path))
        return std::unexpected(ArchiveError::unsupportedSource(lastComponent(path)));
    const QByteArray bookmark = referenceBookmark(path, *first);
    // `resolve` refuses references above the same limit, so an overlong one is stopped here rather
    // than stored and found unusable later. The limit counts the raw JSON bytes, not their longer
    // Base64 form.
    if (bookmark.size() > maximumBookmarkBytes)
        return std::unexpected(ArchiveError::changed());
    const auto second = ArchiveStamp::ofPath(ops, path);
    if (!second)
        return std::unexpected(second.error());
    // The first stamp is the one already written into the reference, so it is also the one
    // returned; the second serves only for this comparison.
    if (!second->directory || !second->sameItem(*first))
        return std::unexpected(ArchiveError::changed());
    return ArchiveDestination{bookmark, path, *first};
}

QByteArray ArchiveDestination::referenceBookmark(const QString& path, const ArchiveStamp& stamp)
{
    return QByteArray("{\"kind\":\"") + referenceKind + "\",\"path\":" + ExactJson::quoted(path)
        + ",\"stamp\":" + stamp.toJson() + "}";
}

std::expected<void, ArchiveError> checkSourceItem(const QString& path)
{
    // An item whose file system cannot be read gets the same error as one on a network volume,
    // because `isLocalVolume` answers false for both.
    if (!isLocalVolume(path))
        return std::unexpected(ArchiveError::unsupportedSource(lastComponent(path)));
    return {};
}

std::expected<QString, ArchiveError> ArchiveDestination::resolve(const QByteArray& bookmark)
{
    // Checking the size first bounds the work the parser can be given.
    if (bookmark.isEmpty() || bookmark.size() > maximumBookmarkBytes)
        return std::unexpected(ArchiveError::inaccessible());
    const auto parsed = ExactJson::parse(bookmark);
    if (!parsed || parsed->type != ExactJson::Type::object)
        return std::unexpected(ArchiveError::inaccessible());
    const auto kind = parsed->object.find(QStringLiteral("kind"));
    const auto path = parsed->object.find(QStringLiteral("path"));
    if (kind == parsed->object.end() || kind->second.string != QLatin1String(referenceKind)
        || path == parsed->object.end() || path->second.type != ExactJson::Type::string
        || !path->second.string.startsWith(QLatin1Char('/')))
        return std::unexpected(ArchiveError::inaccessible());
    return path->second.string;
}

QByteArray ArchiveDestination::toJson() const
{
    // Base64 uses only letters, digits, "+", "/" and "=", none of which need escaping in JSON, so
    // the bookmark is quoted by hand while the path goes through `quoted`.
    return "{\"bookmark\":\"" + bookmark.toBase64() + "\",\"path\":" + ExactJson::quoted(path)
        + ",\"stamp\":" + stamp.toJson() + "}";
}

std::expected<ArchiveDestination, RecordError> ArchiveDestination::fromJson(const QByteArray& text)
{
    const auto parsed = ExactJson::parse(text);
    if (!parsed || parsed->type != ExactJson::Type::object)
        return std::unexpected(RecordError{QStringLiteral("The destination record is not a JSON object.")});
    const auto& object = parsed->object;
    const auto bookmark = object.find(QStringLiteral("bookmark"));
    const auto path = object.find(QStringLiteral("path"));
    const auto stamp = object.find(QStringLiteral("stamp"));
    // Only the stamp's presence is checked here; its type and content are judged by
    // `ArchiveStamp::fromJson` below, whose error is passed on unchanged.
    if (bookmark == object.end() || bookmark->second.type != ExactJson::Type::string || path == object.end()
        || path->second.type != ExactJson::Type::string || stamp == object.end())
        return std::unexpected(RecordError{QStringLiteral("The destination record lacks its bookmark, path or stamp.")});
    // The abort option makes a stray character an error; by default Qt skips such characters and
    // would return different bytes without notice.
    const auto decoded = QByteArray::fromBase64Encoding(bookmark->second.string.toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || !bookmark->second.string.isSimpleText())
        return std::unexpected(RecordError{QStringLiteral("The destination record's bookmark is not valid Base64.")});
    auto stampValue = ArchiveStamp::fromJson(stamp->second);
    if (!stampValue)
        return std::unexpected(stampValue.error());
    return ArchiveDestination{*decoded, path->second.string, *stampValue};
}

bool operator==(const ArchiveDestination& a, const ArchiveDestination& b)
{
    return a.bookmark == b.bookmark && a.stamp == b.stamp
        && a.path.normalized(QString::NormalizationForm_C) == b.path.normalized(QString::NormalizationForm_C);
}

} // namespace talvorn
