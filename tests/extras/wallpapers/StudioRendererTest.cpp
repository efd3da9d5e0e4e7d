#include "TALVORN/extras/wallpapers/StudioRenderer.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

StudioRecipe recipe(StudioStyle style, const QString& palette = QStringLiteral("sunset"), quint64 seed = 7,
                    const QString& text = QStringLiteral("Stay curious.")) {
    return {style, StudioPalette::named(palette), seed, text};
}

TEST(StudioRandom, isSplitMix64FromTheSeed) {
    StudioRandom zero(0);
    EXPECT_EQ(zero.next(), 0x6E789E6AA1B965F4ULL);
    EXPECT_EQ(zero.next(), 0x06C45D188009454FULL);
    StudioRandom top(~0ULL);
    EXPECT_EQ(top.next(), 0xE99FF867DBF682C9ULL) << "the state wraps";
    StudioRandom draws(5);
    for (int i = 0; i < 1000; ++i) {
        const double unit = draws.unit();
        ASSERT_GE(unit, 0.0);
        ASSERT_LT(unit, 1.0);
        ASSERT_LT(draws.index(3), 3u);
        const double r = draws.range(-0.1, 1.1);
        ASSERT_GE(r, -0.1);
        ASSERT_LT(r, 1.1);
    }
}

// Every look, the same recipe twice (once on another thread) gives the same pixels; a new seed a new
// picture; seed 0 is a seed like any other.
TEST(StudioRenderer, aRecipeGivesTheSamePicturesOnAnyThreadAndANewSeedAnother) {
    for (StudioStyle style : studioStyles) {
        SCOPED_TRACE(studioStyleName(style).toStdString());
        const StudioRecipe first = recipe(style);
        const std::optional<QImage> here = StudioRenderer::render(first, 320, 200);
        ASSERT_TRUE(here);
        EXPECT_EQ(here->size(), QSize(320, 200));
        EXPECT_FALSE(here->hasAlphaChannel());
        QFuture<std::optional<QImage>> there = QtConcurrent::run([first] { return StudioRenderer::render(first, 320, 200); });
        ASSERT_TRUE(there.result());
        EXPECT_EQ(*here, *there.result());
        StudioRecipe other = first;
        other.seed = 8;
        EXPECT_NE(*here, *StudioRenderer::render(other, 320, 200));
        other.seed = 0;
        EXPECT_TRUE(StudioRenderer::render(other, 320, 200));
    }
}

TEST(StudioRenderer, anEmptyPaletteIsDrawnInSunsetAndAnEmptyLineAsTheDefault) {
    StudioRecipe empty = recipe(StudioStyle::aurora);
    empty.palette = {QStringLiteral("custom"), QStringLiteral("Nothing"), {}};
    EXPECT_EQ(*StudioRenderer::render(empty, 240, 150), *StudioRenderer::render(recipe(StudioStyle::aurora), 240, 150));

    const auto words = [](const QString& text) { return *StudioRenderer::render(recipe(StudioStyle::words, QStringLiteral("night"), 3, text), 480, 300); };
    EXPECT_EQ(words(QString()), words(StudioRenderer::defaultLine));
    EXPECT_NE(words(QStringLiteral("   ")), words(StudioRenderer::defaultLine)) << "spaces are a line of their own";
}

TEST(StudioRenderer, aOneColourPaletteStillMakesEveryLook) {
    StudioRecipe single = recipe(StudioStyle::glass);
    single.palette = {QStringLiteral("custom"), QStringLiteral("One"), {StudioColor::fromHex(QStringLiteral("#336699"))}};
    for (StudioStyle style : studioStyles) {
        single.style = style;
        EXPECT_TRUE(StudioRenderer::render(single, 200, 125)) << studioStyleName(style).toStdString();
    }
}

TEST(StudioRenderer, sizesThatAreNoCanvasGiveNothing) {
    for (const QSize size : {QSize(0, 100), QSize(100, -1), QSize(20000, 10), QSize(16384, 16384)})
        EXPECT_FALSE(StudioRenderer::render(recipe(StudioStyle::matte), size.width(), size.height())) << size.width();
}

TEST(StudioRenderer, starsAndStrokesFollowTheSize) {
    EXPECT_EQ(StudioRenderer::starCount(1512, 982), 260);
    EXPECT_EQ(StudioRenderer::starCount(5120, 2880), 2582);
    const int sixteenTen[] = {694, 2067, 3869};
    const int sixteenNine[] = {625, 1860, 3482};
    for (int pass = 0; pass < 3; ++pass) {
        EXPECT_EQ(StudioRenderer::strokeCount(pass, 1280, 800), sixteenTen[pass]);
        EXPECT_EQ(StudioRenderer::strokeCount(pass, 2560, 1600), sixteenTen[pass]) << "only the proportions count";
        EXPECT_EQ(StudioRenderer::strokeCount(pass, 1920, 1080), sixteenNine[pass]);
        EXPECT_LT(StudioRenderer::strokeCount(pass, 1000, 1000), 9000);
    }
}

TEST(StudioRenderer, glassHasThreeToFivePanelsLargestFirstAndDiscsAreNeverTurned) {
    QSet<qsizetype> counts;
    for (quint64 seed = 0; seed < 60; ++seed) {
        StudioRandom random(seed);
        const auto panels = StudioRenderer::glassPanels(random, 1512, 982);
        counts.insert(panels.size());
        ASSERT_GE(panels.size(), 3);
        ASSERT_LE(panels.size(), 5);
        for (qsizetype i = 0; i < panels.size(); ++i) {
            if (i > 0) {
                EXPECT_GE(panels[i - 1].area, panels[i].area);
            }
            if (panels[i].disc) {
                EXPECT_EQ(panels[i].angle, 0.0);
            }
        }
    }
    EXPECT_EQ(counts, (QSet<qsizetype>{3, 4, 5}));
}

TEST(StudioRenderer, wordsAreDarkOnALightGroundAndWhiteOnADarkOne) {
    EXPECT_TRUE(StudioRenderer::wantsDarkText(*StudioRenderer::render(recipe(StudioStyle::matte, QStringLiteral("candy")), 320, 200)));
    EXPECT_FALSE(StudioRenderer::wantsDarkText(*StudioRenderer::render(recipe(StudioStyle::matte, QStringLiteral("night")), 320, 200)));
}

TEST(StudioRenderer, wordsBeyondTheirHeightAreLeftOut) {
    const auto line = StudioRenderer::layoutWords(StudioRenderer::defaultLine, 1512, 982);
    EXPECT_EQ(line.lines, 1);
    EXPECT_EQ(line.droppedLines, 0);
    const auto lots = StudioRenderer::layoutWords(QString(QStringLiteral("Rest is part of the work. ")).repeated(40), 1512, 982);
    EXPECT_GT(lots.lines, 1);
    EXPECT_GT(lots.droppedLines, 0);
    EXPECT_LE(lots.height, 0.6 * 982);
}

} // namespace
} // namespace talvorn
