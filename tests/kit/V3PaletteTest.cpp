/*
 * Checks the kit's design tokens, namely adaptive colours, fonts and animation timings, against
 * fixed expected values. The colour tests resolve an AdaptiveColor for shared appearance states,
 * light or dark with or without increased contrast, and mostly compare the result as hex text. The
 * KitFontTest cases change the application font, which belongs to the whole process, so they save
 * it first and put it back last for the tests that follow. The motion tests sample the spring
 * curve and configure a QVariantAnimation without starting it.
 */
#include "TALVORN/kit/V3Palette.h"

#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/V3Motion.h"
#include "platform/appearance/Appearance.h"
#include "tests/support/TestSupport.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QVariantAnimation>

using talvorn::AdaptiveColor;
using talvorn::V3Motion;
using talvorn::V3Palette;
using talvorn::platform::AppearanceState;
using talvorn::platform::ColorScheme;

namespace {

AppearanceState appearance(ColorScheme scheme, bool increasedContrast) {
    AppearanceState state;
    state.colorScheme = scheme;
    state.increasedContrast = increasedContrast;
    return state;
}

const AppearanceState light = appearance(ColorScheme::light, false);
const AppearanceState dark = appearance(ColorScheme::dark, false);
const AppearanceState lightHighContrast = appearance(ColorScheme::light, true);
const AppearanceState darkHighContrast = appearance(ColorScheme::dark, true);

// HexRgb leaves the alpha out, so opaque white and faint white both give "#FFFFFF"; a test that
// cares about opacity has to check alpha separately. QColor::name returns lower-case digits, hence
// toUpper to match the tables.
QString hex(const QColor& color) {
    return color.name(QColor::HexRgb).toUpper();
}

} // namespace

TEST(V3PaletteTest, AdaptiveColorsResolvePerAppearance) {
    struct Case {
        const AdaptiveColor& color;
        const char* light;
        const char* dark;
        const char* lightHighContrast;
        const char* darkHighContrast;
    };
    const Case cases[] = {
        {V3Palette::surface(), "#FFFFFF", "#2A2A2E", "#FFFFFF", "#232327"},
        {V3Palette::track(), "#F0F0F5", "#3A3A40", "#E4E4EA", "#46464D"},
        {V3Palette::hover(), "#F5F4FA", "#333238", "#EAE8F2", "#3C3B42"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hex(c.color.resolve(light)), c.light);
        EXPECT_EQ(hex(c.color.resolve(dark)), c.dark);
        EXPECT_EQ(hex(c.color.resolve(lightHighContrast)), c.lightHighContrast);
        EXPECT_EQ(hex(c.color.resolve(darkHighContrast)), c.darkHighContrast);
        // The hex text cannot show transparency, so opacity is checked here on its own.
        EXPECT_EQ(c.color.resolve(dark).alpha(), 255);
    }
}

TEST(V3PaletteTest, AnAdaptiveColorWithoutHighContrastValuesFallsBackToItsScheme) {
    // With two values given, the first serves both light states and the second both dark ones:
    // increased contrast on light still yields 0x102030.
    const AdaptiveColor color = V3Palette::adaptive(0x102030, 0xA0B0C0);
    EXPECT_EQ(hex(color.resolve(lightHighContrast)), "#102030");
    EXPECT_EQ(hex(color.resolve(darkHighContrast)), "#A0B0C0");
    // Only the low 24 bits are the colour.
    EXPECT_EQ(hex(V3Palette::adaptive(0xFF102030, 0).resolve(light)), "#102030");
}

TEST(V3PaletteTest, SelectionIsFaintWhiteInDarkAppearancesOnly) {
    const AdaptiveColor& selection = V3Palette::selection();
    // Comparing whole QColor values includes alpha, so in light appearances the selection must be
    // fully opaque white, not merely white in hue.
    EXPECT_EQ(selection.resolve(light), QColor(Qt::white));
    EXPECT_EQ(selection.resolve(lightHighContrast), QColor(Qt::white));
    for (const AppearanceState& state : {dark, darkHighContrast}) {
        EXPECT_EQ(hex(selection.resolve(state)), "#FFFFFF");
        // The tolerance leaves room for alpha rounded to 8 bits: 0.12 of 255 is 30.6, stored as
        // 31, which reads back as about 0.1216.
        EXPECT_NEAR(selection.resolve(state).alphaF(), 0.12, 0.005);
    }
}

TEST(V3PaletteTest, TokensAreMadeOnceAndShared) {
    // Comparing addresses proves that repeated calls return the same object, which is what lets
    // the tables in these tests hold tokens by reference.
    EXPECT_EQ(&V3Palette::surface(), &V3Palette::surface());
    EXPECT_EQ(&V3Palette::caption(), &V3Palette::caption());
    EXPECT_EQ(&V3Motion::spring(), &V3Motion::spring());
}

TEST(V3PaletteTest, FontsHaveTheirPixelSizesAndWeights) {
    struct Case {
        const QFont& font;
        int pixels;
        QFont::Weight weight;
        // Only rows with true have their family checked; for the others the family is left open
        // and just size and weight are compared.
        bool rounded;
    };
    const Case cases[] = {
        {V3Palette::pageTitle(), 22, QFont::Bold, true}, {V3Palette::heroFigure(), 30, QFont::Bold, true},
        {V3Palette::figure(), 26, QFont::Bold, true},    {V3Palette::smallFigure(), 20, QFont::Bold, true},
        {V3Palette::heading(), 14, QFont::Bold, true},   {V3Palette::emphasis(), 13, QFont::DemiBold, false},
        {V3Palette::unit(), 13, QFont::Medium, false},   {V3Palette::body(), 13, QFont::Normal, false},
        {V3Palette::detail(), 12, QFont::Normal, false}, {V3Palette::caption(), 11, QFont::Normal, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.font.pixelSize(), c.pixels);
        EXPECT_EQ(c.font.weight(), c.weight);
        if (c.rounded) {
            EXPECT_EQ(c.font.family(), talvorn::KitFont::roundedFamily());
        }
    }
    // Degenerate sizes still give a usable font.
    EXPECT_EQ(talvorn::KitFont::make(std::numeric_limits<qreal>::quiet_NaN(), QFont::Normal).pixelSize(), 1);
    // Pixel sizes in QFont are whole numbers, so a fractional size is rounded, and a half goes up:
    // 10.5 becomes 11.
    EXPECT_EQ(talvorn::KitFont::make(10.5, QFont::DemiBold).pixelSize(), 11);
}

TEST(KitFontTest, AnAliasFamilyIsNamedByTheInstalledFamilyItResolvesTo) {
    // Kept for the last line of the test. The checks in between are EXPECT, not ASSERT, so a
    // failure still reaches the line that restores the font.
    const QFont before = QGuiApplication::font();
    QFont alias = before;
    alias.setFamily(QStringLiteral("Sans Serif"));
    QGuiApplication::setFont(alias);
    const QFont made = talvorn::KitFont::make(13, QFont::Normal);
    // The alias is fontconfig's, and no face answers to it: the font is named by the family that does.
    EXPECT_NE(made.family(), QStringLiteral("Sans Serif"));
    EXPECT_TRUE(QFontDatabase::families().contains(made.family())) << qPrintable(made.family());
    // QFontInfo describes the font that was actually matched, so equal names mean that the
    // requested family was found and nothing was substituted for it.
    EXPECT_EQ(QFontInfo(made).family(), made.family());
    // An installed family is kept as it is, and a change of the application font is followed.
    QFont installed = before;
    // This step needs DejaVu Serif on the machine running the test, since only an installed family
    // keeps its name.
    installed.setFamily(QStringLiteral("DejaVu Serif"));
    QGuiApplication::setFont(installed);
    EXPECT_EQ(talvorn::KitFont::make(13, QFont::Bold).family(), QStringLiteral("DejaVu Serif"));
    QGuiApplication::setFont(before);
}

// The stock widgets' font names the installed family too, at the size and weight the desktop gave,
// so a menu's text and a kit label of one size share an engine.
TEST(KitFontTest, TheApplicationFontIsNamedByTheFamilyItsAliasResolvesTo) {
    const QFont before = QGuiApplication::font();
    QFont alias = before;
    alias.setFamily(QStringLiteral("Sans Serif"));
    alias.setPixelSize(12);
    alias.setWeight(QFont::Medium);
    QGuiApplication::setFont(alias);
    // Taken before nameApplicationFamily replaces the application font, so the expected family
    // comes from the alias itself and not from the result under test.
    const QString resolved = QFontInfo(alias).family();
    talvorn::KitFont::nameApplicationFamily();
    const QFont named = QGuiApplication::font();
    EXPECT_EQ(named.family(), resolved);
    EXPECT_NE(named.family(), QStringLiteral("Sans Serif"));
    EXPECT_EQ(named.pixelSize(), 12);
    EXPECT_EQ(named.weight(), QFont::Medium);
    EXPECT_EQ(talvorn::KitFont::make(12, QFont::Medium), named) << "one font, one engine";
    // Named already: nothing changes.
    talvorn::KitFont::nameApplicationFamily();
    EXPECT_EQ(QGuiApplication::font(), named);
    QGuiApplication::setFont(before);
}

TEST(V3MotionTest, TheSpringSettlesOnItsTargetAfterASlightOvershoot) {
    const QEasingCurve& curve = V3Motion::spring().curve;
    EXPECT_DOUBLE_EQ(curve.valueForProgress(0), 0);
    EXPECT_DOUBLE_EQ(curve.valueForProgress(1), 1);
    qreal peak = 0;
    // Samples 101 evenly spaced points from 0 to 1, both ends included. The highest must pass the
    // target of 1 but by less than one percent, so a curve without overshoot fails as surely as
    // one that swings too far.
    for (int i = 0; i <= 100; ++i)
        peak = std::max(peak, curve.valueForProgress(i / 100.0));
    EXPECT_GT(peak, 1.0);
    EXPECT_LT(peak, 1.01);
    // The spring's length may differ by up to 5 ms, so 442 to 452 pass, whereas the quick timing
    // must match exactly.
    EXPECT_NEAR(V3Motion::spring().durationMs, 447, 5);
    EXPECT_EQ(V3Motion::quick().durationMs, 180);
}

TEST(V3MotionTest, ReduceMotionRunsAnimationsInNoTime) {
    QVariantAnimation animation;
    V3Motion::configure(animation, V3Motion::quick(), true);
    EXPECT_EQ(animation.duration(), 0);
    // The same animation is configured again, so the duration of 0 left by reduced motion must be
    // overwritten and not kept.
    V3Motion::configure(animation, V3Motion::quick(), false);
    EXPECT_EQ(animation.duration(), 180);
}
