/*
 * Turns the library index into compact JSON and back. Writing gathers the version, the records
 * keyed by file name and the collection names into one object, with CaptureMetadata converting
 * each record. Reading checks the outer shape first, then each record and name, and fills a fresh
 * index on the way. The first fault ends the read with a sentence, so a caller gets a whole index
 * or none.
 */
#include "TALVORN/capture/library/CaptureLibraryIndex.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace talvorn {

QByteArray CaptureLibraryIndex::toJson() const {
    QJsonObject recordObject;
    for (auto it = records.cbegin(); it != records.cend(); ++it)
        recordObject.insert(it.key(), it.value().toJson());
    const QJsonObject root{
        {QStringLiteral("version"), version},
        {QStringLiteral("records"), recordObject},
        {QStringLiteral("collections"), QJsonArray::fromStringList(collections)},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

std::expected<CaptureLibraryIndex, QString> CaptureLibraryIndex::fromJson(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::unexpected(QStringLiteral("The library index is not a JSON object."));
    const QJsonObject root = document.object();
    const QJsonValue version = root.value(QStringLiteral("version"));
    const QJsonValue records = root.value(QStringLiteral("records"));
    const QJsonValue collections = root.value(QStringLiteral("collections"));
    // Whole numbers only: 1.5 is no version.
    if (!version.isDouble() || version.toDouble() != static_cast<double>(version.toInteger()))
        return std::unexpected(QStringLiteral("The library index has no valid version."));
    // A missing key reads as an undefined value, which is neither object nor array, so it fails
    // here just as a wrong type does.
    if (!records.isObject() || !collections.isArray())
        return std::unexpected(QStringLiteral("The library index lacks its records or collections."));
    CaptureLibraryIndex index;
    // Clamped before the cast so that a huge version cannot wrap into a plausible one: 4294967297
    // becomes INT_MAX, not 1.
    index.version = static_cast<int>(std::clamp<qint64>(version.toInteger(), INT_MIN, INT_MAX));
    const QJsonObject recordObject = records.toObject();
    for (auto it = recordObject.begin(); it != recordObject.end(); ++it) {
        if (!it.value().isObject())
            return std::unexpected(QStringLiteral("A capture record is not a JSON object."));
        auto record = CaptureMetadata::fromJson(it.value().toObject());
        if (!record)
            return std::unexpected(record.error());
        index.records.insert(it.key(), *record);
    }
    // Order and duplicates are kept as they stand in the file.
    for (const QJsonValue name : collections.toArray()) {
        if (!name.isString())
            return std::unexpected(QStringLiteral("A collection name is not text."));
        index.collections.append(name.toString());
    }
    return index;
}

} // namespace talvorn
