#pragma once

#include "TALVORN/devices/radial/RadialItem.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>
#include <expected>
#include <optional>
#include <vector>

namespace talvorn {

// One ring: the Everywhere ring when it names no application, else the ring that replaces it while
// that application is in front.
struct RadialMenu {
    // The most slices a ring holds at its top level.
    static constexpr qsizetype maximumItems = 8;

    QUuid id = QUuid::createUuid();
    // The application's desktop-file id; none for the Everywhere ring.
    std::optional<QString> appBundleID;
    std::optional<QString> appName;
    // Slice 0 at the top, then clockwise.
    std::vector<RadialItem> items;

    // The eight slices of the standard ring. Built once per run, so every copy carries the same
    // slice identifiers.
    static const std::vector<RadialItem>& standardItems();

    QJsonObject toJson() const;
    // Strict: "id" and "items" are required, the application's id and name optional.
    static std::expected<RadialMenu, RadialDecodeError> fromJson(const QJsonValue& json);

    friend bool operator==(const RadialMenu&, const RadialMenu&) = default;
};

// The slice under a point `dx` to the right of and `dy` below the ring's centre, with `count` slices
// numbered clockwise from the top (slice i centred on i × 360 / count degrees); none inside the dead
// zone of radius `deadZone`, or when there are no slices. A point on the border between two slices
// belongs to the later one.
std::optional<int> radialSliceIndex(int count, double dx, double dy, double deadZone);

} // namespace talvorn
