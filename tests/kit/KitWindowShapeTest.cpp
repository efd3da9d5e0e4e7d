#include "TALVORN/kit/KitWindowShape.h"

#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

TEST(KitWindowShapeTest, AWindowWithChildrenIsShapedOnceAndFollowsItsSize) {
    QWidget window;
    new QVBoxLayout(&window); // a child object of another type must not count as the shape
    window.resize(200, 120);
    KitWindowShape::apply(window, 12, false);
    ASSERT_FALSE(window.mask().isEmpty()) << "no compositor: the window is shaped";
    EXPECT_FALSE(window.mask().contains(QPoint(0, 0))) << "the corner is cut away";
    EXPECT_TRUE(window.mask().contains(QPoint(100, 60)));
    KitWindowShape::apply(window, 12, false);
    EXPECT_EQ(window.findChildren<KitWindowShape*>().size(), 1) << "applied twice, shaped once";

    window.show(); // a hidden window hears of its new size only when it shows
    window.resize(300, 200);
    EXPECT_TRUE(window.mask().contains(QPoint(250, 150))) << "the shape follows the size";

    QWidget composited;
    composited.resize(200, 120);
    KitWindowShape::apply(composited, 12, true);
    EXPECT_TRUE(composited.mask().isEmpty()) << "a compositor draws the corners itself";
}

} // namespace
} // namespace talvorn
