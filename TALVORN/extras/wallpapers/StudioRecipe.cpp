/*
 * Supplies the fixed styles and palettes a studio recipe is built from, and converts and hashes
 * its parts. Style names, titles, symbols and summaries come from one table indexed by the style's
 * value. Colours hold components as doubles, nominally 0 to 1, and turn into hex text or JSON; hex
 * rounds to 8 bits while JSON keeps the value. The hash functions build on each other: a recipe's
 * hash takes in its palette's, which takes in that of each colour.
 */
#include "TALVORN/extras/wallpapers/StudioRecipe.h"

#include "TALVORN/extras/wallpapers/WallpaperPreferences.h"

#include <QHashFunctions>
#include <QJsonValue>
#include <QLocale>
#include <cmath>

namespace talvorn {

namespace {

struct StyleLook {
    StudioStyle style;
    const char* name;
    const char* title;
    const char* symbol;
    const char* summary;
};

// The rows must stay in the order of the enum's values, counted from 0, because look() uses the
// value as an index. A new style needs its row at the matching place.
constexpr StyleLook styleLooks[] = {
    {StudioStyle::glass, "glass", "Glass", "circle.hexagongrid.fill", "Frosted glass shapes over soft colour"},
    {StudioStyle::matte, "matte", "Matte", "circle.lefthalf.filled", "Calm colour with a fine grain, like paper"},
    {StudioStyle::aurora, "aurora", "Aurora", "sparkles", "Bright ribbons of light on dark"},
    {StudioStyle::painted, "painted", "Painted", "paintbrush.pointed.fill", "Thick brush strokes, like an oil painting"},
    {StudioStyle::words, "words", "Words", "quote.opening", "A line that keeps you going"},
};

// No search and no range check: the style has to be one that has a row in the table.
const StyleLook& look(StudioStyle style) {
    return styleLooks[static_cast<int>(style)];
}

// -0 and 0 are one colour, so they feed the hash alike.
size_t hashComponent(double value, size_t seed) {
    return ::qHash(value == 0 ? 0.0 : value, seed);
}

// Rounded, then clamped: 0.5 gives 127.5 and so 128, 1.2 gives 306 and so 255, and -0.1 gives 0.
int hexComponent(double value) {
    return int(std::clamp(std::round(value * 255), 0.0, 255.0));
}

} // namespace

QString studioStyleName(StudioStyle style) {
    return QString::fromLatin1(look(style).name);
}

// The match is exact, including case: "glass" is found, "Glass" is not.
std::optional<StudioStyle> studioStyleNamed(const QString& name) {
    for (const StyleLook& entry : styleLooks)
        if (name == QLatin1String(entry.name))
            return entry.style;
    return std::nullopt;
}

QString studioStyleTitle(StudioStyle style) {
    return QString::fromLatin1(look(style).title);
}

QString studioStyleSymbol(StudioStyle style) {
    return QString::fromLatin1(look(style).symbol);
}

QString studioStyleSummary(StudioStyle style) {
    return QString::fromLatin1(look(style).summary);
}

// Text that wallpaperColor can't read gives a default StudioColor and no error, so a caller can't
// tell the two apart. A readable channel of 128 becomes 128 / 255, about 0.502.
StudioColor StudioColor::fromHex(const QString& text) {
    const std::optional<QColor> color = wallpaperColor(text);
    if (!color)
        return {};
    return {color->red() / 255.0, color->green() / 255.0, color->blue() / 255.0};
}

// Each component is padded to two digits, so 1, 0.5 and 0 give "#FF8000". Values outside 0 to 1
// are clamped and don't survive a round trip.
QString StudioColor::hexString() const {
    return QStringLiteral("#%1%2%3")
        .arg(hexComponent(r), 2, 16, QLatin1Char('0'))
        .arg(hexComponent(g), 2, 16, QLatin1Char('0'))
        .arg(hexComponent(b), 2, 16, QLatin1Char('0'))
        .toUpper();
}

QJsonObject StudioColor::toJson() const {
    return QJsonObject{{QStringLiteral("r"), r}, {QStringLiteral("g"), g}, {QStringLiteral("b"), b}};
}

// Written by hand to fix the key order as r, g, b, where QJsonObject would sort the keys. Each
// number uses the fewest digits that read back as the same double, so 0.5, 0 and 1 give
// {"r":0.5,"g":0,"b":1}. JSON has no infinity or NaN; they become null, which fromJson refuses.
QByteArray StudioColor::encoded() const {
    const auto number = [](double value) {
        return std::isfinite(value) ? QByteArray::number(value, 'g', QLocale::FloatingPointShortest) : QByteArray("null");
    };
    return "{\"r\":" + number(r) + ",\"g\":" + number(g) + ",\"b\":" + number(b) + "}";
}

std::expected<StudioColor, QString> StudioColor::fromJson(const QJsonObject& object) {
    StudioColor color;
    // Checked in the order r, g, b, and the first fault ends the read. Other keys are ignored, and
    // numbers outside 0 to 1 are accepted as they are.
    for (auto [key, field] : {std::pair{"r", &color.r}, std::pair{"g", &color.g}, std::pair{"b", &color.b}}) {
        const QJsonValue value = object.value(QLatin1String(key));
        // A missing key is told apart from a null, which gets the "not a number" message.
        if (value.isUndefined())
            return std::unexpected(QStringLiteral("The colour has no “%1” component.").arg(QLatin1String(key)));
        if (!value.isDouble())
            return std::unexpected(QStringLiteral("The colour's “%1” component is not a number.").arg(QLatin1String(key)));
        *field = value.toDouble();
    }
    return color;
}

// Each component's hash seeds the next, so the same values in another order generally hash
// differently.
size_t qHash(const StudioColor& color, size_t seed) noexcept {
    return hashComponent(color.b, hashComponent(color.g, hashComponent(color.r, seed)));
}

const QList<StudioPalette>& StudioPalette::builtIn() {
    // Built on the first call and kept until the program ends, so references into the list stay
    // valid.
    static const QList<StudioPalette> palettes = [] {
        struct Row {
            const char* id;
            const char* name;
            std::array<const char*, 5> colors;
        };
        // The id is what named() looks up, and it can differ from the shown name: "mono" is shown
        // as "Graphite". The first row is also the fallback for unknown ids.
        constexpr Row rows[] = {
            {"sunset", "Sunset", {"#1B1035", "#FF6B6B", "#FFB86B", "#C850C0", "#4158D0"}},
            {"ocean", "Ocean", {"#031A2F", "#0B5FA5", "#1FB6FF", "#7AE7C7", "#12406E"}},
            {"forest", "Forest", {"#0B1F14", "#1F6F4A", "#7FB069", "#E6AA68", "#2E5A43"}},
            {"berry", "Berry", {"#1A0B1E", "#8E2DE2", "#FF4D8D", "#FF9A8B", "#4A00E0"}},
            {"night", "Night", {"#05060F", "#1B2A6B", "#5B2A86", "#00B3A4", "#15205A"}},
            {"sand", "Sand", {"#E9DFD3", "#C9A882", "#A67C63", "#F4EDE4", "#8C6B58"}},
            {"candy", "Candy", {"#FFE3F1", "#FFB3D9", "#B5E8FF", "#FFF3B0", "#CBB7FF"}},
            {"mono", "Graphite", {"#0E0E10", "#3A3A40", "#8A8A94", "#D9D9DE", "#1F1F24"}},
        };
        QList<StudioPalette> made;
        for (const Row& row : rows) {
            StudioPalette palette{QString::fromLatin1(row.id), QString::fromLatin1(row.name), {}};
            for (const char* hex : row.colors)
                palette.colors.append(StudioColor::fromHex(QString::fromLatin1(hex)));
            made.append(std::move(palette));
        }
        return made;
    }();
    return palettes;
}

const StudioPalette& StudioPalette::named(const QString& id) {
    const QList<StudioPalette>& palettes = builtIn();
    for (const StudioPalette& palette : palettes)
        if (palette.id == id)
            return palette;
    // An unknown id gives the first palette, "sunset", so callers get a usable palette in every
    // case.
    return palettes.front();
}

size_t qHash(const StudioPalette& palette, size_t seed) noexcept {
    seed = ::qHash(palette.name, ::qHash(palette.id, seed));
    // The global qHash is named explicitly because the overloads in this namespace hide it for
    // plain numbers.
    seed = ::qHash(palette.colors.size(), seed);
    for (const StudioColor& color : palette.colors)
        seed = qHash(color, seed);
    return seed;
}

size_t qHash(const StudioRecipe& recipe, size_t seed) noexcept {
    // The style goes in by its name, so reordering the enum together with its table leaves this
    // part of the hash unchanged.
    seed = ::qHash(studioStyleName(recipe.style), seed);
    seed = qHash(recipe.palette, seed);
    // The recipe's own seed is data here; the parameter of the same name carries the running hash.
    seed = ::qHash(recipe.seed, seed);
    return ::qHash(recipe.text, seed);
}

} // namespace talvorn
