/*
 * Turns a Shelf library into compact JSON and back, refusing what breaks its rules instead of
 * repairing it. Writing runs from encoded() through isValid() to nested object builders; reading
 * runs from decoded() through readers that mirror those builders and return nothing on the first
 * bad field, which fails the archive as a whole. isValid() closes the reading too, so both
 * directions obey the same limits. A key changed in a builder must change in its reader.
 */
#include "TALVORN/files/shelf/ShelfArchive.h"

#include "TALVORN/vocabulary/SavedFolder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QUrl>
#include <cmath>

namespace talvorn {

namespace {

QString uuidText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces);
}

// The bookmark is raw bytes, which a JSON string can't hold as they are, so it goes in as Base64.
QJsonObject fileObject(const ShelfFileReference& file) {
    // The inode is written as decimal text: a JSON number loses bits past 2^53.
    return QJsonObject{{QStringLiteral("bookmark"), QString::fromLatin1(file.bookmark.toBase64())},
                       {QStringLiteral("lastKnownPath"), file.lastKnownPath},
                       {QStringLiteral("volume"), file.volume},
                       {QStringLiteral("inode"), QString::number(file.inode)},
                       {QStringLiteral("birthSeconds"), QString::number(file.birthSeconds)},
                       {QStringLiteral("birthNanoseconds"), QString::number(file.birthNanoseconds)},
                       {QStringLiteral("isDirectory"), file.isDirectory}};
}

// The payload object holds exactly one key, and that key tells the kind; itemFrom() relies on it.
// A new kind needs a branch in both, since the last one here assumes a file and std::get throws on
// anything else.
QJsonObject itemObject(const ShelfItem& item) {
    QJsonObject payload;
    if (const QString* text = std::get_if<QString>(&item.payload))
        payload.insert(QStringLiteral("text"), *text);
    else if (const QUrl* link = std::get_if<QUrl>(&item.payload))
        payload.insert(QStringLiteral("link"), QString::fromUtf8(link->toEncoded(QUrl::FullyEncoded)));
    else
        payload.insert(QStringLiteral("file"), fileObject(std::get<ShelfFileReference>(item.payload)));
    QJsonObject object{{QStringLiteral("id"), uuidText(item.id)},
                       {QStringLiteral("title"), item.title},
                       {QStringLiteral("payload"), payload},
                       {QStringLiteral("addedAt"), item.addedAt}};
    // Left out when unset, so that unset and false stay apart after reading.
    if (item.pinned)
        object.insert(QStringLiteral("pinned"), *item.pinned);
    return object;
}

QByteArray encode(const ShelfArchive& archive, bool withTemporaryItems) {
    QJsonArray collections;
    for (const ShelfCollection& collection : archive.collections) {
        QJsonArray items;
        // A collection that doesn't keep its items is still written, with an empty list, so its
        // name and id survive.
        if (withTemporaryItems || collection.keepsItemsAfterRestart)
            for (const ShelfItem& item : collection.items)
                items.append(itemObject(item));
        collections.append(QJsonObject{{QStringLiteral("id"), uuidText(collection.id)},
                                       {QStringLiteral("name"), collection.name},
                                       {QStringLiteral("keepsItemsAfterRestart"), collection.keepsItemsAfterRestart},
                                       {QStringLiteral("items"), items}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("version"), archive.version},
                                     {QStringLiteral("collections"), collections}})
        .toJson(QJsonDocument::Compact);
}

// Strict readers: a field of the wrong kind fails the whole archive instead of taking a default.
std::optional<QString> stringField(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<QUuid> uuidField(const QJsonObject& object, const QString& key) {
    const auto text = stringField(object, key);
    if (!text)
        return std::nullopt;
    // QUuid turns malformed text into a null id, so one test refuses both.
    const QUuid id(*text);
    if (id.isNull())
        return std::nullopt;
    return id;
}

// Reads a whole number written as text, exact over the full 64 bits: 9007199254740993 held in a
// double would come back as 9007199254740992. Number picks the signed or unsigned parser, so an
// inode above the signed range still reads.
template <typename Number>
std::optional<Number> decimalField(const QJsonObject& object, const QString& key) {
    const auto text = stringField(object, key);
    if (!text)
        return std::nullopt;
    // Zero is a valid value, so failure has to come from the flag; text beyond the 64-bit range,
    // such as 18446744073709551616, clears it.
    bool ok = false;
    Number value{};
    if constexpr (std::is_unsigned_v<Number>)
        value = text->toULongLong(&ok);
    else
        value = text->toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<ShelfFileReference> fileFrom(const QJsonObject& object) {
    const auto bookmark = stringField(object, QStringLiteral("bookmark"));
    const auto path = stringField(object, QStringLiteral("lastKnownPath"));
    const auto volume = stringField(object, QStringLiteral("volume"));
    const auto inode = decimalField<quint64>(object, QStringLiteral("inode"));
    const auto seconds = decimalField<qint64>(object, QStringLiteral("birthSeconds"));
    const auto nanoseconds = decimalField<qint64>(object, QStringLiteral("birthNanoseconds"));
    const QJsonValue directory = object.value(QStringLiteral("isDirectory"));
    if (!bookmark || !path || !volume || !inode || !seconds || !nanoseconds || !directory.isBool())
        return std::nullopt;
    // The default decoder skips invalid characters, which would quietly yield a different
    // bookmark; this option reports them.
    const auto bytes = QByteArray::fromBase64Encoding(bookmark->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes)
        return std::nullopt;
    return ShelfFileReference{*bytes, *path, *volume, *inode, *seconds, *nanoseconds, directory.toBool()};
}

std::optional<ShelfItem> itemFrom(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto id = uuidField(object, QStringLiteral("id"));
    const auto title = stringField(object, QStringLiteral("title"));
    const QJsonValue addedAt = object.value(QStringLiteral("addedAt"));
    const QJsonValue payloadValue = object.value(QStringLiteral("payload"));
    if (!id || !title || !addedAt.isDouble() || !payloadValue.isObject())
        return std::nullopt;
    ShelfItem item{*id, *title, QString(), addedAt.toDouble(), std::nullopt};
    const QJsonObject payload = payloadValue.toObject();
    // With two keys, such as text and link, the order of the branches would decide the kind; such
    // a payload is refused instead.
    if (payload.size() != 1)
        return std::nullopt;
    if (const auto text = stringField(payload, QStringLiteral("text"))) {
        item.payload = *text;
    } else if (const auto link = stringField(payload, QStringLiteral("link"))) {
        // Qt keeps some characters of a link as they came ("#" inside its fragment) yet writes them
        // escaped: the link is held in the form it is written in, so a saved Shelf reads back as it was.
        const QUrl read = QUrl::fromEncoded(link->toUtf8(), QUrl::StrictMode);
        item.payload = QUrl::fromEncoded(read.toEncoded(QUrl::FullyEncoded), QUrl::StrictMode);
    } else if (payload.value(QStringLiteral("file")).isObject()) {
        const auto file = fileFrom(payload.value(QStringLiteral("file")).toObject());
        if (!file)
            return std::nullopt;
        item.payload = *file;
    } else {
        return std::nullopt;
    }
    // A missing key means unset; a key that is there must be a Boolean, so even null fails the
    // item.
    if (object.contains(QStringLiteral("pinned"))) {
        const QJsonValue pinned = object.value(QStringLiteral("pinned"));
        if (!pinned.isBool())
            return std::nullopt;
        item.pinned = pinned.toBool();
    }
    return item;
}

std::optional<ShelfCollection> collectionFrom(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto id = uuidField(object, QStringLiteral("id"));
    const auto name = stringField(object, QStringLiteral("name"));
    const QJsonValue keeps = object.value(QStringLiteral("keepsItemsAfterRestart"));
    const QJsonValue items = object.value(QStringLiteral("items"));
    // The size is checked before the loop, so an oversized list is refused without reading its
    // items.
    if (!id || !name || !keeps.isBool() || !items.isArray() || items.toArray().size() > ShelfItem::itemLimit)
        return std::nullopt;
    ShelfCollection collection{*id, *name, keeps.toBool(), {}};
    for (const QJsonValue& entry : items.toArray()) {
        const auto item = itemFrom(entry);
        if (!item)
            return std::nullopt;
        collection.items.append(*item);
    }
    return collection;
}

} // namespace

// Each call draws a new random id, so the result has to be saved for the Inbox to keep its
// identity.
ShelfArchive ShelfArchive::makeDefault() {
    return ShelfArchive{currentVersion, {ShelfCollection{QUuid::createUuid(), QStringLiteral("Inbox"), false, {}}}};
}

qsizetype ShelfArchive::itemCount(const QList<ShelfCollection>& collections) {
    qsizetype count = 0;
    for (const ShelfCollection& collection : collections)
        count += collection.items.size();
    return count;
}

bool ShelfArchive::isValid() const {
    // itemLimit also bounds the sum over all collections: if it were 10, two collections of 6
    // items would fail though each would pass alone.
    if (version != currentVersion || collections.size() > collectionLimit || itemCount(collections) > ShelfItem::itemLimit)
        return false;
    QSet<QUuid> collectionIds;
    for (const ShelfCollection& collection : collections) {
        // The name is trimmed only for the first test: spaces alone are refused, but surrounding
        // ones are kept and count towards the limit.
        if (collection.name.trimmed().isEmpty() || perceivedCharacterCount(collection.name) > nameLimit
            || collection.items.size() > ShelfItem::itemLimit || collectionIds.contains(collection.id))
            return false;
        collectionIds.insert(collection.id);
        // A new set for each collection: an item id may not repeat within one but may appear in
        // two.
        QSet<QUuid> itemIds;
        for (const ShelfItem& item : collection.items) {
            if (!item.isValid() || itemIds.contains(item.id))
                return false;
            itemIds.insert(item.id);
        }
    }
    return true;
}

std::expected<QByteArray, ShelfError> ShelfArchive::encoded(bool withTemporaryItems) const {
    if (!isValid())
        return std::unexpected(ShelfError::invalidLibrary());
    // The size is measured with the temporary items even when they are then left out, so whether
    // the Shelf is full doesn't depend on which form is asked for.
    QByteArray all = encode(*this, true);
    if (all.size() > byteLimit)
        return std::unexpected(ShelfError::full());
    if (withTemporaryItems)
        return all;
    return encode(*this, false);
}

std::expected<ShelfArchive, ShelfError> ShelfArchive::decoded(const QByteArray& data) {
    // Tested before parsing, so oversized data costs no parse. Exactly byteLimit bytes still pass,
    // as in encoded().
    if (data.size() > byteLimit)
        return std::unexpected(ShelfError::invalidLibrary());
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::unexpected(ShelfError::invalidLibrary());
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(QStringLiteral("version"));
    const QJsonValue collections = object.value(QStringLiteral("collections"));
    // Compared as a double, so a version with a fraction is not rounded into a match.
    if (!version.isDouble() || version.toDouble() != currentVersion || !collections.isArray()
        || collections.toArray().size() > collectionLimit)
        return std::unexpected(ShelfError::invalidLibrary());
    ShelfArchive archive{currentVersion, {}};
    for (const QJsonValue& entry : collections.toArray()) {
        const auto collection = collectionFrom(entry);
        if (!collection)
            return std::unexpected(ShelfError::invalidLibrary());
        archive.collections.append(*collection);
    }
    // The readers look at one entry at a time; repeated ids, blank names and the total over all
    // collections are caught only here.
    if (!archive.isValid())
        return std::unexpected(ShelfError::invalidLibrary());
    return archive;
}

} // namespace talvorn
