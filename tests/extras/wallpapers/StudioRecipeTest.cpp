#include "TALVORN/extras/wallpapers/StudioRecipe.h"

#include <QJsonDocument>
#include <QSet>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

TEST(StudioRecipe, styleNamesAreExactlyTheFiveLowerCaseOnes) {
    ASSERT_EQ(studioStyles.size(), 5u);
    EXPECT_EQ(studioStyleNamed(QStringLiteral("words")), StudioStyle::words);
    EXPECT_EQ(studioStyleNamed(QStringLiteral("Words")), std::nullopt);
    EXPECT_EQ(studioStyleNamed(QString()), std::nullopt);
    for (StudioStyle style : studioStyles)
        EXPECT_EQ(studioStyleNamed(studioStyleName(style)), style);
    EXPECT_EQ(studioStyleTitle(StudioStyle::painted), QStringLiteral("Painted"));
    EXPECT_EQ(studioStyleSummary(StudioStyle::aurora), QStringLiteral("Bright ribbons of light on dark"));
}

TEST(StudioRecipe, hexTextReadsSixDigitsAndEverythingElseIsBlack) {
    const StudioColor black;
    const struct {
        const char* text;
        StudioColor expected;
    } cases[] = {
        {"#FF6B6B", {1, 107 / 255.0, 107 / 255.0}},
        {"FF6B6B", {1, 107 / 255.0, 107 / 255.0}},
        {" \t#e0142e\t ", {224 / 255.0, 20 / 255.0, 46 / 255.0}},
        {"##E0#142E", {224 / 255.0, 20 / 255.0, 46 / 255.0}},
        {"#E014", black},
        {"#FFF", black},
        {"purple", black},
        {"#FF6B6G", black},
        {"", black},
        {"#FF6B6B\n", black},
    };
    for (const auto& test : cases)
        EXPECT_EQ(StudioColor::fromHex(QString::fromUtf8(test.text)), test.expected) << test.text;
    EXPECT_EQ(StudioColor::fromHex(QStringLiteral("#0B1F3A")).hexString(), QStringLiteral("#0B1F3A"));
    EXPECT_EQ(StudioColor{}.hexString(), QStringLiteral("#000000"));
    EXPECT_EQ((StudioColor{0.5, 1.2, -0.1}).hexString(), QStringLiteral("#80FF00")) << "halves round away from zero";
}

TEST(StudioRecipe, theEightBuiltInPalettesAndTheirLookUp) {
    const auto& palettes = StudioPalette::builtIn();
    ASSERT_EQ(palettes.size(), 8);
    for (const StudioPalette& palette : palettes)
        EXPECT_EQ(palette.colors.size(), 5) << palette.id.toStdString();
    EXPECT_EQ(palettes.front().id, QStringLiteral("sunset"));
    EXPECT_EQ(palettes.front().colors[1], StudioColor::fromHex(QStringLiteral("#FF6B6B")));
    EXPECT_EQ(StudioPalette::named(QStringLiteral("mono")).name, QStringLiteral("Graphite"));
    EXPECT_EQ(StudioPalette::named(QStringLiteral("lava")).name, QStringLiteral("Sunset"));
    EXPECT_EQ(&StudioPalette::builtIn(), &palettes) << "made once";
}

TEST(StudioRecipe, equalityAndHashCoverEveryFieldAndTakeMinusZeroAsZero) {
    const StudioColor zero{0, 0.5, 1};
    const StudioColor minusZero{-0.0, 0.5, 1};
    EXPECT_EQ(zero, minusZero);
    EXPECT_EQ(qHash(zero), qHash(minusZero));

    StudioPalette palette = StudioPalette::named(QStringLiteral("ocean"));
    const StudioRecipe recipe{StudioStyle::glass, palette, 42, QStringLiteral("Stay curious.")};
    StudioRecipe same = recipe;
    EXPECT_EQ(recipe, same);
    EXPECT_EQ(qHash(recipe), qHash(same));
    palette.colors[2].g += 1.0 / 255;
    EXPECT_EQ(recipe.palette, StudioPalette::named(QStringLiteral("ocean"))) << "the recipe holds its own copy";

    StudioRecipe text = recipe;
    text.text += QLatin1Char(' ');
    StudioRecipe colour = recipe;
    colour.palette.colors[0].b = 0.5;
    StudioRecipe seed = recipe;
    seed.seed = 43;
    StudioRecipe style = recipe;
    style.style = StudioStyle::matte;
    StudioRecipe name = recipe;
    name.palette.name = QStringLiteral("Sea");
    const QSet<StudioRecipe> all{recipe, text, colour, seed, style, name};
    EXPECT_EQ(all.size(), 6) << "a change to any field, even of a style that ignores the text, is a new recipe";
}

TEST(StudioRecipe, aColoursJsonFormNeedsItsThreeNumbers) {
    const StudioColor color{0.043, 0.122, 0.227};
    EXPECT_EQ(color.encoded(), QByteArray(R"({"r":0.043,"g":0.122,"b":0.227})"));
    EXPECT_EQ(QJsonDocument::fromJson(color.encoded()).object(), color.toJson());
    EXPECT_EQ(StudioColor::fromJson(color.toJson()), color);
    const auto read = [](const char* json) { return StudioColor::fromJson(QJsonDocument::fromJson(json).object()); };
    EXPECT_FALSE(read(R"({"r":1,"g":0})")) << "no b";
    EXPECT_FALSE(read(R"({"r":1,"g":0,"b":"0"})")) << "b not a number";
    EXPECT_EQ(read(R"({"r":1,"g":0,"b":0.5,"a":1})"), (StudioColor{1, 0, 0.5})) << "other keys are passed over";
}

} // namespace
} // namespace talvorn
