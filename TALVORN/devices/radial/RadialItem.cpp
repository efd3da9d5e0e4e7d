/*
 * Turns slices into JSON and back. Writing recurses through toJson for child slices; reading
 * recurses between RadialItem::fromJson and itemList, and the first failure travels up unchanged
 * as the error of the outermost call. A slice is filled in a local and returned only when
 * complete, so callers get no half-read one.
 */
#include "TALVORN/devices/radial/RadialItem.h"

#include <QJsonArray>

namespace talvorn {
namespace {

using namespace Qt::StringLiterals;

// The length without braces: 32 digits and 4 hyphens. The 38-character form with braces is turned
// away, though QUuid::fromString would read it.
constexpr qsizetype idLength = 36;

std::expected<QString, RadialDecodeError> requiredString(const QJsonObject& object, QLatin1StringView key) {
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::unexpected(RadialDecodeError{u"A slice holds no text under “%1”."_s.arg(key)});
    return value.toString();
}

std::expected<std::vector<RadialItem>, RadialDecodeError> itemList(const QJsonValue& json) {
    if (!json.isArray())
        return std::unexpected(RadialDecodeError{u"A list of slices is not an array."_s});
    std::vector<RadialItem> items;
    for (const QJsonValue& element : json.toArray()) {
        auto item = RadialItem::fromJson(element);
        if (!item)
            return std::unexpected(item.error());
        items.push_back(std::move(*item));
    }
    return items;
}

} // namespace

QString radialIdToJson(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::expected<QUuid, RadialDecodeError> radialIdFromJson(const QJsonValue& json) {
    const QString text = json.toString();
    const QUuid id = json.isString() && text.size() == idLength ? QUuid::fromString(text) : QUuid();
    // QUuid is null both after a failed parse and for the all-zero identifier, so the text
    // decides: the all-zero one is accepted, other null results are errors.
    if (id.isNull() && text != u"00000000-0000-0000-0000-000000000000"_s)
        return std::unexpected(RadialDecodeError{u"“%1” is no identifier."_s.arg(text)});
    return id;
}

// The slice keeps the fresh id of its member initialiser, so two slices made from one command
// differ in id and compare unequal.
RadialItem RadialItem::fromCommand(RadialCommand command) {
    RadialItem item;
    item.title = radialCommandLabel(command);
    item.symbol = radialCommandSymbol(command);
    item.actions = {RadialAction{RadialAction::Talvorn{command}}};
    return item;
}

QJsonObject RadialItem::toJson() const {
    QJsonArray steps;
    for (const RadialAction& action : actions)
        steps.append(action.toJson());
    QJsonObject object{{u"id"_s, radialIdToJson(id)}, {u"title"_s, title}, {u"symbol"_s, symbol}, {u"actions"_s, steps}};
    // Left out for none and written as [] for an empty list, so that reading gives back the same
    // state.
    if (children) {
        QJsonArray ring;
        for (const RadialItem& child : *children)
            ring.append(child.toJson());
        object.insert(u"children"_s, ring);
    }
    return object;
}

std::expected<RadialItem, RadialDecodeError> RadialItem::fromJson(const QJsonValue& json) {
    if (!json.isObject())
        return std::unexpected(RadialDecodeError{u"A slice is not an object."_s});
    const QJsonObject object = json.toObject();
    RadialItem item;
    const auto id = radialIdFromJson(object.value("id"_L1));
    if (!id)
        return std::unexpected(id.error());
    item.id = *id;
    auto title = requiredString(object, "title"_L1);
    auto symbol = requiredString(object, "symbol"_L1);
    if (!title)
        return std::unexpected(title.error());
    if (!symbol)
        return std::unexpected(symbol.error());
    item.title = *title;
    item.symbol = *symbol;
    const QJsonValue steps = object.value("actions"_L1);
    if (!steps.isArray())
        return std::unexpected(RadialDecodeError{u"A slice holds no list of steps."_s});
    for (const QJsonValue& step : steps.toArray()) {
        auto action = RadialAction::fromJson(step);
        if (!action)
            return std::unexpected(action.error());
        item.actions.append(std::move(*action));
    }
    // A "children" key that holds null counts as present and fails in itemList as no array.
    if (object.contains("children"_L1)) {
        auto children = itemList(object.value("children"_L1));
        if (!children)
            return std::unexpected(children.error());
        item.children = std::move(*children);
    }
    return item;
}

} // namespace talvorn
