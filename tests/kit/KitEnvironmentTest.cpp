#include "TALVORN/kit/KitEnvironment.h"

#include "platform/testing/FakeAppearance.h"
#include "tests/kit/KitShots.h"
#include "tests/support/TestSupport.h"

#include <QWidget>

using talvorn::DSCategory;
using talvorn::KitEnvironment;
using talvorn::platform::ColorScheme;
using talvorn::platform::FakeAppearance;

namespace {

// Counts the environment's change events it receives.
class Listener final : public QWidget {
public:
    using QWidget::QWidget;
    int changes = 0;

protected:
    bool event(QEvent* event) override {
        if (event->type() == KitEnvironment::changeEventType())
            ++changes;
        return QWidget::event(event);
    }
};

} // namespace

TEST(KitEnvironmentTest, WidgetsReadTheNearestAncestorsAppearance) {
    QWidget window;
    auto* panel = new QWidget(&window);
    EXPECT_EQ(KitEnvironment::appearance(panel), talvorn::platform::AppearanceState{});

    KitEnvironment::setAppearance(&window, talvorn::testing::darkAppearance());
    auto* later = new QWidget(panel);
    EXPECT_EQ(KitEnvironment::appearance(later).colorScheme, ColorScheme::dark);

    // A nearer ancestor wins.
    KitEnvironment::setAppearance(panel, talvorn::testing::lightAppearance());
    EXPECT_EQ(KitEnvironment::appearance(later).colorScheme, ColorScheme::light);
    EXPECT_EQ(KitEnvironment::appearance(&window).colorScheme, ColorScheme::dark);
}

TEST(KitEnvironmentTest, FollowingTheDesktopAppliesEveryChangeAndTellsEveryWidget) {
    FakeAppearance desktop;
    QWidget window;
    auto* child = new Listener(&window);
    KitEnvironment::follow(desktop, &window);
    EXPECT_EQ(KitEnvironment::appearance(child).colorScheme, ColorScheme::light);

    desktop.setColorScheme(ColorScheme::dark);
    EXPECT_EQ(KitEnvironment::appearance(child).colorScheme, ColorScheme::dark);
    EXPECT_EQ(window.palette().color(QPalette::Window).name(), "#323232");
    desktop.setIncreasedContrast(true);
    EXPECT_TRUE(KitEnvironment::appearance(child).increasedContrast);
    EXPECT_EQ(child->changes, 3);
}

TEST(KitEnvironmentTest, APageCategoryReachesItsViewsAndNoneHidesTheWindows) {
    QWidget window;
    auto* page = new QWidget(&window);
    auto* badge = new QWidget(page);
    EXPECT_FALSE(KitEnvironment::pageCategory(badge));
    KitEnvironment::setPageCategory(&window, DSCategory::files);
    EXPECT_EQ(KitEnvironment::pageCategory(badge), DSCategory(DSCategory::files));
    KitEnvironment::setPageCategory(page, std::nullopt);
    EXPECT_FALSE(KitEnvironment::pageCategory(badge));
}
