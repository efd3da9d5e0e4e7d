/*
 * Checks the colours and sizes of the widgets that make up a page, partly through their accessors
 * and partly by rendering them and reading pixels. A surface follows the category set on its page,
 * a group box ignores its colour, a metric grows with its text, and an emblem takes the tint of
 * its module. Some tests also write a screenshot, which plays no part in the checks.
 */
#include "TALVORN/kit/DSCard.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/shell/mainwindow/ModuleEmblem.h"
#include "TALVORN/vocabulary/ModuleTint.h"
#include "TALVORN/shell/mainwindow/TalvornGroupBox.h"
#include "TALVORN/kit/TalvornMetric.h"
#include "TALVORN/kit/TalvornSurface.h"
#include "tests/kit/KitShots.h"

#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

QColor pixelAt(QWidget& widget, QPoint point) {
    // The point is in widget coordinates but the grabbed image is in device pixels, so it is
    // scaled: (2, 13) becomes (4, 26) at a ratio of 2.
    return widget.grab().toImage().pixelColor(point * widget.devicePixelRatioF());
}

TEST(PageSurfacesTest, ASurfaceTakesThePageCategoryAndOnlyElsewhereItsOwnColour) {
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    auto* surface = new TalvornSurface(QStringLiteral("Charge"), QStringLiteral("bolt"),
                                       KitSystemColors::blue(), new QLabel(QStringLiteral("Content")));
    layout->addWidget(surface);
    EXPECT_EQ(surface->tint(), KitSystemColors::blue());
    // Set on the page after the surface was added, so the surface must pick up a category that
    // arrives late and let it override its own blue.
    KitEnvironment::setPageCategory(&page, DSCategory::power);
    EXPECT_EQ(surface->tint(), DSCategory(DSCategory::power).tint());
    EXPECT_EQ(surface->title()->text(), QStringLiteral("Charge"));
    EXPECT_TRUE(surface->title()->isHeading());
    page.resize(420, 160);
    page.show();
    testing::writeShot(page, QStringLiteral("talvorn-surface-power"));
    // The symbol square is filled with the category colour, faintly.
    const QColor square = pixelAt(*surface->titleSymbol(), QPoint(2, 13));
    // Comparing channels tells the category colour from the surface's own blue without fixing the
    // exact blend.
    EXPECT_GT(square.red(), square.blue()) << square.name().toStdString();
}

TEST(PageSurfacesTest, AGroupBoxLooksTheSameWhateverItsColour) {
    // Builds a new box for each colour with the same text and size, so colour is the only thing
    // that could make the images differ.
    const auto shot = [](const AdaptiveColor& color) {
        TalvornGroupBox box(QStringLiteral("Readings"), new QLabel(QStringLiteral("Row")), color);
        box.resize(320, 120);
        return box.grab().toImage();
    };
    EXPECT_EQ(shot(KitSystemColors::red()), shot(KitSystemColors::green()));
}

TEST(PageSurfacesTest, AMetricGrowsToShowItsWholeDetail) {
    const QString longDetail =
        QStringLiteral("The processor spent most of the last minute waiting for the disk, "
                       "which is why this reading is higher than it usually is on this "
                       "machine at this time of day.");
    TalvornMetric shortMetric(QStringLiteral("Load"), QStringLiteral("23%"), QStringLiteral("Calm."),
                              QStringLiteral("cpu"), KitSystemColors::orange());
    TalvornMetric longMetric(QStringLiteral("Load"), QStringLiteral("23%"), longDetail, QStringLiteral("cpu"),
                             KitSystemColors::orange());
    // Both are measured at the same width, so only the longer detail can account for the extra
    // height.
    EXPECT_GT(longMetric.heightForWidth(220), shortMetric.heightForWidth(220));
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    layout->addWidget(&longMetric);
    host.resize(260, 400);
    host.show();
    testing::writeShot(host, QStringLiteral("talvorn-metric"));
    EXPECT_FALSE(longMetric.detail()->isTruncated());
    // The metric lives on the stack, but adding it to the layout made it a child of the host. The
    // host is declared later and so destroyed first, and would delete the metric as its child;
    // detaching it prevents that.
    layout->removeWidget(&longMetric);
    longMetric.setParent(nullptr);
}

TEST(PageSurfacesTest, EmblemsTakeTheModulesOwnTintAtTwoSizes) {
    const platform::AppearanceState light;
    EXPECT_EQ(moduleTint(TalvornModule::battery).resolve(light), QColor(0x00C7BE));
    EXPECT_EQ(moduleTint(TalvornModule::fans).resolve(light), QColor(0x32ADE6));
    EXPECT_EQ(moduleTint(TalvornModule::archives).resolve(light), QColor(0x5856D6));
    EXPECT_EQ(moduleTint(TalvornModule::shelf), KitSystemColors::orange());
    // Two modules may share a tint, so a tint does not identify a module.
    EXPECT_EQ(moduleTint(TalvornModule::switcher), moduleTint(TalvornModule::fileRules));

    ModuleEmblem small(TalvornModule::battery, false);
    ModuleEmblem large(TalvornModule::battery, true);
    EXPECT_EQ(small.size(), QSize(32, 32));
    EXPECT_EQ(large.size(), QSize(56, 56));
    EXPECT_EQ(small.cornerRadius(), 9);
    EXPECT_EQ(large.cornerRadius(), 16);
    // Both squares carry the same faint mint.
    EXPECT_EQ(pixelAt(small, QPoint(16, 3)), pixelAt(large, QPoint(28, 3)));
}

} // namespace
} // namespace talvorn
