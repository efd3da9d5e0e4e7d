/*
 * Turns a ring to JSON and back, supplies the standard ring and finds the slice that a pointer
 * offset falls in. Reading stops at the first value that does not fit and returns that error, so
 * the caller gets either a complete ring or none. The geometry at the end uses no ring, just a
 * slice count.
 */
#include "TALVORN/devices/radial/RadialMenu.h"

#include <QJsonArray>
#include <cmath>
#include <numbers>

namespace talvorn {

using namespace Qt::StringLiterals;

const std::vector<RadialItem>& RadialMenu::standardItems() {
    // A function-local static: its one-time construction is safe when two threads ask at once.
    static const std::vector<RadialItem> items = [] {
        std::vector<RadialItem> ring;
        // The order here is the layout: of eight slices, index 2 (rightHalf) lies at the right and
        // index 6 (leftHalf) at the left.
        for (const RadialCommand command :
             {RadialCommand::screenshotArea, RadialCommand::clipboardPicker, RadialCommand::rightHalf, RadialCommand::playPause,
              RadialCommand::maximize, RadialCommand::launcher, RadialCommand::leftHalf, RadialCommand::toggleMicrophone})
            ring.push_back(RadialItem::fromCommand(command));
        return ring;
    }();
    return items;
}

QJsonObject RadialMenu::toJson() const {
    QJsonArray ring;
    for (const RadialItem& item : items)
        ring.append(item.toJson());
    QJsonObject object{{u"id"_s, radialIdToJson(id)}, {u"items"_s, ring}};
    if (appBundleID)
        object.insert(u"appBundleID"_s, *appBundleID);
    if (appName)
        object.insert(u"appName"_s, *appName);
    return object;
}

std::expected<RadialMenu, RadialDecodeError> RadialMenu::fromJson(const QJsonValue& json) {
    if (!json.isObject())
        return std::unexpected(RadialDecodeError{u"A ring is not an object."_s});
    const QJsonObject object = json.toObject();
    RadialMenu menu;
    const auto id = radialIdFromJson(object.value("id"_L1));
    if (!id)
        return std::unexpected(id.error());
    menu.id = *id;
    for (const auto& [key, field] : {std::pair{"appBundleID"_L1, &menu.appBundleID}, std::pair{"appName"_L1, &menu.appName}}) {
        const QJsonValue value = object.value(key);
        // toJson() leaves out a key without a value; an explicit null is read the same way.
        if (value.isUndefined() || value.isNull())
            continue;
        if (!value.isString())
            return std::unexpected(RadialDecodeError{u"A ring holds no text under “%1”."_s.arg(key)});
        *field = value.toString();
    }
    const QJsonValue items = object.value("items"_L1);
    if (!items.isArray())
        return std::unexpected(RadialDecodeError{u"A ring holds no list of slices."_s});
    for (const QJsonValue& element : items.toArray()) {
        auto item = RadialItem::fromJson(element);
        if (!item)
            return std::unexpected(item.error());
        menu.items.push_back(std::move(*item));
    }
    return menu;
}

std::optional<int> radialSliceIndex(int count, double dx, double dy, double deadZone) {
    const double distance = std::hypot(dx, dy);
    // NaN needs its own test, because comparing it with deadZone is false and would let it
    // through.
    if (count <= 0 || std::isnan(distance) || distance < deadZone)
        return std::nullopt;
    // With dx first and dy negated, the angle runs clockwise from the top: (1, 0) gives 90.
    double angle = std::atan2(dx, -dy) * 180.0 / std::numbers::pi;
    if (angle < 0)
        angle += 360.0;
    const double width = 360.0 / count;
    // Half a slice is added so that slice 0 straddles the top. With eight slices, 350 degrees
    // gives 372.5 / 45 = 8.3, and the remainder turns 8 into 0.
    return static_cast<int>(std::floor((angle + width / 2) / width)) % count;
}

} // namespace talvorn
