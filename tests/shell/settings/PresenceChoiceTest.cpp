/*
 * Checks the animated notch picture and the selectable card that contains it, with time moved by
 * hand. A ManualTimer passes each requested deadline to a ManualClock owned by the test, which
 * runs the stored callback when the test calls pass(). The spring animation is a separate matter:
 * it is moved by setting its current time directly. Clocks are declared before the widgets that
 * use them, since the timers hold plain references and must be destroyed first.
 */
#include "TALVORN/shell/settings/PresenceChoice.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/shell/settings/NotchArt.h"
#include "platform/appearance/Appearance.h"
#include "tests/kit/AccessibleEvents.h"
#include "tests/shell/settings/SettingsTestModel.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QImage>
#include <QTest>
#include <chrono>
#include <optional>

namespace talvorn::testing {
namespace {

// The cycle's clock, advanced by hand: the test sees each deadline asked for and lets it pass.
struct ManualClock {
    // The delay last asked for, or empty when no deadline is pending; tests read it to see both
    // whether the cycle runs and which phase it waits for.
    std::optional<std::chrono::milliseconds> armed;
    std::function<void()> fired;

    // Lets the pending deadline pass; false when none is pending.
    bool pass() {
        if (!fired)
            return false;
        // The callback is moved out and both fields are cleared before it runs, because it may
        // call start() again. Clearing them afterwards would erase the deadline it had just asked
        // for, and the cycle would stop after one step.
        auto call = std::exchange(fired, {});
        armed.reset();
        call();
        return true;
    }
};

class ManualTimer final : public ContinuousTimer {
public:
    // Keeps a reference only, so the clock has to outlive the timer and the widget that owns the
    // timer.
    explicit ManualTimer(ManualClock& clock)
        : m_clock(clock) {}
    // One deadline is held at a time: a second start() before pass() replaces both the delay and
    // the callback of the first.
    void start(std::chrono::milliseconds delay, std::function<void()> fired) override {
        m_clock.armed = delay;
        m_clock.fired = std::move(fired);
    }

private:
    ManualClock& m_clock;
};

using Kind = NotchArt::Kind;
using std::chrono::milliseconds;

const QString hoverTitle = QStringLiteral("Hover");
const QString hoverDetail = QStringLiteral("Opens when the pointer rests on the notch.");

TEST(NotchArtTest, aSelectedPictureOpensAfterOnePointTwoSecondsStaysOpenTwoPointTwoAndRepeats) {
    ManualClock clock;
    NotchArt art(Kind::hover, true, nullptr, std::make_unique<ManualTimer>(clock));
    EXPECT_FALSE(clock.armed) << "nothing runs before the picture is shown";
    art.show();
    for (int cycle = 0; cycle < 3; ++cycle) {
        EXPECT_FALSE(art.isOpen());
        // Comparing an optional with a plain duration is false when the optional is empty, so this
        // also fails if no deadline was asked for.
        ASSERT_EQ(clock.armed, milliseconds(NotchArt::closedMs)) << "cycle " << cycle;
        ASSERT_TRUE(clock.pass());
        EXPECT_TRUE(art.isOpen());
        ASSERT_EQ(clock.armed, milliseconds(NotchArt::openMs)) << "cycle " << cycle;
        ASSERT_TRUE(clock.pass());
    }
    // The loop compares with the constants themselves and would accept other values, so this pins
    // the length of a whole cycle: 3400 milliseconds.
    EXPECT_EQ(NotchArt::closedMs + NotchArt::openMs, 3400);

    // Unselected while open: the island closes at once, and the deadline already asked for changes
    // nothing when it comes.
    ASSERT_TRUE(clock.pass());
    ASSERT_TRUE(art.isOpen());
    art.setActive(false);
    EXPECT_FALSE(art.isOpen());
    // The result is ignored on purpose: it does not matter whether a deadline was still pending,
    // only that the island stays closed.
    clock.pass();
    EXPECT_FALSE(art.isOpen());
    // pass() empties this before running the callback, so a value here would mean the late
    // callback had asked for another deadline.
    EXPECT_FALSE(clock.armed);

    // Selected again, then hidden: the cycle ends with the view.
    art.setActive(true);
    ASSERT_EQ(clock.armed, milliseconds(NotchArt::closedMs));
    art.hide();
    clock.pass();
    EXPECT_FALSE(art.isOpen());
}

TEST(NotchArtTest, withReduceMotionNoIslandEverOpens) {
    ManualClock clock;
    NotchArt art(Kind::click, true, nullptr, std::make_unique<ManualTimer>(clock));
    platform::AppearanceState still;
    still.reduceMotion = true;
    // Set before the picture is shown, so the very first showing already finds reduced motion and
    // must not ask for a deadline.
    KitEnvironment::setAppearance(&art, still);
    art.show();
    EXPECT_FALSE(clock.armed);
    EXPECT_FALSE(art.isOpen());
    // Switching off and on again gives the cycle a second chance to start while the picture is
    // visible, and it must decline that too.
    art.setActive(false);
    art.setActive(true);
    EXPECT_FALSE(clock.armed);
    EXPECT_EQ(art.openness(), 0.0);
}

TEST(NotchArtTest, theIslandGrowsOnASpringAndOnlyTheClickKindDrawsARingWhileClosed) {
    // The argument is the openness: 0 gives the closed island and 1 the fully open one.
    EXPECT_EQ(NotchArt::islandSize(0), QSizeF(34, 9));
    EXPECT_EQ(NotchArt::islandSize(1), QSizeF(80, 36));

    ManualClock hoverClock;
    ManualClock clickClock;
    NotchArt hover(Kind::hover, true, nullptr, std::make_unique<ManualTimer>(hoverClock));
    NotchArt click(Kind::click, true, nullptr, std::make_unique<ManualTimer>(clickClock));
    for (NotchArt* art : {&hover, &click}) {
        // Both pictures get the same size, because images of different sizes compare unequal
        // whatever they show.
        art->resize(200, NotchArt::pictureHeight);
        art->show();
    }
    EXPECT_EQ(hover.height(), NotchArt::pictureHeight);
    // Closed: the two kinds differ only by the ring.
    EXPECT_NE(hover.grab().toImage(), click.grab().toImage());

    hoverClock.pass();
    clickClock.pass();
    QVariantAnimation& motion = hover.motion();
    // The animation is placed at chosen moments instead of being waited for, so the result does
    // not depend on how fast the test runs.
    motion.setCurrentTime(motion.duration() / 4);
    EXPECT_GT(hover.openness(), 0.0);
    bool passedOpen = false;
    for (int ms = motion.duration() / 4; ms < motion.duration(); ms += 10) {
        motion.setCurrentTime(ms);
        // The flag stays true once set, so a single sample above 1.0 is enough, even though the
        // spring falls back to 1.0 later.
        passedOpen = passedOpen || hover.openness() > 1.0;
    }
    EXPECT_TRUE(passedOpen) << "a spring damped at 0.72 overshoots on its way";
    // Both animations are taken to their end, since the exact comparison with 1.0 and the equal
    // images hold only when neither is still moving.
    motion.setCurrentTime(motion.duration());
    click.motion().setCurrentTime(click.motion().duration());
    EXPECT_EQ(hover.openness(), 1.0);
    EXPECT_EQ(click.openness(), 1.0);
    // Open: the ring has faded out, so the pictures are alike.
    EXPECT_EQ(hover.grab().toImage(), click.grab().toImage());
}

TEST(PresenceChoiceTest, anUnselectedCardHasNoBorderNoCheckMarkAndAStillIsland) {
    ManualClock clock;
    PresenceChoice card(Kind::hover, hoverTitle, hoverDetail, false, {}, nullptr,
                        std::make_unique<ManualTimer>(clock));
    card.resize(260, 160);
    card.show();
    EXPECT_EQ(card.outline(), std::nullopt);
    EXPECT_EQ(card.checkMark(), nullptr);
    EXPECT_FALSE(card.art()->isActive());
    EXPECT_FALSE(clock.armed);
    EXPECT_EQ(card.titleText()->maxLines(), 2);
    EXPECT_EQ(card.detailText()->maxLines(), 2);

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&card);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::RadioButton) << "one of the choices of how the island opens";
    // Title and detail are joined by a full stop and a space, giving "Hover. Opens when the
    // pointer rests on the notch."
    EXPECT_EQ(accessible->text(QAccessible::Name), hoverTitle + QStringLiteral(". ") + hoverDetail);
    EXPECT_TRUE(accessible->state().checkable);
    EXPECT_FALSE(accessible->state().checked);
    EXPECT_EQ(accessible->childCount(), 0) << "one element; the picture is decorative";
    // The picture is queried directly because the card reports no children through which it could
    // be reached.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(card.art())->state().invisible);
}

TEST(PresenceChoiceTest, theCallerSelectsACardWhichThenShowsItsBorderCheckMarkAndPlays) {
    ManualClock hoverClock;
    ManualClock clickClock;
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    layout->setSpacing(12);
    std::optional<Kind> chosen;
    // Declared ahead of the lambda, which captures them by reference and reads them only on a
    // click, when both cards exist.
    PresenceChoice* hover = nullptr;
    PresenceChoice* click = nullptr;
    // Plays the part of the owner: a card's click callback reports the choice, and this updates
    // both cards so that exactly one is selected.
    const auto choose = [&](Kind kind) {
        chosen = kind;
        hover->setSelected(kind == Kind::hover);
        click->setSelected(kind == Kind::click);
    };
    hover = new PresenceChoice(
        Kind::hover, hoverTitle, hoverDetail, true, [&] { choose(Kind::hover); }, nullptr,
        std::make_unique<ManualTimer>(hoverClock));
    click = new PresenceChoice(
        Kind::click, QStringLiteral("Click"), QStringLiteral("Opens only when you click the notch."), false,
        [&] { choose(Kind::click); }, nullptr, std::make_unique<ManualTimer>(clickClock));
    // The layout belongs to the row, so adding the cards makes the row their parent and it deletes
    // them.
    layout->addWidget(hover);
    layout->addWidget(click);
    row.resize(560, 170);
    row.show();
    QTest::qWait(1);
    EXPECT_EQ(hover->width(), click->width()) << "columns of equal width";
    EXPECT_EQ(hover->outline(), std::optional(KitSystemColors::accent()));
    EXPECT_EQ(hover->outlineWidth(), PresenceChoice::borderWidth);
    ASSERT_NE(hover->checkMark(), nullptr);
    // QRect::right() is the last column inside the rectangle, hence the extra 1: a card 200 wide
    // with an inset of 10 would have the mark's right edge at 189.
    EXPECT_EQ(hover->checkMark()->geometry().right(), hover->width() - 1 - PresenceChoice::checkInset);
    EXPECT_EQ(hover->checkMark()->y(), PresenceChoice::checkInset);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(hover)->state().checked);
    EXPECT_EQ(hoverClock.armed, milliseconds(NotchArt::closedMs));
    EXPECT_FALSE(clickClock.armed);
    shootLightAndDark(row, QStringLiteral("presence-choices-closed"));
    // Opens the selected card's island, so the later check that it closes tests a real change.
    hoverClock.pass();
    hover->art()->motion().setCurrentTime(hover->art()->motion().duration());
    shootLightAndDark(row, QStringLiteral("presence-choices-open"));

    // Created before the click, since it cannot record events sent before it exists. One click
    // must yield two changes: the chosen card becomes checked and the other unchecked.
    AccessibleEvents heard;
    QTest::mouseClick(click, Qt::LeftButton);
    EXPECT_EQ(chosen, Kind::click);
    EXPECT_TRUE(heard.checkedChanged(click)) << "a reader hears the radio button it chose become checked";
    EXPECT_TRUE(heard.checkedChanged(hover));
    EXPECT_TRUE(click->isSelected());
    EXPECT_NE(click->checkMark(), nullptr);
    EXPECT_EQ(hover->checkMark(), nullptr);
    EXPECT_FALSE(hover->art()->isOpen()) << "the other card's island closes";
    EXPECT_EQ(clickClock.armed, milliseconds(NotchArt::closedMs)) << "the chosen card starts its cycle";
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(hover)->state().checked);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(click)->state().checked);
}

} // namespace
} // namespace talvorn::testing
