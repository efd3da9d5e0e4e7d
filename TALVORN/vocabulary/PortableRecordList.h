#pragma once

#include "TALVORN/vocabulary/ConfigurationTransferError.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <expected>

namespace talvorn::portable {

// A settings file's list of records, each with `static fromJson(QJsonValue)` answering the record or a
// ConfigurationTransferError; a record that does not read is named by its place, counted from 1.
template <typename Item>
std::expected<QList<Item>, ConfigurationTransferError> listOf(const QJsonValue& value) {
    if (!value.isArray())
        return std::unexpected(ConfigurationTransferError::unreadableField(QString()));
    QList<Item> items;
    const QJsonArray list = value.toArray();
    for (qsizetype index = 0; index < list.size(); ++index) {
        const QString place = QStringLiteral("[%1]").arg(index + 1);
        if (!list.at(index).isObject())
            return std::unexpected(ConfigurationTransferError::unreadableField(place));
        auto item = Item::fromJson(list.at(index));
        if (!item)
            return std::unexpected(item.error().within(place));
        items.append(*item);
    }
    return items;
}

// The key of a record inside a record of a file's list (a rule's condition, a workspace's window), under
// which the user's choice for it is kept: both upper-case UUIDs with "/" between.
inline QString joinedKey(const QUuid& outer, const QUuid& inner) {
    return outer.toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('/') +
           inner.toString(QUuid::WithoutBraces).toUpper();
}

// The records as the file's list, in their order.
template <typename Item>
QJsonArray arrayOf(const QList<Item>& items) {
    QJsonArray array;
    for (const Item& item : items)
        array.append(item.toJson());
    return array;
}

// The file's list as a section reads it back: each record read and written again in its own form.
template <typename Item>
std::expected<QJsonValue, ConfigurationTransferError> relisted(const QJsonValue& value) {
    const auto items = listOf<Item>(value);
    if (!items)
        return std::unexpected(items.error());
    return arrayOf(*items);
}

// Whether the file's list holds at most `most` records, no identifier (`id`) twice, and only records
// `accept` takes; `invalid` otherwise.
template <typename Item, typename Accept>
std::expected<void, ConfigurationTransferError> acceptedList(const QJsonValue& value, qsizetype most, Accept accept) {
    const auto items = listOf<Item>(value);
    if (!items || items->size() > most)
        return std::unexpected(ConfigurationTransferError::invalid());
    QSet<QUuid> ids;
    for (const Item& item : *items) {
        if (!accept(item))
            return std::unexpected(ConfigurationTransferError::invalid());
        ids.insert(item.id);
    }
    if (ids.size() != items->size())
        return std::unexpected(ConfigurationTransferError::invalid());
    return {};
}

} // namespace talvorn::portable
