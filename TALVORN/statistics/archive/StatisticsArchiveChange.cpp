/*
 * Works out what changed between two lists of archive points, writes that change as compact JSON,
 * reads it back and replays it on a list. Points are matched by id throughout. A change can only
 * drop points and append others at the end, so between returns nothing for a difference that does
 * not fit this shape, and applyTo drops first and appends second.
 */
#include "TALVORN/statistics/archive/StatisticsArchiveChange.h"

#include "shared/JsonFields.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace talvorn {

std::optional<StatisticsArchiveChange>
StatisticsArchiveChange::between(const QList<StatisticsArchivePoint>& saved, const QList<StatisticsArchivePoint>& points) {
    QHash<QUuid, qsizetype> index;
    index.reserve(saved.size());
    for (qsizetype i = 0; i < saved.size(); ++i)
        index.insert(saved[i].id, i);
    StatisticsArchiveChange change;
    QList<bool> stays(saved.size(), false);
    qsizetype kept = 0;
    qsizetype last = -1;
    for (const StatisticsArchivePoint& point : points) {
        const auto found = index.constFind(point.id);
        if (found == index.cend()) {
            change.added.append(point);
            continue;
        }
        // A kept point must come before the new ones, stand later in the saved list than the kept
        // point before it and be unchanged, since applyTo can neither move nor edit a point. The
        // strict order also turns away a saved id that comes twice in points.
        if (!change.added.isEmpty() || *found <= last || !(saved[*found] == point))
            return std::nullopt;
        last = *found;
        stays[*found] = true;
        ++kept;
    }
    for (qsizetype i = 0; i < saved.size(); ++i) {
        if (!stays[i])
            change.removed.append(saved[i].id);
    }
    // Saved A B C D against points B C D E keeps 3 and changes 2, so the change is returned. Saved
    // A B against B C keeps 1 and changes 2, so nothing is.
    if (kept < change.removed.size() + change.added.size())
        return std::nullopt;
    return change;
}

bool StatisticsArchiveChange::isValid() const {
    QSet<QUuid> ids;
    ids.reserve(added.size());
    for (const StatisticsArchivePoint& point : added) {
        if (!point.isValid() || ids.contains(point.id))
            return false;
        ids.insert(point.id);
    }
    return true;
}

std::expected<void, RecordError> StatisticsArchiveChange::applyTo(QList<StatisticsArchivePoint>& points) const {
    QSet<QUuid> ids;
    ids.reserve(points.size());
    for (const StatisticsArchivePoint& point : points)
        ids.insert(point.id);
    // The removed ids are checked off before the list is touched, so an absent id, or one listed
    // twice, fails here with the points still as they were.
    if (!removed.isEmpty()) {
        QSet<QUuid> gone;
        for (const QUuid& id : removed) {
            if (!ids.remove(id))
                return std::unexpected(
                    RecordError{QStringLiteral("The history journal removes a point that the history does not hold.")});
            gone.insert(id);
        }
        points.removeIf([&](const StatisticsArchivePoint& point) { return gone.contains(point.id); });
    }
    // Ids removed above have left the set, so one change may remove a point and add another under
    // the same id. An id that comes twice in added fails on its second turn.
    for (const StatisticsArchivePoint& point : added) {
        if (ids.contains(point.id))
            return std::unexpected(
                RecordError{QStringLiteral("The history journal adds a point that the history already holds.")});
        ids.insert(point.id);
        points.append(point);
    }
    return {};
}

QByteArray StatisticsArchiveChange::encode() const {
    QJsonArray ids;
    for (const QUuid& id : removed)
        ids.append(json::uuidText(id));
    return QJsonDocument(QJsonObject{{QStringLiteral("removed"), ids},
                                     {QStringLiteral("added"), StatisticsArchivePoint::toJson(added)}})
        .toJson(QJsonDocument::Compact);
}

std::expected<StatisticsArchiveChange, RecordError> StatisticsArchiveChange::decode(const QByteArray& bytes) {
    auto object = json::objectFrom(bytes);
    if (!object)
        return std::unexpected(object.error());
    const QJsonValue removedValue = object->value(QStringLiteral("removed"));
    const QJsonValue addedValue = object->value(QStringLiteral("added"));
    // A missing key reads as undefined, which is no array, so both lists must be present even when
    // empty.
    if (!removedValue.isArray() || !addedValue.isArray())
        return std::unexpected(RecordError{QStringLiteral("A history journal record has no list of changes.")});
    StatisticsArchiveChange change;
    for (const QJsonValue& value : removedValue.toArray()) {
        const auto id = json::uuidFrom(value);
        if (!id)
            return std::unexpected(RecordError{QStringLiteral("A removed point of the history journal has no id.")});
        change.removed.append(*id);
    }
    auto added = StatisticsArchivePoint::fromJson(addedValue.toArray());
    if (!added)
        return std::unexpected(added.error());
    change.added = std::move(*added);
    return change;
}

} // namespace talvorn
