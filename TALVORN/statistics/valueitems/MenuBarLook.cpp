/*
 * Converts a look to and from JSON, gives each kind its starting look, checks a look's limits and
 * works out the caption to draw. The style words are written down once, in rawValue, and parsing
 * finds a style by comparing against them. fromJson checks presence and types only; the label's
 * length and repeated providers are left to isValid, so a look that was read still needs that
 * call.
 */
#include "TALVORN/statistics/valueitems/MenuBarLook.h"

#include <QJsonArray>
#include <QSet>

namespace talvorn {

namespace {

// Compared with QString::size, which counts UTF-16 units, so an emoji uses up two or more.
constexpr qsizetype maximumLabelLength = 8;

bool isSpaceOrTab(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

} // namespace

// menuBarLookStyle searches this list, so a style left out of it could be written but not read
// back.
const QList<MenuBarLook::Style>& allMenuBarLookStyles() {
    static const QList<MenuBarLook::Style> styles{MenuBarLook::Style::stacked, MenuBarLook::Style::icon,
                                                  MenuBarLook::Style::value, MenuBarLook::Style::meter,
                                                  MenuBarLook::Style::graph};
    return styles;
}

// These words are what toJson stores; changing one makes looks saved with it unreadable.
QString rawValue(MenuBarLook::Style style) {
    switch (style) {
    case MenuBarLook::Style::stacked:
        return QStringLiteral("stacked");
    case MenuBarLook::Style::icon:
        return QStringLiteral("icon");
    case MenuBarLook::Style::value:
        return QStringLiteral("value");
    case MenuBarLook::Style::meter:
        return QStringLiteral("meter");
    case MenuBarLook::Style::graph:
        return QStringLiteral("graph");
    }
    return {};
}

std::optional<MenuBarLook::Style> menuBarLookStyle(const QString& raw) {
    for (const MenuBarLook::Style style : allMenuBarLookStyles()) {
        // An exact match: "Icon" is not "icon" and gives none.
        if (rawValue(style) == raw)
            return style;
    }
    return std::nullopt;
}

MenuBarLook MenuBarLook::standard(MenuBarValueKind kind) {
    // Starts from the struct's defaults, so every kind begins uncoloured and without a label or
    // provider list.
    MenuBarLook look;
    switch (kind) {
    case MenuBarValueKind::battery:
        look.style = Style::icon;
        break;
    case MenuBarValueKind::aiUsage:
        look.style = Style::meter;
        break;
    case MenuBarValueKind::keepAwake:
    case MenuBarValueKind::microphone:
        look.style = Style::icon;
        look.onlyWhenActive = true;
        break;
    case MenuBarValueKind::todo:
        look.style = Style::icon;
        break;
    case MenuBarValueKind::timer:
        look.style = Style::value;
        look.onlyWhenActive = true;
        break;
    default:
        look.style = Style::stacked;
        break;
    }
    return look;
}

bool MenuBarLook::isValid() const {
    // Blanks count here, although captionText drops them: eight characters pass, nine fail. An
    // absent label passes.
    if (label && label->size() > maximumLabelLength)
        return false;
    if (providers) {
        QSet<QString> seen;
        for (const QString& provider : *providers) {
            if (seen.contains(provider))
                return false;
            seen.insert(provider);
        }
    }
    return true;
}

QString MenuBarLook::captionText(const QString& fallback) const {
    if (!label)
        return fallback;
    // The two ends move inwards past blanks: for " cpu " they stop at 1 and 4, which gives "CPU".
    // A label that is empty or all blanks makes them meet, and the fallback is returned with its
    // case unchanged.
    qsizetype begin = 0;
    qsizetype end = label->size();
    while (begin < end && isSpaceOrTab(label->at(begin)))
        ++begin;
    while (end > begin && isSpaceOrTab(label->at(end - 1)))
        --end;
    if (begin == end)
        return fallback;
    return label->mid(begin, end - begin).toUpper();
}

QJsonObject MenuBarLook::toJson() const {
    QJsonObject json{{QStringLiteral("style"), rawValue(style)},
                     {QStringLiteral("colored"), colored},
                     {QStringLiteral("onlyWhenActive"), onlyWhenActive}};
    // Written only when present, so that absent and empty stay apart after reading back; an empty
    // provider list becomes an empty array.
    if (label)
        json.insert(QStringLiteral("label"), *label);
    if (providers)
        json.insert(QStringLiteral("providers"), QJsonArray::fromStringList(*providers));
    return json;
}

std::expected<MenuBarLook, QString> MenuBarLook::fromJson(const QJsonObject& json) {
    const auto unreadable = [] {
        return std::unexpected(QStringLiteral("A tray item look could not be read."));
    };
    const QJsonValue style = json.value(QStringLiteral("style"));
    const QJsonValue colored = json.value(QStringLiteral("colored"));
    const QJsonValue onlyWhenActive = json.value(QStringLiteral("onlyWhenActive"));
    const std::optional<Style> parsedStyle =
        style.isString() ? menuBarLookStyle(style.toString()) : std::nullopt;
    // These three have no default: one missing or mistyped field fails the whole look.
    if (!parsedStyle || !colored.isBool() || !onlyWhenActive.isBool())
        return unreadable();
    MenuBarLook look;
    look.style = *parsedStyle;
    look.colored = colored.toBool();
    look.onlyWhenActive = onlyWhenActive.toBool();
    // A null label or provider list, as earlier files hold, reads as absent.
    const QJsonValue label = json.value(QStringLiteral("label"));
    // An empty string counts as a label that is present.
    if (label.isString())
        look.label = label.toString();
    else if (!label.isUndefined() && !label.isNull())
        return unreadable();
    const QJsonValue providers = json.value(QStringLiteral("providers"));
    if (providers.isArray()) {
        QStringList names;
        for (const QJsonValue& provider : providers.toArray()) {
            // One entry of another type fails the whole list instead of being skipped. The order
            // is kept, and repeated names get through.
            if (!provider.isString())
                return unreadable();
            names.append(provider.toString());
        }
        look.providers = names;
    } else if (!providers.isUndefined() && !providers.isNull()) {
        return unreadable();
    }
    return look;
}

} // namespace talvorn
