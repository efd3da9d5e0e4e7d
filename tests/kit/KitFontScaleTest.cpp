/*
 * Pins how the kit's text follows the application font: textScaleFor() turns that font into a
 * scale, KitFont::make() and the V3Palette fonts apply it to their design sizes, and fonts already
 * set on widgets are resized when it changes. The tests change the desktop's text size through the
 * fixture's setDesktopPoints() and read the outcome as pixel sizes. The application font is shared
 * by the whole process, so the fixture puts it back for the tests that follow.
 */
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Palette.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace talvorn;

namespace {

// The application font as the desktop sets it, put back after each test.
struct KitFontScaleTest : ::testing::Test {
    // Read while the fixture is constructed, which comes before SetUp() and the test body can
    // change the font.
    const QFont original = QApplication::font();

    void SetUp() override { KitFont::followApplicationFont(*qApp); }
    void TearDown() override { QApplication::setFont(original); }

    static void setDesktopPoints(qreal points) {
        // Starts from the current application font, so the size changes and the family and weight
        // stay.
        QFont font = QApplication::font();
        font.setPointSizeF(points);
        QApplication::setFont(font);
    }
};

TEST_F(KitFontScaleTest, theTextScaleIsTheApplicationFontOverTheStandardSizeNeverBelowOne) {
    // A -1 marks the unit a row doesn't use. 10 points is scale 1, so 11 gives 1.1, while 9 would
    // give 0.9 and is raised to 1. The pixel rows match 96 dpi: 20 px is 15 points, so 1.5, and 8
    // px is 6 points, so 1.
    const struct {
        qreal points;
        int pixels;
        qreal scale;
    } cases[] = {{9, -1, 1}, {10, -1, 1}, {11, -1, 1.1}, {15, -1, 1.5}, {20, -1, 2}, {-1, 20, 1.5}, {-1, 8, 1}};
    for (const auto& c : cases) {
        QFont font(QStringLiteral("Sans Serif"));
        // A QFont holds its size in points or in pixels, and setting one unsets the other.
        if (c.points > 0)
            font.setPointSizeF(c.points);
        else
            font.setPixelSize(c.pixels);
        EXPECT_DOUBLE_EQ(KitFont::textScaleFor(font), c.scale) << c.points << " pt, " << c.pixels << " px";
    }
}

TEST_F(KitFontScaleTest, kitFontsGrowWithTheDesktopsTextSize) {
    setDesktopPoints(9);
    EXPECT_EQ(KitFont::make(13, QFont::Normal).pixelSize(), 13) << "the design's size at the usual desktop size";
    // Asked for before the size changes, so that a font kept from this call would show up below as
    // 13 instead of 20.
    EXPECT_EQ(V3Palette::body().pixelSize(), 13);
    setDesktopPoints(15);
    EXPECT_EQ(KitFont::make(13, QFont::Normal).pixelSize(), 20) << "13 px at 1.5 times, rounded";
    EXPECT_EQ(KitFont::make(22, QFont::Bold, KitFont::Design::rounded).pixelSize(), 33);
    EXPECT_EQ(V3Palette::body().pixelSize(), 20) << "the palette's kept fonts are made anew";
    EXPECT_EQ(V3Palette::caption().pixelSize(), 17);
}

TEST_F(KitFontScaleTest, fontsAlreadySetOnWidgetsFollowTheDesktopsTextSizeWhileRunning) {
    setDesktopPoints(9);
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* text = new KitText(QStringLiteral("History is on"), KitFont::make(12, QFont::Normal), KitSystemColors::label());
    auto* inherited = new QLabel(QStringLiteral("inside"));
    auto* plain = new QLabel(QStringLiteral("a stock label"));
    auto* holder = new QWidget;
    // 11 px at 1.5 times is 16.5, which is rounded to the 17 expected below.
    holder->setFont(KitFont::make(11, QFont::DemiBold));
    (new QVBoxLayout(holder))->addWidget(inherited);
    column->addWidget(text);
    column->addWidget(holder);
    column->addWidget(plain);
    window.show();

    setDesktopPoints(15);
    EXPECT_EQ(text->font().pixelSize(), 18);
    EXPECT_EQ(text->font().weight(), QFont::Normal);
    EXPECT_EQ(holder->font().pixelSize(), 17);
    EXPECT_EQ(inherited->font().pixelSize(), 17) << "a child inherits its parent's grown font";
    // pixelSize() is -1 for a font whose size was set in points.
    EXPECT_LE(plain->font().pixelSize(), 0) << "a stock widget's font in points is left to Qt";
    EXPECT_GE(text->sizeHint().height(), 18) << "the text is laid out again at its new size";

    // A font set anew at the new scale is taken as it is; the round trip gives the design back.
    holder->setFont(KitFont::make(12, QFont::DemiBold));
    // 12 px at 1.5 times is 18; scaling the finished font once more would give 27.
    EXPECT_EQ(holder->font().pixelSize(), 18);
    setDesktopPoints(20);
    EXPECT_EQ(text->font().pixelSize(), 24);
    EXPECT_EQ(holder->font().pixelSize(), 24);
    // 9 points is scale 1 again, so both fonts must be back at exactly 12 after 18 and 24, with no
    // rounding error gathered on the way.
    setDesktopPoints(9);
    EXPECT_EQ(text->font().pixelSize(), 12);
    EXPECT_EQ(holder->font().pixelSize(), 12);
}

} // namespace
