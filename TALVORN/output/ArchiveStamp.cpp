/*
 * Takes identity stamps of files and folders from the file system, and writes and reads them as
 * JSON records. A path, a name in an open folder or a descriptor goes through the status call of
 * FileOps and then fromStatus, where the kind is checked and the fields are copied. Both JSON
 * forms draw on members, so they hold the same ten keys and differ only in order. Reading takes
 * the text through ExactJson to the object overload, which stops at the first field that does not
 * fit.
 */
#include "TALVORN/output/ArchiveStamp.h"

#include "TALVORN/output/ExactJson.h"
#include "TALVORN/output/FileOps.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace talvorn {

std::expected<ArchiveStamp, ArchiveError> ArchiveStamp::fromStatus(const FileStatus& status)
{
    const bool folder = S_ISDIR(status.mode);
    if (!folder && !S_ISREG(status.mode))
        return std::unexpected(ArchiveError::unsupportedSource(QStringLiteral("selected item")));
    // Linux has no dataless placeholders in the status record: a FUSE cloud mount shows as not local,
    // which the destination and source checks refuse on their own.
    ArchiveStamp stamp;
    // Going through quint32 drops the high bits, and the rest is then read as signed: 0x100000801
    // becomes 2049 and 0xffffffff becomes -1. fromJson accepts the same signed range, so a
    // negative device reads back unchanged.
    stamp.device = static_cast<qint32>(static_cast<quint32>(status.device));
    stamp.inode = status.inode;
    stamp.birthSeconds = status.birthSeconds;
    stamp.birthNanoseconds = status.birthNanoseconds;
    stamp.size = status.size;
    stamp.modifiedSeconds = status.modifiedSeconds;
    stamp.modifiedNanoseconds = status.modifiedNanoseconds;
    stamp.changedSeconds = status.changedSeconds;
    stamp.changedNanoseconds = status.changedNanoseconds;
    stamp.directory = folder;
    return stamp;
}

std::expected<ArchiveStamp, ArchiveError> ArchiveStamp::ofPath(FileOps& ops, const QString& path)
{
    // With AT_FDCWD a relative path counts from the process's working directory.
    const auto status = ops.status(AT_FDCWD, path.toUtf8());
    if (!status)
        return std::unexpected(ArchiveError::inaccessible());
    return fromStatus(*status);
}

std::expected<ArchiveStamp, ArchiveError> ArchiveStamp::ofName(FileOps& ops, int folderFd, const QByteArray& name)
{
    // ofDescriptor passes an empty name to mean the descriptor itself, so an empty name let
    // through here would stamp the folder instead of an entry in it.
    if (name.isEmpty())
        return std::unexpected(ArchiveError::inaccessible());
    const auto status = ops.status(folderFd, name);
    if (!status)
        return std::unexpected(ArchiveError::inaccessible());
    return fromStatus(*status);
}

std::expected<ArchiveStamp, ArchiveError> ArchiveStamp::ofDescriptor(FileOps& ops, int fd)
{
    const auto status = ops.status(fd, QByteArray());
    if (!status)
        return std::unexpected(ArchiveError::inaccessible());
    return fromStatus(*status);
}

namespace {

using Member = std::pair<QByteArray, QByteArray>;

QByteArray boolean(bool value)
{
    return value ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
}

// A stamp's members as its record writes them, in this order.
QList<Member> members(const ArchiveStamp& stamp)
{
    return {
        {"device", QByteArray::number(stamp.device)},
        {"inode", QByteArray::number(stamp.inode)},
        {"birthSeconds", QByteArray::number(stamp.birthSeconds)},
        {"birthNanoseconds", QByteArray::number(stamp.birthNanoseconds)},
        {"size", QByteArray::number(stamp.size)},
        {"modifiedSeconds", QByteArray::number(stamp.modifiedSeconds)},
        {"modifiedNanoseconds", QByteArray::number(stamp.modifiedNanoseconds)},
        {"changedSeconds", QByteArray::number(stamp.changedSeconds)},
        {"changedNanoseconds", QByteArray::number(stamp.changedNanoseconds)},
        {"directory", boolean(stamp.directory)},
    };
}

// Puts keys and values in as they stand, without escaping. That works only while keys are plain
// words and values are integers or true and false, as members supplies them.
QByteArray join(const QList<Member>& record)
{
    QList<QByteArray> pairs;
    for (const auto& [key, value] : record)
        pairs.append("\"" + key + "\":" + value);
    return "{" + pairs.join(',') + "}";
}

std::unexpected<RecordError> unreadable(const QString& key)
{
    return std::unexpected(RecordError{
        QStringLiteral("The file identity record could not be read: \"%1\" is missing or out of range.").arg(key)});
}

} // namespace

QByteArray ArchiveStamp::toJson() const
{
    return join(members(*this));
}

QByteArray ArchiveStamp::fingerprintJson() const
{
    QList<Member> sorted = members(*this);
    // Pairs compare by key first and the keys are distinct, so the values do not affect the order.
    // birthNanoseconds, for example, moves ahead of birthSeconds.
    std::sort(sorted.begin(), sorted.end());
    return join(sorted);
}

std::expected<ArchiveStamp, RecordError> ArchiveStamp::fromJson(const QByteArray& text)
{
    const auto parsed = ExactJson::parse(text);
    if (!parsed)
        return std::unexpected(RecordError{QStringLiteral("The file identity record is not valid JSON.")});
    return fromJson(*parsed);
}

std::expected<ArchiveStamp, RecordError> ArchiveStamp::fromJson(const ExactJson& object)
{
    if (object.type != ExactJson::Type::object)
        return std::unexpected(RecordError{QStringLiteral("The file identity record is not a JSON object.")});
    // Gives a pointer into the object, or null for a missing key, so the checks below can treat
    // absence and a wrong type alike.
    auto field = [&](const char* key) -> const ExactJson* {
        const auto found = object.object.find(QString::fromLatin1(key));
        return found == object.object.end() ? nullptr : &found->second;
    };
    ArchiveStamp stamp;
    const ExactJson* device = field("device");
    const auto deviceValue = device ? device->signedInteger() : std::nullopt;
    // Read as 64 bits first, so a number too large for the field is refused rather than cut:
    // 2147483647 passes and 2147483648 fails.
    if (!deviceValue || *deviceValue < std::numeric_limits<qint32>::min()
        || *deviceValue > std::numeric_limits<qint32>::max())
        return unreadable(QStringLiteral("device"));
    stamp.device = qint32(*deviceValue);
    const ExactJson* inode = field("inode");
    // Read as unsigned because an inode above 2^63 − 1 would not fit signedInteger.
    const auto inodeValue = inode ? inode->unsignedInteger() : std::nullopt;
    if (!inodeValue)
        return unreadable(QStringLiteral("inode"));
    stamp.inode = *inodeValue;
    // Ties each key to the field it fills. A signed 64-bit field added to members needs an entry
    // here too, or it would be written but not read back.
    const std::pair<const char*, qint64*> signedFields[] = {
        {"birthSeconds", &stamp.birthSeconds},
        {"birthNanoseconds", &stamp.birthNanoseconds},
        {"size", &stamp.size},
        {"modifiedSeconds", &stamp.modifiedSeconds},
        {"modifiedNanoseconds", &stamp.modifiedNanoseconds},
        {"changedSeconds", &stamp.changedSeconds},
        {"changedNanoseconds", &stamp.changedNanoseconds},
    };
    for (const auto& [key, target] : signedFields) {
        const ExactJson* value = field(key);
        const auto number = value ? value->signedInteger() : std::nullopt;
        if (!number)
            return unreadable(QString::fromLatin1(key));
        *target = *number;
    }
    const ExactJson* directory = field("directory");
    // A missing key must fail rather than leave the default false, which would turn a folder's
    // record into a file's. A 0 or a quoted "true" is refused as well.
    if (!directory || directory->type != ExactJson::Type::boolean)
        return unreadable(QStringLiteral("directory"));
    stamp.directory = directory->boolean;
    return stamp;
}

} // namespace talvorn
