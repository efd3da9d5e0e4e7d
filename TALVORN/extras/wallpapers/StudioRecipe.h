#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <expected>
#include <optional>

namespace talvorn {

// The five looks the wallpaper studio makes, in the order they are offered. The stored form of one is
// its lower-case name, and only that: "Glass" names no style.
enum class StudioStyle { glass, matte, aurora, painted, words };

inline constexpr std::array<StudioStyle, 5> studioStyles{StudioStyle::glass, StudioStyle::matte, StudioStyle::aurora,
                                                         StudioStyle::painted, StudioStyle::words};

QString studioStyleName(StudioStyle style);
std::optional<StudioStyle> studioStyleNamed(const QString& name);
// The name shown to the user, which also begins the names of the files the studio saves.
QString studioStyleTitle(StudioStyle style);
QString studioStyleSymbol(StudioStyle style);
// One line under the title: what the look is like.
QString studioStyleSummary(StudioStyle style);

// One opaque colour of a palette: gamma-encoded sRGB components as read, neither clamped nor rounded.
// Equal when every component is (so 0 and -0 are the same colour, and hash alike).
struct StudioColor {
    double r = 0;
    double g = 0;
    double b = 0;

    // Six hexadecimal digits, spaces and tabs around them and every "#" ignored; black for any other
    // text, never nothing.
    static StudioColor fromHex(const QString& text);
    // "#" and two upper-case digits a component, each rounded to the nearest of 0…255, halves away from
    // zero.
    QString hexString() const;
    // How light the colour looks, on the stored components: what orders colours and tells a light
    // ground from a dark one.
    double luminance() const { return 0.2126 * r + 0.7152 * g + 0.0722 * b; }

    // {"r": …, "g": …, "b": …}.
    QJsonObject toJson() const;
    // The same as JSON text, the members in that order.
    QByteArray encoded() const;
    // All three keys are needed and must hold numbers; other keys are passed over.
    static std::expected<StudioColor, QString> fromJson(const QJsonObject& object);

    friend bool operator==(const StudioColor&, const StudioColor&) = default;
};

size_t qHash(const StudioColor& color, size_t seed = 0) noexcept;

// A named list of colours; the first is the ground that several looks paint first. Identified by its
// id; equal when id, name and every colour in order are.
struct StudioPalette {
    QString id;
    QString name;
    QList<StudioColor> colors;

    static inline const QString customID = QStringLiteral("custom");

    // The eight built-in palettes, made once: Sunset first, Graphite (id "mono") last.
    static const QList<StudioPalette>& builtIn();
    // The first built-in palette with that id, and Sunset when none has it.
    static const StudioPalette& named(const QString& id);

    friend bool operator==(const StudioPalette&, const StudioPalette&) = default;
};

size_t qHash(const StudioPalette& palette, size_t seed = 0) noexcept;

// Everything that decides one studio picture. The same recipe at the same size always gives the same
// picture; the card takes a change to any field, one colour or one character included, as a new
// preview. The palette is carried whole, so a later change to the one it came from leaves it alone.
struct StudioRecipe {
    StudioStyle style = StudioStyle::glass;
    StudioPalette palette;
    quint64 seed = 0;
    // Drawn by the words look only, kept by every recipe.
    QString text;

    friend bool operator==(const StudioRecipe&, const StudioRecipe&) = default;
};

size_t qHash(const StudioRecipe& recipe, size_t seed = 0) noexcept;

} // namespace talvorn
