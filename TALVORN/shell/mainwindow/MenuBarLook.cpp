/*
 * Supplies the default look of a tray item for each kind of value and converts looks to JSON and
 * back. Both directions share one table of style names, so a style that toJson writes is found
 * again by fromJson. Reading is all or nothing: one field of the wrong type makes the whole look
 * unreadable, and no default is put in its place.
 */
#include "TALVORN/shell/mainwindow/MenuBarLook.h"

#include <QJsonArray>
#include <array>

namespace talvorn {

namespace {

using Style = MenuBarLook::Style;

// Indexed by the numeric value of Style, so the order here must match the enumerators: index 3 is
// written as "meter", and reading "meter" casts 3 back to a Style.
constexpr std::array<const char*, 5> styleNames{"stacked", "icon", "value", "meter", "graph"};

std::optional<Style> styleFromName(const QString& name) {
    for (size_t i = 0; i < styleNames.size(); ++i) {
        if (name == QLatin1StringView(styleNames[i]))
            return static_cast<Style>(i);
    }
    return std::nullopt;
}

} // namespace

MenuBarLook MenuBarLook::standard(MenuBarValueKind kind) {
    using K = MenuBarValueKind;
    MenuBarLook look;
    switch (kind) {
    case K::battery:
        look.style = Style::icon;
        break;
    case K::aiUsage:
        look.style = Style::meter;
        break;
    case K::keepAwake:
    case K::microphone:
        look.style = Style::icon;
        look.onlyWhenActive = true;
        break;
    case K::todo:
        look.style = Style::icon;
        break;
    case K::timer:
        look.style = Style::value;
        look.onlyWhenActive = true;
        break;
    // The remaining kinds keep the look exactly as MenuBarLook initialises it.
    default:
        break;
    }
    return look;
}

QJsonObject MenuBarLook::toJson() const {
    QJsonObject object{
        {QStringLiteral("style"), QString::fromLatin1(styleNames[static_cast<size_t>(style)])},
        {QStringLiteral("colored"), colored},
        {QStringLiteral("onlyWhenActive"), onlyWhenActive},
    };
    // An optional without a value leaves its key out, which fromJson reads back as no value. An
    // empty label is still written, so it stays distinct from none.
    if (label)
        object.insert(QStringLiteral("label"), *label);
    if (providers)
        object.insert(QStringLiteral("providers"), QJsonArray::fromStringList(*providers));
    return object;
}

std::expected<MenuBarLook, QString> MenuBarLook::fromJson(const QJsonObject& object) {
    const auto unreadable = [] {
        return std::unexpected(QStringLiteral("A tray item look could not be read."));
    };
    MenuBarLook look;
    const QJsonValue style = object.value(QStringLiteral("style"));
    const std::optional<Style> parsedStyle =
        style.isString() ? styleFromName(style.toString()) : std::nullopt;
    const QJsonValue colored = object.value(QStringLiteral("colored"));
    const QJsonValue onlyWhenActive = object.value(QStringLiteral("onlyWhenActive"));
    // These three fields are required: a missing key gives an undefined value, which fails the
    // type checks just as a number would.
    if (!parsedStyle || !colored.isBool() || !onlyWhenActive.isBool())
        return unreadable();
    look.style = *parsedStyle;
    look.colored = colored.toBool();
    look.onlyWhenActive = onlyWhenActive.toBool();

    const QJsonValue label = object.value(QStringLiteral("label"));
    if (label.isString()) {
        look.label = label.toString();
    } else if (!label.isUndefined() && !label.isNull()) {
        // A missing key and an explicit null both mean no label; a value of another type, such as
        // 5, is refused.
        return unreadable();
    }
    const QJsonValue providers = object.value(QStringLiteral("providers"));
    if (providers.isArray()) {
        // Collected apart from the look, since one entry that is not a string refuses everything.
        // An empty array gives an empty list, not an absent one.
        QStringList names;
        for (const QJsonValue& provider : providers.toArray()) {
            if (!provider.isString())
                return unreadable();
            names << provider.toString();
        }
        look.providers = names;
    } else if (!providers.isUndefined() && !providers.isNull()) {
        return unreadable();
    }
    return look;
}

} // namespace talvorn
