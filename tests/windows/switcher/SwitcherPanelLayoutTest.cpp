#include "TALVORN/windows/switcher/SwitcherPanelLayout.h"

#include "tests/support/TestSupport.h"

namespace talvorn {
namespace {

TEST(SwitcherPanelLayoutTest, SizesTheGridToTheDisplay) {
    struct Case {
        SwitcherPresentation presentation;
        qsizetype windows;
        QRectF frame;
        SwitcherPanelLayout expected;
    };
    const QRectF laptop(0, 0, 1440, 875);
    const QList<Case> cases{
        {SwitcherPresentation::thumbnails, 7, laptop, {4, 1340, 554}},
        {SwitcherPresentation::thumbnails, 12, laptop, {4, 1340, 795}},
        {SwitcherPresentation::thumbnails, 30, QRectF(0, 0, 2560, 1415), {6, 1996, 1298}},
        {SwitcherPresentation::icons, 20, laptop, {10, 1268, 298}},
        {SwitcherPresentation::icons, 1, laptop, {1, 420, 178}},
        {SwitcherPresentation::list, 5, laptop, {1, 616, 318}},
        {SwitcherPresentation::list, 40, laptop, {1, 616, 795}},
        {SwitcherPresentation::thumbnails, 0, laptop, {1, 420, 306}},
        {SwitcherPresentation::thumbnails, 3, QRectF(0, 0, 300, 600), {1, 360, 520}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SwitcherPanelLayout::make(c.presentation, c.windows, c.frame), c.expected)
            << toString(c.presentation).toStdString() << " " << c.windows;
    }
}

} // namespace
} // namespace talvorn
