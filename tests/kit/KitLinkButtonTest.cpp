/*
 * Checks that link buttons and the system colours stay readable, and that a link works from the
 * keyboard. Colours are resolved for the light and the dark appearance and compared by contrast
 * ratio, with 4.5:1 as the floor, the least WCAG asks of normal-size text. The link is also
 * grabbed as an image, so the colour that was measured is shown to be the one painted.
 */
#include "TALVORN/kit/KitLinkButton.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/V3Palette.h"
#include "tests/kit/KitShots.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Runs the same checks in both appearances, each with a new host and link, so nothing carries over
// from light to dark.
TEST(KitLinkButtonTest, ALinkReadsInTheAccentOnEverySurfaceWithoutAStyleSheet) {
    for (const auto& [appearance, name] :
         {std::pair{testing::lightAppearance(), "light"}, std::pair{testing::darkAppearance(), "dark"}}) {
        QWidget host;
        // Set on the host before the link is made as its child.
        KitEnvironment::setAppearance(&host, appearance);
        auto* link = new KitLinkButton(QStringLiteral("Every detail"), &host);
        // No layout is in play here, so the link and its host get their sizes by hand before the
        // grab.
        link->resize(link->sizeHint());
        host.resize(link->sizeHint());
        EXPECT_TRUE(link->styleSheet().isEmpty());
        EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
        const QColor ink = KitSystemColors::link().resolve(appearance);
        // Body text on the window, the page's surface and a card: 4.5:1 at least.
        for (const QColor& behind : {V3Palette::window().resolve(appearance), V3Palette::surface().resolve(appearance),
                                     KitSystemColors::windowBackground().resolve(appearance)})
            EXPECT_GE(KitSystemColors::contrastRatio(ink, behind), 4.5) << name << " on " << behind.name().toStdString();
        const QImage shot = link->grab().toImage();
        // One exact match is enough: smoothed glyph edges are blends with the background, and only
        // fully covered pixels carry the pure colour.
        bool drawnInTheLinkColour = false;
        for (int y = 0; y < shot.height() && !drawnInTheLinkColour; ++y) {
            for (int x = 0; x < shot.width(); ++x)
                drawnInTheLinkColour = drawnInTheLinkColour || shot.pixelColor(x, y).rgb() == ink.rgb();
        }
        EXPECT_TRUE(drawnInTheLinkColour) << name;
        testing::writeShot(*link, QStringLiteral("kit-link-") + QString::fromLatin1(name));
    }
}

TEST(KitSystemColorsTest, WhiteTextSitsOnAFillDarkEnoughForIt) {
    // The power tint behind a selected choice's white title read at 3.5:1.
    const QColor tint(0xD4, 0x6F, 0x00);
    // Shows that the tint really starts below the floor; otherwise the checks on the deepened
    // colour would prove nothing.
    EXPECT_LT(KitSystemColors::contrastRatio(tint, Qt::white), 4.5);
    const QColor deepened = KitSystemColors::behindWhiteText(tint);
    EXPECT_GE(KitSystemColors::contrastRatio(deepened, Qt::white), 4.5);
    EXPECT_LT(KitSystemColors::contrastRatio(deepened, Qt::white), 5.0) << "darkened just enough";
    // A fill already dark enough for white text has to come back unchanged.
    const QColor dark(0x20, 0x20, 0x20);
    EXPECT_EQ(KitSystemColors::behindWhiteText(dark), dark);
    for (const auto& appearance : {testing::lightAppearance(), testing::darkAppearance()})
        EXPECT_GE(KitSystemColors::contrastRatio(KitSystemColors::accentFill().resolve(appearance), Qt::white), 4.5);
}

TEST(KitLinkButtonTest, IsNamedByItsTitleAndWorkedFromTheKeyboard) {
    KitLinkButton link(QStringLiteral("Every Sensor"));
    QSignalSpy clicked(&link, &KitLinkButton::clicked);
    link.setText(QStringLiteral("Fewer Details"));
    // setText() has to bring the size hint up to date, so it is compared with that of a link made
    // with the new title.
    EXPECT_EQ(link.sizeHint().width(), KitLinkButton(QStringLiteral("Fewer Details")).sizeHint().width());
    // focusPolicy() is a set of flags, so the Tab bit is tested instead of comparing the whole
    // value.
    EXPECT_TRUE(link.focusPolicy() & Qt::TabFocus);
    QTest::keyClick(&link, Qt::Key_Return);
    // The click may come some time after the key, so it is waited for, up to two seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return clicked.size() == 1; }, 2000));
}

} // namespace
} // namespace talvorn
