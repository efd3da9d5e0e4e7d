#include "TALVORN/kit/KitLinkButton.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/V3Palette.h"
#include "tests/kit/KitShots.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <cmath>

namespace talvorn {
namespace {

double luminance(const QColor& color) {
    const auto channel = [](double value) {
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double x = luminance(a);
    const double y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

TEST(KitLinkButtonTest, ALinkReadsInTheAccentOnEverySurfaceWithoutAStyleSheet) {
    for (const auto& [appearance, name] :
         {std::pair{testing::lightAppearance(), "light"}, std::pair{testing::darkAppearance(), "dark"}}) {
        QWidget host;
        KitEnvironment::setAppearance(&host, appearance);
        auto* link = new KitLinkButton(QStringLiteral("Every detail"), &host);
        link->resize(link->sizeHint());
        host.resize(link->sizeHint());
        EXPECT_TRUE(link->styleSheet().isEmpty());
        EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
        const QColor ink = KitSystemColors::link().resolve(appearance);
        // Body text on the window, the page's surface and a card: 4.5:1 at least.
        for (const QColor& behind : {V3Palette::window().resolve(appearance), V3Palette::surface().resolve(appearance),
                                     KitSystemColors::windowBackground().resolve(appearance)})
            EXPECT_GE(contrast(ink, behind), 4.5) << name << " on " << behind.name().toStdString();
        const QImage shot = link->grab().toImage();
        bool drawnInTheLinkColour = false;
        for (int y = 0; y < shot.height() && !drawnInTheLinkColour; ++y) {
            for (int x = 0; x < shot.width(); ++x)
                drawnInTheLinkColour = drawnInTheLinkColour || shot.pixelColor(x, y).rgb() == ink.rgb();
        }
        EXPECT_TRUE(drawnInTheLinkColour) << name;
        testing::writeShot(*link, QStringLiteral("kit-link-") + QString::fromLatin1(name));
    }
}

TEST(KitLinkButtonTest, IsNamedByItsTitleAndWorkedFromTheKeyboard) {
    KitLinkButton link(QStringLiteral("Every Sensor"));
    QSignalSpy clicked(&link, &KitLinkButton::clicked);
    link.setText(QStringLiteral("Fewer Details"));
    EXPECT_EQ(link.sizeHint().width(), KitLinkButton(QStringLiteral("Fewer Details")).sizeHint().width());
    EXPECT_TRUE(link.focusPolicy() & Qt::TabFocus);
    QTest::keyClick(&link, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clicked.size() == 1; }, 2000));
}

} // namespace
} // namespace talvorn
