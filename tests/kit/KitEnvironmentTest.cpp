/*
 * Checks how a look and a page category set on one widget reach the widgets below it, and how a
 * change is passed on. Lookups climb from a widget to the nearest ancestor holding a value, so the
 * tests build small parent chains, set values at different heights and read them back from the
 * bottom. The last test covers palettes, which separate windows have to be given.
 */
#include "TALVORN/kit/KitEnvironment.h"

#include "platform/testing/FakeAppearance.h"
#include "tests/kit/KitShots.h"
#include "tests/support/TestSupport.h"

#include <QPalette>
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
        // Passed on after counting, so the widget still handles the event as any other would.
        return QWidget::event(event);
    }
};

} // namespace

TEST(KitEnvironmentTest, WidgetsReadTheNearestAncestorsAppearance) {
    QWidget window;
    auto* panel = new QWidget(&window);
    // With nothing set on any ancestor, the lookup falls back to a default state.
    EXPECT_EQ(KitEnvironment::appearance(panel), talvorn::platform::AppearanceState{});

    KitEnvironment::setAppearance(&window, talvorn::testing::darkAppearance());
    // Made after the look was set, and two levels below it: the value is found when read, so
    // widgets added later need no call of their own.
    auto* later = new QWidget(panel);
    EXPECT_EQ(KitEnvironment::appearance(later).colorScheme, ColorScheme::dark);

    // A nearer ancestor wins.
    KitEnvironment::setAppearance(panel, talvorn::testing::lightAppearance());
    EXPECT_EQ(KitEnvironment::appearance(later).colorScheme, ColorScheme::light);
    // A value set on the panel reaches down only; its parent window keeps its own.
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
    // One event each for starting to follow, the dark scheme and the contrast: 1 + 1 + 1.
    EXPECT_EQ(child->changes, 3);
}

TEST(KitEnvironmentTest, APageCategoryReachesItsViewsAndNoneHidesTheWindows) {
    QWidget window;
    auto* page = new QWidget(&window);
    auto* badge = new QWidget(page);
    EXPECT_FALSE(KitEnvironment::pageCategory(badge));
    KitEnvironment::setPageCategory(&window, DSCategory::files);
    EXPECT_EQ(KitEnvironment::pageCategory(badge), DSCategory(DSCategory::files));
    // Setting none is itself a value: the lookup from the badge stops at the page and does not go
    // on to the window's files category.
    KitEnvironment::setPageCategory(page, std::nullopt);
    EXPECT_FALSE(KitEnvironment::pageCategory(badge));
}

// A dialog opened from a window in the dark look is a window of its own: it must take that look's
// palette, or the kit's white headings stand on Qt's light dialog background.
TEST(KitEnvironmentTest, AWindowOpenedFromAFollowingWindowTakesItsLookAndKeepsIt) {
    QWidget window;
    KitEnvironment::setAppearance(&window, talvorn::testing::darkAppearance());
    const QColor dark = KitEnvironment::palette(talvorn::testing::darkAppearance()).color(QPalette::Window);
    const QColor light = KitEnvironment::palette(talvorn::platform::AppearanceState{}).color(QPalette::Window);
    // If both looks had the same window color, the checks below could not tell a dialog that
    // followed from one that did not.
    ASSERT_NE(dark, light);

    // Declared after the window, so destroyed before it; the other way round, the parent would
    // delete a widget that lives on the stack.
    QWidget dialog(&window, Qt::Dialog);
    QWidget ownLook(&window, Qt::Dialog);
    QPalette chosen;
    chosen.setColor(QPalette::Window, Qt::magenta);
    ownLook.setPalette(chosen);
    dialog.show();
    ownLook.show();
    EXPECT_EQ(dialog.palette().color(QPalette::Window), dark);
    EXPECT_EQ(ownLook.palette().color(QPalette::Window), QColor(Qt::magenta)) << "a window's own palette stays";

    // Both dialogs are already open and are not shown again, so the new palette has to reach them
    // from this call.
    KitEnvironment::setAppearance(&window, talvorn::platform::AppearanceState{});
    EXPECT_EQ(dialog.palette().color(QPalette::Window), light) << "the dialog follows its window's next look";
    EXPECT_EQ(ownLook.palette().color(QPalette::Window), QColor(Qt::magenta));

    // Has no parent, so there is no ancestor to take a look from, even though a followed window
    // exists beside it.
    QWidget stray(nullptr, Qt::Dialog);
    stray.show();
    EXPECT_NE(stray.palette().color(QPalette::Window), dark) << "a window belonging to no look is left as Qt made it";
}
