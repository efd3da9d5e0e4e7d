#pragma once

#include "TALVORN/devices/radial/RadialAction.h"
#include "TALVORN/devices/radial/RadialDecodeError.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>
#include <expected>
#include <optional>
#include <vector>

namespace talvorn {

// One slice of a ring: it runs its steps in order, or opens the smaller ring of its children when it
// has at least one.
struct RadialItem {
    QUuid id = QUuid::createUuid();
    QString title;
    QString symbol;
    QList<RadialAction> actions;
    // None: no smaller ring. An empty list is kept as such (it is stored as an empty array) and behaves
    // like none when the slice is chosen.
    std::optional<std::vector<RadialItem>> children;

    // A new slice that runs one built-in command, titled with the command's label.
    static RadialItem fromCommand(RadialCommand command);

    QJsonObject toJson() const;
    // Strict: "id", "title", "symbol" and "actions" are required, "children" optional; any bad step or
    // child fails the whole slice.
    static std::expected<RadialItem, RadialDecodeError> fromJson(const QJsonValue& json);

    friend bool operator==(const RadialItem&, const RadialItem&) = default;
};

// A ring's or a slice's identifier as stored: 36 characters, upper-case hexadecimal when written,
// either case when read.
QString radialIdToJson(const QUuid& id);
std::expected<QUuid, RadialDecodeError> radialIdFromJson(const QJsonValue& json);

} // namespace talvorn
