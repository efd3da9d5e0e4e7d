#include "TALVORN/clipboard/importing/RaycastExport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <zlib.h>

namespace talvorn {

namespace {

using Kind = RaycastExportFailure::Kind;

std::unexpected<RaycastExportFailure> fail(Kind kind)
{
    return std::unexpected(RaycastExportFailure::of(kind));
}

// A JSON object from the bytes; a list or anything else is not one.
std::optional<QJsonObject> jsonObject(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<QByteArray> hexField(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return RaycastExport::hexBytes(value.toString());
}

// A list whose every element is an object; a list with any other element counts as absent.
std::optional<QList<QJsonObject>> objectList(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<QJsonObject> objects;
    for (const QJsonValue element : value.toArray()) {
        if (!element.isObject())
            return std::nullopt;
        objects.append(element.toObject());
    }
    return objects;
}

std::optional<QStringList> stringList(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList strings;
    for (const QJsonValue element : value.toArray()) {
        if (!element.isString())
            return std::nullopt;
        strings.append(element.toString());
    }
    return strings;
}

// An internet date-time as RFC 3339 writes it: date, T, time with seconds, optional fraction and a
// zone. Qt's ISO reader alone would also take dates without a zone (as local time) or seconds.
std::optional<QDateTime> internetDate(const QString& text)
{
    static const QRegularExpression form(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2})$)"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

} // namespace

std::expected<QByteArray, RaycastExportFailure> RaycastExport::decodeSealed(const QByteArray& bytes,
                                                                           const QString& passphrase) const
{
    return decodeContainer(bytes, passphrase);
}

std::expected<QByteArray, RaycastExportFailure> RaycastExport::decodeCompressed(const QByteArray& bytes,
                                                                               const QString& passphrase) const
{
    return decodeEnvelope(bytes, passphrase);
}

std::expected<QByteArray, RaycastExportFailure> RaycastExport::decodePlain(const QByteArray& bytes,
                                                                          const QString& passphrase) const
{
    return decodeBlockCipher(bytes, passphrase);
}

QList<RaycastExportRecord> RaycastExport::clipboardRecords(const QJsonValue& parsed) const
{
    return records(parsed);
}

RaycastExport::Opened RaycastExport::decodeContainer(const QByteArray& file, const QString& passphrase)
{
    constexpr qsizetype headerStart = 12;
    if (file.size() < headerStart + 1)
        return fail(Kind::corrupt);
    const auto* raw = reinterpret_cast<const uchar*>(file.constData());
    const quint64 headerLength = quint64(raw[8]) | quint64(raw[9]) << 8 | quint64(raw[10]) << 16 | quint64(raw[11]) << 24;
    if (headerLength == 0 || quint64(headerStart) + headerLength >= quint64(file.size()))
        return fail(Kind::notRaycast);
    const auto inflated = gunzip(file.mid(headerStart, qsizetype(headerLength)), headerByteLimit);
    if (!inflated)
        return fail(Kind::notRaycast);
    const std::optional<QJsonObject> header = jsonObject(*inflated);
    if (!header || !header->value(QStringLiteral("encryption")).isObject())
        return fail(Kind::notRaycast);
    const QJsonObject encryption = header->value(QStringLiteral("encryption")).toObject();
    const std::optional<QByteArray> iv = hexField(encryption, QStringLiteral("iv"));
    const std::optional<QByteArray> salt = hexField(encryption, QStringLiteral("salt"));
    if (!iv || !salt)
        return fail(Kind::notRaycast);
    const QByteArray payload = file.mid(headerStart + qsizetype(headerLength));
    if (payload.size() < tagLength + 1)
        return fail(Kind::corrupt);
    return openSealed(payload.first(payload.size() - tagLength), payload.last(tagLength), *iv, *salt, passphrase);
}

RaycastExport::Opened RaycastExport::decodeEnvelope(const QByteArray& file, const QString& passphrase)
{
    // An envelope is mostly its payload in hexadecimal, held in turn as inflated bytes, as parsed JSON
    // and as text: each goes as soon as the next stands, so a large export is not in memory thrice.
    std::optional<QJsonObject> envelope;
    {
        auto inflated = gunzip(file, payloadByteLimit);
        if (!inflated)
            return fail(inflated.error() == GunzipFailure::tooLarge ? Kind::corrupt : Kind::notRaycast);
        envelope = jsonObject(*inflated);
    }
    if (!envelope)
        return fail(Kind::notRaycast);
    // The small encryption object is its own container: keeping it keeps nothing of the payload.
    const QJsonValue encryption = envelope->value(QStringLiteral("encryption"));
    QString digits;
    const bool isText = envelope->value(QStringLiteral("data")).isString();
    if (isText)
        digits = envelope->value(QStringLiteral("data")).toString();
    envelope.reset();
    std::optional<QByteArray> data;
    if (isText)
        data = hexBytes(std::exchange(digits, QString()));
    if (!data || !encryption.isObject())
        return fail(Kind::notRaycast);
    const std::optional<QByteArray> iv = hexField(encryption.toObject(), QStringLiteral("iv"));
    const std::optional<QByteArray> salt = hexField(encryption.toObject(), QStringLiteral("salt"));
    const std::optional<QByteArray> tag = hexField(encryption.toObject(), QStringLiteral("authTag"));
    if (!iv || !salt || !tag)
        return fail(Kind::notRaycast);
    return openSealed(*data, *tag, *iv, *salt, passphrase);
}

QList<RaycastExportRecord> RaycastExport::records(const QJsonValue& parsed)
{
    if (!parsed.isObject())
        return {};
    const QJsonObject top = parsed.toObject();
    QList<RaycastExportRecord> found;
    const QJsonValue package = top.value(QStringLiteral("builtin_package_clipboardHistory"));
    if (package.isObject()) {
        if (const auto list = objectList(package.toObject().value(QStringLiteral("clipboardHistoryRecords")))) {
            for (const QJsonObject& element : *list) {
                const QJsonValue text = element.value(QStringLiteral("text"));
                if (!text.isString() || text.toString().isEmpty())
                    continue;
                const QJsonValue category = element.value(QStringLiteral("category"));
                found.append({text.toString(), category.isString() ? category.toString() : QStringLiteral("text"),
                              recordDate(element)});
            }
            return found;
        }
    }
    const QJsonValue history = top.value(QStringLiteral("clipboardHistory"));
    if (!history.isObject())
        return {};
    for (const QJsonObject& entry :
         objectList(history.toObject().value(QStringLiteral("clipboardEntries"))).value_or(QList<QJsonObject>{}))
        if (auto record = entryRecord(entry))
            found.append(std::move(*record));
    return found;
}

std::optional<RaycastExportRecord> RaycastExport::entryRecord(const QJsonObject& entry)
{
    QString text;
    bool taken = false;
    for (const QJsonObject& item : objectList(entry.value(QStringLiteral("items"))).value_or(QList<QJsonObject>{})) {
        for (const QJsonObject& representation :
             objectList(item.value(QStringLiteral("representations"))).value_or(QList<QJsonObject>{})) {
            const QJsonValue type = representation.value(QStringLiteral("contentType"));
            const bool qualifies = !type.isString() || type.toString().isEmpty() || type.toString() == QLatin1String("text");
            const QJsonValue content = representation.value(QStringLiteral("content"));
            if (qualifies && content.isString() && !content.toString().isEmpty()) {
                text = content.toString();
                taken = true;
                break;
            }
        }
        if (taken)
            break;
    }
    if (!taken && entry.value(QStringLiteral("title")).isString())
        text = entry.value(QStringLiteral("title")).toString();
    if (text.isEmpty())
        return std::nullopt;
    const std::optional<QStringList> categories = stringList(entry.value(QStringLiteral("categories")));
    return RaycastExportRecord{text, categories && !categories->isEmpty() ? categories->first() : QStringLiteral("text"),
                               recordDate(entry)};
}

std::optional<QDateTime> RaycastExport::recordDate(const QJsonObject& object)
{
    // Dates past this many milliseconds from 1970 either way are no copy's, and beyond what a
    // 64-bit count of milliseconds converts to safely.
    constexpr double millisecondBound = 8.64e15;
    for (const char* key : {"lastCopiedAt", "copiedAt", "updatedAt", "createdAt", "date"}) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isDouble()) {
            double seconds = value.toDouble();
            if (seconds > 1e10)
                seconds /= 1000.0;
            const double milliseconds = std::round(seconds * 1000.0);
            if (std::isfinite(milliseconds) && std::abs(milliseconds) <= millisecondBound)
                return QDateTime::fromMSecsSinceEpoch(qint64(milliseconds), Qt::UTC);
        } else if (value.isString()) {
            if (auto date = internetDate(value.toString()))
                return date;
        }
    }
    return std::nullopt;
}

std::optional<QByteArray> RaycastExport::gunzip(const QByteArray& bytes)
{
    auto inflated = gunzip(bytes, payloadByteLimit);
    return inflated ? std::optional<QByteArray>(std::move(*inflated)) : std::nullopt;
}

std::expected<QByteArray, RaycastExport::GunzipFailure> RaycastExport::gunzip(const QByteArray& bytes, qsizetype limit)
{
    const auto notGzip = std::unexpected(GunzipFailure::notGzip);
    constexpr int flagHeaderCRC = 2;
    constexpr int flagExtra = 4;
    constexpr int flagName = 8;
    constexpr int flagComment = 16;
    const qsizetype size = bytes.size();
    if (size < 19)
        return notGzip;
    const auto* raw = reinterpret_cast<const uchar*>(bytes.constData());
    if (raw[0] != 0x1f || raw[1] != 0x8b || raw[2] != 8)
        return notGzip;
    const int flags = raw[3];
    // The reserved flags must be zero: a member with them set is one no reader knows how to skip.
    if (flags & 0xe0)
        return notGzip;
    qsizetype position = 10;
    if (flags & flagExtra)
        position = 12 + qsizetype(raw[10] | raw[11] << 8);
    const auto skipZeroTerminated = [&] {
        if (position >= size) {
            position = size + 1;
            return;
        }
        const qsizetype zero = bytes.indexOf('\0', position);
        position = zero < 0 ? size + 1 : zero + 1;
    };
    if (flags & flagName)
        skipZeroTerminated();
    if (flags & flagComment)
        skipZeroTerminated();
    const qsizetype trailer = size - 8;
    if (flags & flagHeaderCRC) {
        // The low half of the CRC-32 of every header byte before it.
        if (position + 2 >= trailer)
            return notGzip;
        const uLong header = crc32(crc32(0L, Z_NULL, 0), raw, uInt(position));
        if ((quint32(raw[position]) | quint32(raw[position + 1]) << 8) != (header & 0xffffu))
            return notGzip;
        position += 2;
    }
    if (position >= trailer)
        return notGzip;

    // Inflated twice: once into a small scratch buffer, only counting, then into exactly as many bytes.
    // A member that inflates past the limit is refused without ever holding more than the scratch
    // buffer, however far it claims to go (a few hundred kilobytes can inflate to gigabytes).
    constexpr qsizetype chunk = 256 * 1024;
    struct Pass {
        int status = Z_OK;
        qsizetype produced = 0;
        qsizetype unread = 0;
    };
    // Into `target` of `capacity` bytes, or counted through the scratch buffer when it is null; stops
    // once more than `limit` bytes came out.
    const auto inflatePass = [&](Bytef* target, qsizetype capacity) -> std::optional<Pass> {
        z_stream stream{};
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
            return std::nullopt;
        stream.next_in = const_cast<Bytef*>(raw + position);
        stream.avail_in = uInt(trailer - position);
        QByteArray scratch;
        if (!target)
            scratch.resize(chunk);
        Pass pass;
        while (pass.status != Z_STREAM_END) {
            const qsizetype room = target ? std::min(chunk, capacity - pass.produced) : chunk;
            if (room <= 0)
                break;
            stream.next_out = target ? target + pass.produced : reinterpret_cast<Bytef*>(scratch.data());
            stream.avail_out = uInt(room);
            pass.status = inflate(&stream, Z_NO_FLUSH);
            pass.produced += room - qsizetype(stream.avail_out);
            if (pass.produced > limit)
                break;
            // Z_BUF_ERROR with output room left means the data ended before the stream did.
            if (pass.status != Z_OK && pass.status != Z_STREAM_END)
                break;
        }
        pass.unread = qsizetype(stream.avail_in);
        inflateEnd(&stream);
        return pass;
    };
    const std::optional<Pass> counted = inflatePass(nullptr, 0);
    if (!counted)
        return notGzip;
    if (counted->produced > limit)
        return std::unexpected(GunzipFailure::tooLarge);
    if (counted->status != Z_STREAM_END)
        return notGzip;
    // One byte to spare, so the stream's end is always read with room left.
    QByteArray out(counted->produced + 1, Qt::Uninitialized);
    const std::optional<Pass> filled = inflatePass(reinterpret_cast<Bytef*>(out.data()), out.size());
    if (!filled || filled->status != Z_STREAM_END || filled->produced != counted->produced)
        return notGzip;
    out.resize(filled->produced);
    // Raw inflation checks nothing of the member's own trailer: a changed byte in the compressed data
    // can still inflate, to other content. The CRC-32 and length that follow the data must match.
    const qsizetype end = size - 8 - filled->unread;
    const auto little = [&](qsizetype at) {
        return quint32(raw[at]) | quint32(raw[at + 1]) << 8 | quint32(raw[at + 2]) << 16 | quint32(raw[at + 3]) << 24;
    };
    uLong checksum = crc32(0L, Z_NULL, 0);
    for (qsizetype at = 0; at < out.size();) {
        const uInt piece = uInt(std::min<qsizetype>(out.size() - at, qsizetype(1) << 30));
        checksum = crc32(checksum, reinterpret_cast<const Bytef*>(out.constData() + at), piece);
        at += piece;
    }
    if (little(end) != quint32(checksum) || little(end + 4) != quint32(quint64(out.size()) & 0xffffffffu))
        return notGzip;
    return out;
}

std::optional<QByteArray> RaycastExport::hexBytes(const QString& text)
{
    if (text.size() % 2 != 0)
        return std::nullopt;
    const auto digit = [](QChar c) -> int {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            return u - u'0';
        if (u >= u'a' && u <= u'f')
            return u - u'a' + 10;
        if (u >= u'A' && u <= u'F')
            return u - u'A' + 10;
        return -1;
    };
    // Written in place: an envelope's payload is hundreds of megabytes of digits, and appending byte by
    // byte was most of the time it took to open one.
    QByteArray bytes(text.size() / 2, Qt::Uninitialized);
    const QChar* digits = text.constData();
    char* out = bytes.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const int high = digit(digits[2 * i]);
        const int low = digit(digits[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out[i] = char(high << 4 | low);
    }
    return bytes;
}

} // namespace talvorn
