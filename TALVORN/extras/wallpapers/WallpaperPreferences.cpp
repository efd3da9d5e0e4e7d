/*
 * Turns the wallpaper choices into one compact JSON record and back, and derives the list of
 * collections from them. Loading runs in two stages: decoding is lenient and replaces single
 * unreadable fields by their defaults, then validation is strict and refuses the whole record. The
 * small readers at the top each answer with a value or nothing, which lets decoding fall back
 * field by field. Nothing here writes to the stored defaults; encoding only returns the bytes.
 */
#include "TALVORN/extras/wallpapers/WallpaperPreferences.h"

#include "platform/defaults/Defaults.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

namespace talvorn {
namespace {

// The lookup by name searches only this list, so a new fit has to be added here as well as to the
// naming switch, or its stored name won't be read back.
constexpr WallpaperFit allFits[] = {WallpaperFit::fill, WallpaperFit::fit, WallpaperFit::stretch, WallpaperFit::center};

bool isHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The limit counts entries, while the length of a path is measured in UTF-8 bytes, not in QString
// units: "/é" is two units but three bytes. An empty list passes.
bool validPaths(const QStringList& paths, qsizetype limit) {
    return paths.size() <= limit && std::ranges::all_of(paths, [](const QString& path) {
               return path.startsWith(u'/') && path.toUtf8().size() <= WallpaperPreferences::pathByteLimit;
           });
}

// A list of texts, or nothing when the value is anything else (then the field keeps its default).
std::optional<QStringList> texts(const QJsonValue& value) {
    if (!value.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue& entry : value.toArray()) {
        // One entry that isn't text rejects the whole list rather than being skipped, so a list is
        // never shortened silently.
        if (!entry.isString())
            return std::nullopt;
        list.append(entry.toString());
    }
    return list;
}

std::optional<bool> truth(const QJsonValue& value) {
    return value.isBool() ? std::optional(value.toBool()) : std::nullopt;
}

std::optional<QString> text(const QJsonValue& value) {
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

std::optional<qint64> whole(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Within 1e15 a double holds every whole number exactly and the cast to qint64 can't overflow.
    // 60.0 gives 60; 60.5 gives nothing.
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > 1e15)
        return std::nullopt;
    return static_cast<qint64>(number);
}

QJsonArray array(const QStringList& list) {
    QJsonArray made;
    for (const QString& entry : list)
        made.append(entry);
    return made;
}

} // namespace

QString wallpaperFitName(WallpaperFit fit) {
    switch (fit) {
    case WallpaperFit::fill:
        return QStringLiteral("fill");
    case WallpaperFit::fit:
        return QStringLiteral("fit");
    case WallpaperFit::stretch:
        return QStringLiteral("stretch");
    case WallpaperFit::center:
        return QStringLiteral("center");
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return QStringLiteral("fill");
}

std::optional<WallpaperFit> wallpaperFitNamed(const QString& name) {
    for (const WallpaperFit fit : allFits)
        if (wallpaperFitName(fit) == name)
            return fit;
    return std::nullopt;
}

// The enumerators' values are the minutes themselves, so 180 finds threeHours and 45 finds
// nothing.
std::optional<WallpaperInterval> wallpaperIntervalOf(qint64 minutes) {
    for (const WallpaperInterval interval : {WallpaperInterval::quarter, WallpaperInterval::hour,
                                             WallpaperInterval::threeHours, WallpaperInterval::day})
        if (static_cast<qint64>(interval) == minutes)
            return interval;
    return std::nullopt;
}

std::optional<QColor> wallpaperColor(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    QString digits = text.mid(start, end - start);
    // This drops the sign wherever it stands, not just in front. " #0E8C80 " leaves "0E8C80" and
    // is read; "#FFF" leaves three digits and is refused.
    digits.remove(u'#');
    if (digits.size() != 6 || !std::ranges::all_of(digits, isHexDigit))
        return std::nullopt;
    // The digits were checked above, so the conversion can't fail. 0x0E8C80 splits into red 14,
    // green 140 and blue 128.
    const uint value = digits.toUInt(nullptr, 16);
    return QColor::fromRgb(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
}

QString wallpaperColorText(const QColor& color) {
    const QColor rgb = color.toRgb();
    // Each component is padded to two digits, so red 14 becomes "0e" and not "e"; the upper-casing
    // runs last, over the finished text.
    return QStringLiteral("#%1%2%3")
        .arg(rgb.red(), 2, 16, QLatin1Char('0'))
        .arg(rgb.green(), 2, 16, QLatin1Char('0'))
        .arg(rgb.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

bool WallpaperPreferences::isValid() const {
    return validPaths(folders, folderLimit) && validPaths(favorites, favoriteLimit) && validPaths(recent, recentLimit)
           && wallpaperColor(color).has_value();
}

QByteArray WallpaperPreferences::encoded() const {
    QJsonObject object{
        {QStringLiteral("folders"), array(folders)},
        {QStringLiteral("favorites"), array(favorites)},
        {QStringLiteral("recent"), array(recent)},
        {QStringLiteral("fit"), wallpaperFitName(fit)},
        {QStringLiteral("color"), color},
        {QStringLiteral("sameOnAllDisplays"), sameOnAllDisplays},
        {QStringLiteral("rotates"), rotates},
        {QStringLiteral("interval"), static_cast<qint64>(interval)},
        {QStringLiteral("rotationCollection"), rotationCollection},
        {QStringLiteral("shuffle"), shuffle},
        {QStringLiteral("followsAppearance"), followsAppearance},
    };
    // An unset picture leaves its key out, and decoding reads a missing key back as unset, so the
    // two states survive a round trip.
    if (light)
        object.insert(QStringLiteral("light"), *light);
    if (dark)
        object.insert(QStringLiteral("dark"), *dark);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<WallpaperPreferences> WallpaperPreferences::decoded(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    WallpaperPreferences read;
    // A missing key yields an undefined value, which none of the readers accept, so it takes the
    // same path to the default as a value of the wrong type.
    const auto field = [&object](const char* key) { return object.value(QLatin1String(key)); };
    read.folders = texts(field("folders")).value_or(read.folders);
    read.favorites = texts(field("favorites")).value_or(read.favorites);
    read.recent = texts(field("recent")).value_or(read.recent);
    if (const auto name = text(field("fit")))
        read.fit = wallpaperFitNamed(*name).value_or(read.fit);
    read.color = text(field("color")).value_or(read.color);
    read.sameOnAllDisplays = truth(field("sameOnAllDisplays")).value_or(read.sameOnAllDisplays);
    read.rotates = truth(field("rotates")).value_or(read.rotates);
    // Two checks in a row: 45 is a whole number but no known interval, so the default hour stays,
    // just as it does for "45" written as text.
    if (const auto minutes = whole(field("interval")))
        read.interval = wallpaperIntervalOf(*minutes).value_or(read.interval);
    read.rotationCollection = text(field("rotationCollection")).value_or(read.rotationCollection);
    read.shuffle = truth(field("shuffle")).value_or(read.shuffle);
    read.followsAppearance = truth(field("followsAppearance")).value_or(read.followsAppearance);
    read.light = text(field("light"));
    read.dark = text(field("dark"));
    return read;
}

WallpaperPreferences WallpaperPreferences::load(const platform::Defaults& defaults) {
    const std::optional<QVariant> stored = defaults.value(storageKey);
    if (!stored || !stored->canConvert<QByteArray>())
        return {};
    const std::optional<WallpaperPreferences> read = decoded(stored->toByteArray());
    // Unlike a single unreadable field, a broken limit costs the whole record: 33 folders bring
    // back the defaults for everything, favourites included.
    if (!read || !read->isValid())
        return {};
    return *read;
}

QStringList systemWallpaperFolders() {
    return {QStringLiteral("/usr/share/backgrounds"), QStringLiteral("/usr/share/wallpapers")};
}

QList<WallpaperCollection> wallpaperCollections(const WallpaperPreferences& preferences) {
    // The favourites carry no folders, because their pictures are listed in the record itself.
    QList<WallpaperCollection> collections{
        {WallpaperCollection::favoritesID, QStringLiteral("Favorites"), WallpaperCollection::Kind::favorites, {}},
        {WallpaperCollection::systemID, QStringLiteral("System"), WallpaperCollection::Kind::system,
         systemWallpaperFolders()},
    };
    for (const QString& folder : preferences.folders) {
        // Its own name, as a file manager shows it; the root has none.
        const QString name = QFileInfo(QDir::cleanPath(folder)).fileName();
        // The id keeps the path as stored, while the name comes from the cleaned one: "/srv/art/"
        // is shown as "art". For "/" the name is empty, so the path stands in for it.
        collections.append({folder, name.isEmpty() ? folder : name, WallpaperCollection::Kind::folder, {folder}});
    }
    return collections;
}

} // namespace talvorn
