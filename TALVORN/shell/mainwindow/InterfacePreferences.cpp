/*
 * Turns the interface choices into JSON and back, checks their limits and brings older tile
 * layouts up to date. fromJson checks only shape and known names and stops at the first error;
 * limits, repeats and the version number are left to isValid, so a record that was read can still
 * be invalid. migratingTiles returns a changed copy and leaves the record itself alone. Optional
 * fields keep "never chosen" apart from a chosen value, and both directions walk the same key
 * tables for switches and text lists.
 */
#include "TALVORN/shell/mainwindow/InterfacePreferences.h"

#include "TALVORN/shortcuts/TextLength.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <array>
#include <cmath>
#include <utility>

namespace talvorn {

namespace {

// The stored names of the kinds, as the interface preferences keep them: the kinds' raw values.
QString menuBarValueKindName(MenuBarValueKind kind) {
    return rawValue(kind);
}

std::optional<MenuBarValueKind> menuBarValueKindFromName(const QString& name) {
    return menuBarValueKind(name);
}

using Prefs = InterfacePreferences;

// Ties a JSON key to the member it is stored in. toJson and fromJson both loop over the table, so
// a new optional switch needs a member and a row here, with the array size raised to match.
struct SwitchField {
    const char* key;
    std::optional<bool> Prefs::*field;
};

// The optional switches, stored as JSON Booleans and left out when absent.
constexpr std::array<SwitchField, 24> switchFields{{
    {"notchActivities", &Prefs::notchActivities},
    {"notchNotices", &Prefs::notchNotices},
    {"notchReplacesNotifications", &Prefs::notchReplacesNotifications},
    {"notchHaptics", &Prefs::notchHaptics},
    {"hapticFeedback", &Prefs::hapticFeedback},
    {"notchCalendar", &Prefs::notchCalendar},
    {"notchMirror", &Prefs::notchMirror},
    {"notchHidesInFullScreen", &Prefs::notchHidesInFullScreen},
    {"notchDownloads", &Prefs::notchDownloads},
    {"notchOffersScreenshots", &Prefs::notchOffersScreenshots},
    {"notchLevels", &Prefs::notchLevels},
    {"notchReplacesIndicator", &Prefs::notchReplacesIndicator},
    {"notchFocus", &Prefs::notchFocus},
    {"notchNetwork", &Prefs::notchNetwork},
    {"notchDisks", &Prefs::notchDisks},
    {"notchTrashesDiskImages", &Prefs::notchTrashesDiskImages},
    {"notchNotifications", &Prefs::notchNotifications},
    {"notchCalls", &Prefs::notchCalls},
    {"notchHidesBanners", &Prefs::notchHidesBanners},
    {"notchLockScreen", &Prefs::notchLockScreen},
    {"notchGlass", &Prefs::notchGlass},
    {"panelSearch", &Prefs::panelSearch},
    {"panelNow", &Prefs::panelNow},
    {"panelNowPlaying", &Prefs::panelNowPlaying},
}};

struct TextListField {
    const char* key;
    std::optional<QStringList> Prefs::*field;
};

constexpr std::array<TextListField, 5> textListFields{{
    {"notchHiddenActivities", &Prefs::notchHiddenActivities},
    {"notchShortcuts", &Prefs::notchShortcuts},
    {"notchTabOrder", &Prefs::notchTabOrder},
    {"notchHiddenTabs", &Prefs::notchHiddenTabs},
    {"notchDropTiles", &Prefs::notchDropTiles},
}};

// Stops at the first value met twice; an empty list has no repeats. The element type needs a qHash
// overload, which ControlTile.h supplies for tiles.
template <typename T> bool hasRepeats(const QList<T>& values) {
    QSet<T> seen;
    for (const T& value : values) {
        if (seen.contains(value))
            return true;
        seen.insert(value);
    }
    return false;
}

// Both limits are inclusive. An empty list passes, but an empty text in it fails, since the length
// must be at least 1. Length is counted by userPerceivedLength, not by QString::size().
bool textsWithin(const QStringList& texts, qsizetype most, qsizetype longest) {
    if (texts.size() > most)
        return false;
    for (const QString& text : texts) {
        const qsizetype length = userPerceivedLength(text);
        if (length < 1 || length > longest)
            return false;
    }
    return true;
}

// The inverse of parseNames: keeps the list's order, and an empty list gives an empty array, not a
// missing value.
template <typename T, typename Name> QJsonArray namesOf(const QList<T>& values, Name name) {
    QJsonArray array;
    for (const T& value : values)
        array.append(name(value));
    return array;
}

// Reads a list of enumeration names; nothing when the value is not an array of known names.
template <typename T, typename Parse>
std::optional<QList<T>> parseNames(const QJsonValue& value, Parse parse) {
    // A missing key arrives here as an undefined value and fails like any other non-array, so
    // callers with an optional field test absent() first. An empty array succeeds with an empty
    // list.
    if (!value.isArray())
        return std::nullopt;
    QList<T> values;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isString())
            return std::nullopt;
        // One unknown name rejects the whole list instead of being skipped. Repeated names are
        // kept.
        const std::optional<T> parsed = parse(element.toString());
        if (!parsed)
            return std::nullopt;
        values.append(*parsed);
    }
    return values;
}

// The parse step accepts every string, so only a non-array or a non-string element can fail.
std::optional<QStringList> parseTexts(const QJsonValue& value) {
    return parseNames<QString>(value, [](const QString& text) { return std::optional<QString>(text); });
}

// An explicit JSON null counts the same as a key that is not there.
bool absent(const QJsonValue& value) {
    return value.isUndefined() || value.isNull();
}

} // namespace

// Unset optional fields are judged as empty lists or maps, which pass these tests, so a record
// that never chose them is not refused for it.
bool InterfacePreferences::isValid() const {
    if (version != currentVersion)
        return false;
    if (panelTiles.size() > mostTiles || hasRepeats(panelTiles))
        return false;
    const QList<ControlTile> home = homeTiles.value_or(QList<ControlTile>{});
    if (home.size() > mostTiles || hasRepeats(home))
        return false;
    const QMap<MenuBarValueKind, MenuBarLook> looks =
        menuBarLooks.value_or(QMap<MenuBarValueKind, MenuBarLook>{});
    if (looks.size() > mostMenuBarLooks)
        return false;
    for (const MenuBarLook& look : looks) {
        // The label has an upper limit only; unlike the texts checked by textsWithin, it may be
        // empty.
        if (userPerceivedLength(look.label.value_or(QString())) > longestLookLabel)
            return false;
        if (hasRepeats(look.providers.value_or(QStringList{})))
            return false;
    }
    if (hasRepeats(menuBarExtras.value_or(QList<MenuBarValueKind>{})))
        return false;
    if (!textsWithin(notchShortcuts.value_or(QStringList{}), mostNotchShortcuts, longestNotchShortcut))
        return false;
    if (!textsWithin(notchHiddenActivities.value_or(QStringList{}), mostHiddenActivities,
                     longestHiddenActivity))
        return false;
    // An unset delay is judged by its standard value. Both ends of the range are allowed.
    const double delay = notchHoverDelay.value_or(standardHoverDelay);
    return delay >= 0.0 && delay <= longestHoverDelay; // false for NaN as well
}

// A stored look is returned whole; its unset parts are not filled in from the standard look.
MenuBarLook InterfacePreferences::menuBarLook(MenuBarValueKind kind) const {
    if (menuBarLooks) {
        const auto stored = menuBarLooks->constFind(kind);
        if (stored != menuBarLooks->constEnd())
            return *stored;
    }
    return MenuBarLook::standard(kind);
}

// Adds tiles the record has not seen to the end of its layouts, so the user's order stays as it
// was. A record without seenTiles is taken to know the first eight, so windows and displays are
// added, while aiUsage and later tiles are not, as they do not join existing layouts.
InterfacePreferences InterfacePreferences::migratingTiles() const {
    using T = ControlTile;
    // Records from before tiles were tracked had seen the first eight tiles of the catalogue.
    const QList<T> seen = seenTiles.value_or(QList<T>{T::keepAwake, T::microphone, T::sound, T::capture,
                                                      T::clipboard, T::battery, T::system, T::shelf});
    QList<T> unseen;
    for (T tile : allControlTiles()) {
        if (!seen.contains(tile) && controlTileJoinsExistingLayouts(tile))
            unseen.append(tile);
    }
    InterfacePreferences migrated = *this;
    for (T tile : unseen) {
        if (!migrated.panelTiles.contains(tile))
            migrated.panelTiles.append(tile);
        // An unset home layout stays unset; filling it in here would turn a default into a choice.
        if (migrated.homeTiles && !migrated.homeTiles->contains(tile))
            migrated.homeTiles->append(tile);
    }
    // Marks all 17 tiles as seen, including those that were not added. Without this, a tile the
    // user removed after one migration would come back at the next.
    migrated.seenTiles = QList<T>(allControlTiles().begin(), allControlTiles().end());
    return migrated;
}

QByteArray InterfacePreferences::toJson() const {
    QJsonObject object;
    object.insert(QStringLiteral("version"), version);
    object.insert(QStringLiteral("notchEnabled"), notchEnabled);
    object.insert(QStringLiteral("notchPresence"), notchPresenceName(notchPresence));
    object.insert(QStringLiteral("notchOnDisplaysWithoutNotch"), notchOnDisplaysWithoutNotch);
    for (const SwitchField& entry : switchFields) {
        // Tests whether the switch is set, not whether it is on: a stored false is written too and
        // stays distinct from an absent key.
        if (this->*entry.field)
            object.insert(QLatin1StringView(entry.key), *(this->*entry.field));
    }
    for (const TextListField& entry : textListFields) {
        if (this->*entry.field) {
            object.insert(QLatin1StringView(entry.key), QJsonArray::fromStringList(*(this->*entry.field)));
        }
    }
    if (notchScreen)
        object.insert(QStringLiteral("notchScreen"), notchScreenName(*notchScreen));
    if (notchHoverDelay)
        object.insert(QStringLiteral("notchHoverDelay"), *notchHoverDelay);
    // Written even when empty, because fromJson requires the key; homeTiles below may be left out.
    object.insert(QStringLiteral("panelTiles"), namesOf(panelTiles, controlTileName));
    if (homeTiles)
        object.insert(QStringLiteral("homeTiles"), namesOf(*homeTiles, controlTileName));
    if (menuBarLooks) {
        QJsonObject looks;
        for (auto look = menuBarLooks->cbegin(); look != menuBarLooks->cend(); ++look) {
            looks.insert(menuBarValueKindName(look.key()), look.value().toJson());
        }
        object.insert(QStringLiteral("menuBarLooks"), looks);
    }
    if (menuBarExtras)
        object.insert(QStringLiteral("menuBarExtras"), namesOf(*menuBarExtras, menuBarValueKindName));
    // Required when reading as well, so no hidden pages is stored as an empty array.
    object.insert(QStringLiteral("hiddenDestinations"), namesOf(hiddenDestinations, destinationName));
    if (favoriteDestinations) {
        object.insert(QStringLiteral("favoriteDestinations"),
                      namesOf(*favoriteDestinations, destinationName));
    }
    if (seenTiles)
        object.insert(QStringLiteral("seenTiles"), namesOf(*seenTiles, controlTileName));
    // A JSON object keeps its keys sorted, so the compact form is the sorted one.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Returns either a complete record or a message, never a half-filled record. Unknown keys are
// ignored.
std::expected<InterfacePreferences, QString> InterfacePreferences::fromJson(const QByteArray& data) {
    const auto unreadable = [](const char* what) {
        return std::unexpected(QStringLiteral("The saved interface choices could not be read: %1.")
                                   .arg(QLatin1StringView(what)));
    };
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return unreadable("they are not a JSON object");
    const QJsonObject object = document.object();
    // A key that is not in the object gives an undefined value, which absent() and the type checks
    // below rely on.
    const auto field = [&object](const char* key) {
        return object.value(QLatin1StringView(key));
    };

    InterfacePreferences record;
    const QJsonValue version = field("version");
    const double versionNumber = version.toDouble();
    if (!version.isDouble() || versionNumber != std::trunc(versionNumber) || std::abs(versionNumber) > 1e9)
        return unreadable("the version is missing or not a whole number");
    record.version = static_cast<int>(versionNumber);

    const QJsonValue notchEnabled = field("notchEnabled");
    const QJsonValue withoutNotch = field("notchOnDisplaysWithoutNotch");
    if (!notchEnabled.isBool() || !withoutNotch.isBool())
        return unreadable("a required switch is missing");
    record.notchEnabled = notchEnabled.toBool();
    record.notchOnDisplaysWithoutNotch = withoutNotch.toBool();

    // A value that is not a string ends up as nullopt, just like an unknown name, so one test
    // covers both.
    const QJsonValue presence = field("notchPresence");
    const std::optional<NotchPresence> parsedPresence =
        presence.isString() ? notchPresenceFromName(presence.toString()) : std::nullopt;
    if (!parsedPresence)
        return unreadable("the island's presence is missing or unknown");
    record.notchPresence = *parsedPresence;

    for (const SwitchField& entry : switchFields) {
        const QJsonValue value = field(entry.key);
        if (absent(value)) {
            record.*entry.field = std::nullopt;
        } else if (value.isBool()) {
            record.*entry.field = value.toBool();
        } else {
            return unreadable("a switch is not a Boolean");
        }
    }
    for (const TextListField& entry : textListFields) {
        const QJsonValue value = field(entry.key);
        // Leaves the field as a newly made record has it, whereas the switches above are reset to
        // unset.
        if (absent(value))
            continue;
        std::optional<QStringList> texts = parseTexts(value);
        if (!texts)
            return unreadable("a list of names is not a list of texts");
        record.*entry.field = std::move(texts);
    }

    const QJsonValue screen = field("notchScreen");
    if (!absent(screen)) {
        // The key is present at this point, so nullopt can only mean a wrong type or an unknown
        // name, and must not pass as "not chosen".
        record.notchScreen = screen.isString() ? notchScreenFromName(screen.toString()) : std::nullopt;
        if (!record.notchScreen)
            return unreadable("the island's display is unknown");
    }
    const QJsonValue delay = field("notchHoverDelay");
    if (!absent(delay)) {
        if (!delay.isDouble())
            return unreadable("the hover delay is not a number");
        record.notchHoverDelay = delay.toDouble();
    }

    const std::optional<QList<ControlTile>> panel =
        parseNames<ControlTile>(field("panelTiles"), controlTileFromName);
    if (!panel)
        return unreadable("the panel tiles are missing or name an unknown tile");
    record.panelTiles = *panel;
    // Both lists follow the same rule, so the loop writes through a pointer to each field. A
    // seenTiles left unset here is what later makes migratingTiles assume the first eight tiles.
    for (const auto& [key, target] :
         {std::pair{"homeTiles", &record.homeTiles}, std::pair{"seenTiles", &record.seenTiles}}) {
        const QJsonValue value = field(key);
        if (absent(value)) {
            *target = std::nullopt;
            continue;
        }
        *target = parseNames<ControlTile>(value, controlTileFromName);
        if (!*target)
            return unreadable("a list of tiles names an unknown tile");
    }

    const QJsonValue looks = field("menuBarLooks");
    if (!absent(looks)) {
        if (!looks.isObject())
            return unreadable("the tray item looks are not an object");
        QMap<MenuBarValueKind, MenuBarLook> parsed;
        const QJsonObject looksObject = looks.toObject();
        for (auto look = looksObject.constBegin(); look != looksObject.constEnd(); ++look) {
            const std::optional<MenuBarValueKind> kind = menuBarValueKindFromName(look.key());
            if (!kind || !look.value().isObject())
                return unreadable("a tray item look names an unknown item");
            // The look reads its own fields, and its error is passed on as it stands, without the
            // sentence that unreadable() puts around the others.
            std::expected<MenuBarLook, QString> decoded = MenuBarLook::fromJson(look.value().toObject());
            if (!decoded)
                return std::unexpected(decoded.error());
            parsed.insert(*kind, *decoded);
        }
        // An empty object gives a set but empty map, distinct from an unset one, though
        // menuBarLook answers with the standard look in both cases.
        record.menuBarLooks = parsed;
    }
    const QJsonValue extras = field("menuBarExtras");
    if (!absent(extras)) {
        record.menuBarExtras = parseNames<MenuBarValueKind>(extras, menuBarValueKindFromName);
        if (!record.menuBarExtras)
            return unreadable("the tray items name an unknown item");
    }

    // Not guarded by absent(): a missing key is an error here, while the favourites below may be
    // missing.
    const std::optional<QList<TalvornDestination>> hidden =
        parseNames<TalvornDestination>(field("hiddenDestinations"), destinationFromName);
    if (!hidden)
        return unreadable("the hidden pages are missing or name an unknown page");
    record.hiddenDestinations = *hidden;
    const QJsonValue favorites = field("favoriteDestinations");
    if (!absent(favorites)) {
        record.favoriteDestinations = parseNames<TalvornDestination>(favorites, destinationFromName);
        if (!record.favoriteDestinations)
            return unreadable("the favourite pages name an unknown page");
    }
    return record;
}

} // namespace talvorn
