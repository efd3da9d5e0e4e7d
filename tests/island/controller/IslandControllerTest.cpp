/*
 * Drives the island controller through hover, clicks, notices, activities and file drops without a
 * real desktop. A fixture gives it a fake clock, desktop, surface and pasteboards; a test sets the
 * fakes, calls make(), then sends pointer events or moves time forward and checks the phase, the
 * size and the region that takes the pointer. Work that the controller puts off runs in the event
 * loop, so the helpers process events after they act. Coordinates have their origin at the bottom
 * left, so a y near 1080 is the top of the screen. The last tests also run small scripts as the
 * KDE Connect client and look through a folder that stands for a mounted disk image.
 */
#include "TALVORN/island/controller/IslandController.h"
#include "TALVORN/island/controller/KdeConnectShare.h"
#include "TALVORN/island/views/IslandLabels.h"
#include "tests/support/TestSupport.h"
#include "TALVORN/maintenance/diskimage/DiskImageInstall.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDragPasteboard.h"
#include "platform/testing/FakeMailComposer.h"
#include "platform/testing/FakePasteboard.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace talvorn {
namespace {

using namespace std::chrono_literals;
using Phase = IslandPhase;
using Event = IslandDesktop::PointerEvent;

// A 1920 × 1080 screen with a 32-point top panel, in the island's space (bottom-left origin).
constexpr QRectF screenFrame(0, 0, 1920, 1080);

// Holds one screen, a pointer position that tests set directly, and the handler of the current
// pointer watch. Setting the pointer alone tells the controller nothing; a test must also call the
// handler or let a poll come round.
class FakeDesktop final : public IslandDesktop {
public:
    QList<IslandScreen> screens() const override { return screenList; }
    QPointF pointerLocation() const override { return pointer; }
    // There is room for one handler, so a new watch replaces the earlier one. The counter only
    // goes up and tells how many watches were begun, not how many are running.
    std::unique_ptr<Watch> watchPointer(std::function<void(PointerEvent, quint32)> handler) override {
        this->handler = std::move(handler);
        ++watches;
        return std::make_unique<Registration>(this);
    }

    // The visible frame ends at 1048 on a screen 1080 high, which leaves the 32 points that the
    // tests expect as the top panel's height.
    QList<IslandScreen> screenList{{1, QStringLiteral("eDP-1"), screenFrame, QRectF(0, 0, 1920, 1048)}};
    QPointF pointer{960, 500};
    std::function<void(PointerEvent, quint32)> handler;
    int watches = 0;

private:
    // The watch lives as long as this object. Its end clears the handler whoever set it, so an old
    // watch must be gone before a new one begins, or the new one loses its events.
    class Registration final : public Watch {
    public:
        explicit Registration(FakeDesktop* owner)
            : m_owner(owner) {}
        ~Registration() override { m_owner->handler = nullptr; }

    private:
        FakeDesktop* m_owner;
    };
};

// Keeps the last value of each request so that a test can compare it. The callbacks that tests
// invoke, such as onMouseDown, come from the base class and are filled in by the controller.
class FakeSurface final : public IslandSurface {
public:
    void place(const QRectF& rect) override { frame = rect; }
    void orderFront() override { visible = true; }
    void orderOut() override { visible = false; }
    bool isVisible() const override { return visible; }
    void setInputRegion(const QList<QRectF>& rects) override { region = rects; }
    void setOutline(const IslandOutline& value) override { outline = value; }
    // The flag tells who has the focus now, the counter how often it was asked for. A hover-open
    // must leave the counter at zero, which the flag alone couldn't show after a close.
    void makeKey() override {
        key = true;
        ++keyRequests;
    }
    void resignKey() override {
        key = false;
        ++focusReturns;
    }
    bool isKey() const override { return key; }

    QRectF frame;
    bool visible = false;
    QList<QRectF> region;
    IslandOutline outline;
    bool key = false;
    int keyRequests = 0;
    int focusReturns = 0;
};

// Owns all that the controller points to. Options, inputs and the optional tools are plain members
// that a test changes before make(), because make() passes their current values on.
class IslandControllerTest : public ::testing::Test {
protected:
    IslandControllerTest() {
        options.enabled = true;
        options.onDisplaysWithoutNotch = true;
    }

    // Builds the controller from the members as they stand. When called a second time, the new
    // controller is complete before the old one is destroyed, and the old pointer watch then
    // clears the shared handler; a test that sends pointer events again must reset the controller
    // first.
    IslandController& make() {
        IslandController::Dependencies dependencies{clock, desktop,
                                           [this](IslandController&) {
                                               // The controller owns the surface and the fixture
                                               // keeps a bare pointer to it. That pointer is
                                               // replaced when another surface is made and must not
                                               // be used once the controller has let its surface
                                               // go.
                                               auto made = std::make_unique<FakeSurface>();
                                               surface = made.get();
                                               ++surfacesMade;
                                               return made;
                                           },
                                           [this] { return inputs; }, &drags, &pasteboard};
        // The mail composer and KDE Connect go in as bare pointers, null when absent, so they must
        // outlive the controller. The two functions are copied, so setting them after make() has
        // no effect.
        dependencies.mail = mail.get();
        dependencies.kdeConnect = kdeConnect.get();
        dependencies.addToShelf = addToShelf;
        dependencies.runRecipe = runRecipe;
        controller = std::make_unique<IslandController>(std::move(dependencies), options);
        // Lets work that was queued during construction run, so that the test starts from a
        // settled state.
        QCoreApplication::processEvents();
        return *controller;
    }

    // The pointer moves to `point`; the controller looks at it once per turn of the loop.
    void moveTo(QPointF point) {
        // The position is set before the event is sent, since the event carries no coordinates.
        // Without a watch the call is skipped, so this also works while the island is off.
        desktop.pointer = point;
        if (desktop.handler)
            desktop.handler(Event::mouseMoved, 0);
        QCoreApplication::processEvents();
    }
    void advance(std::chrono::milliseconds by) {
        // Timers that fall due run on the clock's advance; what they queue is handled by the event
        // loop right after, before the test checks anything.
        clock.advance(by);
        QCoreApplication::processEvents();
    }
    static IslandNotice notice(const QString& title, double seconds = 2) {
        IslandNotice made;
        made.kind = IslandNoticeKind::capture;
        made.title = title;
        made.seconds = seconds;
        return made;
    }

    // The pointer presses at `from` and drags up to each of `path` in turn.
    void press(QPointF from) {
        // Unlike moveTo, this calls the handler without looking whether there is one, so the
        // island must be running. It processes no events, so what follows a press shows only what
        // was done at once.
        desktop.pointer = from;
        desktop.handler(Event::leftMouseDown, 0);
    }
    void dragTo(QPointF point) {
        desktop.pointer = point;
        desktop.handler(Event::leftMouseDragged, 0);
        QCoreApplication::processEvents();
    }
    void release() {
        desktop.handler(Event::leftMouseUp, 0);
        QCoreApplication::processEvents();
    }
    // What the drag selection would hold for one local file: the offered types and the address.
    // The file need not exist.
    static platform::DragContent file(const QString& path) {
        return platform::DragContent{{QStringLiteral("TARGETS"), QStringLiteral("text/uri-list")},
                                     {QUrl::fromLocalFile(path)}};
    }

    platform::FakeContinuousClock clock;
    FakeDesktop desktop;
    platform::FakeDragPasteboard drags;
    platform::FakePasteboard pasteboard;
    // Null: the desktop has no e-mail composer.
    std::unique_ptr<platform::FakeMailComposer> mail;
    // Null: KDE Connect is not installed.
    std::unique_ptr<KdeConnectShare> kdeConnect;
    // Null unless a test gives the island a Shelf or file tools.
    decltype(IslandController::Dependencies::addToShelf) addToShelf;
    decltype(IslandController::Dependencies::runRecipe) runRecipe;
    IslandNotchOptions options;
    // Read through a function each time the controller asks, so a test can change it after make()
    // and have the change seen at the next refresh.
    IslandInputs inputs;
    // Declared after the fakes and tools it uses, so it is destroyed before them. Its pointer
    // watch writes to the desktop as it ends, which needs the desktop to be still there.
    std::unique_ptr<IslandController> controller;
    FakeSurface* surface = nullptr;
    int surfacesMade = 0;
    // The middle of the screen's upper edge, inside the closed island's pointer region. The other
    // point lies well outside the island in each of its sizes.
    const QPointF topCentre{960, 1080};
    const QPointF farAway{200, 400};
};

TEST_F(IslandControllerTest, StaysOffUntilSwitchedOnAndPlacesItselfAtTheTopCentre) {
    options.enabled = false;
    IslandController& island = make();
    EXPECT_FALSE(island.isRunning());
    EXPECT_EQ(surfacesMade, 0);
    EXPECT_FALSE(desktop.handler);

    options.enabled = true;
    island.applyOptions(options);
    ASSERT_TRUE(island.isRunning());
    EXPECT_TRUE(surface->visible);
    // The surface has a fixed size of 760 × 440 and hangs from the top centre: 960 − 380 = 580 and
    // 1080 − 440 = 640. The island itself is drawn smaller within it.
    EXPECT_EQ(surface->frame, QRectF(580, 640, 760, 440));
    ASSERT_TRUE(island.geometry());
    EXPECT_EQ(island.geometry()->menuBarHeight, 32);
    // A display without a notch gets an imagined one, 190 wide and as high as the panel: 960 − 95
    // = 865, and from 1048 up to 1080.
    EXPECT_EQ(island.geometry()->notchArea(), QRectF(865, 1048, 190, 32));
    // Closed on a display without a notch: nothing is drawn, and only the top row takes the pointer.
    EXPECT_EQ(island.phase(), Phase::closed);
    EXPECT_EQ(island.islandSize(), QSizeF(190, 0));
    // The rectangle begins one point under the screen's edge and ends one above it, so a pointer
    // resting at y = 1080 exactly is still inside.
    EXPECT_EQ(surface->region, (QList<QRectF>{QRectF(865, 1079, 190, 2)}));

    // Off again and on again: one window and one pointer watch at a time.
    island.applyOptions(IslandNotchOptions{});
    EXPECT_FALSE(island.isRunning());
    EXPECT_FALSE(island.geometry());
    island.applyOptions(options);
    // Turning it on again makes a new surface and a new watch. Both counts are totals since the
    // start, one for each time it was switched on.
    EXPECT_EQ(surfacesMade, 2);
    EXPECT_EQ(desktop.watches, 2);
    EXPECT_TRUE(desktop.handler);
}

TEST_F(IslandControllerTest, WithoutTheOptionForDisplaysWithoutNotchNoScreenQualifies) {
    options.onDisplaysWithoutNotch = false;
    EXPECT_FALSE(make().isRunning());
}

TEST_F(IslandControllerTest, ThinTopPanelsCountAsTheSmallestMenuBar) {
    // The panel would be 1080 − 1070 = 10 points high, under the least height of 24, so 24 is
    // used.
    desktop.screenList.first().visibleFrame = QRectF(0, 0, 1920, 1070);
    EXPECT_EQ(make().geometry()->menuBarHeight, 24);
}

// Opening takes two waits in a row: 70 ms until the pointer counts as hovering and 110 ms more
// until the island opens. The test stops 1 ms short of each, then steps over it.
TEST_F(IslandControllerTest, HoverOpensAfterTheDelayAndLeavingClosesItSoon) {
    options.presence = IslandNotchOptions::Presence::hover;
    IslandController& island = make();
    moveTo(topCentre);
    advance(69ms);
    EXPECT_FALSE(island.hovering());
    advance(1ms);
    EXPECT_TRUE(island.hovering());
    advance(109ms);
    EXPECT_EQ(island.phase(), Phase::closed);
    advance(1ms);
    EXPECT_EQ(island.phase(), Phase::open);
    EXPECT_EQ(surface->keyRequests, 0) << "a hover-open leaves the focus where it is";
    // The open island is 600 × 212, so it starts at x = 660 and its bottom is at 868. The pointer
    // region adds one point below and one above, which gives y = 867 and a height of 214.
    EXPECT_EQ(surface->region, (QList<QRectF>{QRectF(660, 1080 - 212 - 1, 600, 214)}));

    // Back within six points of the open island cancels the close.
    moveTo(QPointF(960, 1080 - 212 - 5));
    advance(1s);
    EXPECT_EQ(island.phase(), Phase::open);
    moveTo(farAway);
    // Leaving an island that was opened by hovering closes it after 180 ms; one opened by a click
    // waits longer, as a later test shows.
    advance(179ms);
    EXPECT_EQ(island.phase(), Phase::open);
    advance(1ms);
    EXPECT_EQ(island.phase(), Phase::closed);

    // A pointer that jumps straight back (a touch screen, a tablet, a program moving it) opens it
    // again: it closed with the pointer away, so nothing holds it closed.
    moveTo(topCentre);
    advance(180ms);
    EXPECT_EQ(island.phase(), Phase::open);
}

TEST_F(IslandControllerTest, ClosingUnderARestingPointerHoldsItClosedUntilThePointerLeaves) {
    options.presence = IslandNotchOptions::Presence::hover;
    IslandController& island = make();
    moveTo(topCentre);
    advance(180ms);
    ASSERT_EQ(island.phase(), Phase::open);
    island.close();
    // The one-point move makes the controller look at the pointer again while it is still over the
    // island. A full second there must not open it, although 180 ms is enough otherwise.
    moveTo(topCentre + QPointF(1, 0));
    advance(1s);
    EXPECT_EQ(island.phase(), Phase::closed);
    // Going away lifts the hold and coming back starts a new hover, so the usual 180 ms applies
    // again.
    moveTo(farAway);
    moveTo(topCentre);
    advance(180ms);
    EXPECT_EQ(island.phase(), Phase::open);
}

TEST_F(IslandControllerTest, AClickOpensTakingTheFocusAndEscapeGivesItBack) {
    IslandController& island = make();
    moveTo(topCentre);
    advance(1s);
    EXPECT_TRUE(island.hovering()) << "resting only marks the hover when a click opens";
    EXPECT_EQ(island.phase(), Phase::closed);
    // Calls the callback that the controller put on its surface, as a real window would on a
    // press. No event loop turn follows: the island must open and take the focus at once.
    surface->onMouseDown();
    EXPECT_EQ(island.phase(), Phase::open);
    EXPECT_TRUE(surface->key);
    surface->onEscape();
    EXPECT_EQ(island.phase(), Phase::closed);
    EXPECT_FALSE(surface->key);
    EXPECT_EQ(surface->focusReturns, 1);
}

TEST_F(IslandControllerTest, AClickOpenedIslandClosesLaterAndNotWhileEditing) {
    IslandController& island = make();
    moveTo(topCentre);
    surface->onMouseDown();
    // Editing keeps the island open for as long as it lasts, so even five seconds with the pointer
    // away change nothing.
    island.setEditing(true);
    moveTo(farAway);
    advance(5s);
    EXPECT_EQ(island.phase(), Phase::open);
    island.setEditing(false);
    // Moving by one point makes the controller look at the pointer after editing ended, and the
    // wait of 700 ms is counted from there.
    moveTo(farAway + QPointF(1, 0));
    advance(699ms);
    EXPECT_EQ(island.phase(), Phase::open);
    advance(1ms);
    EXPECT_EQ(island.phase(), Phase::closed);
}

TEST_F(IslandControllerTest, APressInAnotherApplicationClosesTheOpenIsland) {
    IslandController& island = make();
    moveTo(topCentre);
    surface->onMouseDown();
    // The press goes to the desktop's watch and not to the surface, which is how the controller
    // learns of a press outside its own window. The island closes without waiting for a timer.
    desktop.pointer = farAway;
    desktop.handler(Event::leftMouseDown, 0);
    EXPECT_EQ(island.phase(), Phase::closed);
}

TEST_F(IslandControllerTest, LosingTheFocusClosesAClickOpenedIslandOnlyWithThePointerAway) {
    IslandController& island = make();
    moveTo(topCentre);
    surface->onMouseDown();
    // Eighty points under the top edge, so inside the open island, which is 212 high. Losing the
    // focus with the pointer there leaves it open.
    desktop.pointer = QPointF(960, 1000);
    surface->onResignKey();
    EXPECT_EQ(island.phase(), Phase::open);
    desktop.pointer = farAway;
    surface->onResignKey();
    EXPECT_EQ(island.phase(), Phase::closed);
}

TEST_F(IslandControllerTest, ReopeningKeepsTheTabForTwentySeconds) {
    options.calendar = true;
    IslandController& island = make();
    island.open(false, IslandTab::calendar);
    island.close();
    // Exactly 20 seconds after the close still counts as in time; one millisecond more, as in the
    // second round, gives the default tab.
    advance(20s);
    island.open(false);
    EXPECT_EQ(island.tab(), IslandTab::calendar);
    island.close();
    advance(20001ms);
    island.open(false);
    EXPECT_EQ(island.tab(), IslandTab::now);

    island.setTab(IslandTab::calendar);
    // The current tab is checked again when options change. Otherwise the island would stay on a
    // tab that it no longer offers.
    options.calendar = false;
    island.applyOptions(options);
    EXPECT_EQ(island.tab(), IslandTab::now) << "a hidden tab falls back to now";
}

TEST_F(IslandControllerTest, NoticesReplaceEachOtherAndExpireByTheirOwnIdentity) {
    IslandController& island = make();
    island.showNotice(notice(QStringLiteral("First"), 2));
    EXPECT_EQ(island.phase(), Phase::notice);
    // The height is the 32 of the top panel and 46 for the notice itself.
    EXPECT_EQ(island.islandSize(), QSizeF(340, 78));
    // The first notice would end at 2 s and the second, shown at 1 s, ends at 3 s. At 2.5 s the
    // second must still be there: the first one's timer may only take down the notice it was set
    // for.
    advance(1s);
    island.showNotice(notice(QStringLiteral("Second"), 2));
    advance(1500ms);
    ASSERT_TRUE(island.notice());
    EXPECT_EQ(island.notice()->title, QStringLiteral("Second"));
    advance(500ms);
    EXPECT_FALSE(island.notice());
    EXPECT_EQ(island.phase(), Phase::closed);

    options.notices = false;
    island.applyOptions(options);
    island.showNotice(notice(QStringLiteral("Silent")));
    EXPECT_FALSE(island.notice());
}

TEST_F(IslandControllerTest, CallAndReadingNoticesAreNotDisplacedByOrdinaryOnes) {
    IslandController& island = make();
    IslandNotice ringing = notice(QStringLiteral("Ringing"), 30);
    ringing.incomingCall = IncomingCall{QStringLiteral("ab"), QStringLiteral("x"), QStringLiteral("Ann"),
                                        QStringLiteral("Phone")};
    island.showNotice(ringing);
    // The panel's 32, the notice's 46 and 44 more, which only a notice with an incoming call gets.
    EXPECT_EQ(island.islandSize().height(), 32 + 46 + 44);
    island.showNotice(notice(QStringLiteral("Ordinary")));
    EXPECT_EQ(island.notice()->title, QStringLiteral("Ringing"));
    surface->onMouseDown();
    EXPECT_EQ(island.phase(), Phase::notice) << "the call's own buttons act, not a click on it";
    island.dismissNotice();

    island.textRecognitionChanged(IslandTextRecognition{true, true, 0.25, false, {}});
    // The id is kept to show that progress updates change the notice in place. A new notice for
    // each step would have a new id.
    const QUuid reading = island.notice()->id;
    island.showNotice(notice(QStringLiteral("Ordinary")));
    advance(1min);
    EXPECT_EQ(island.notice()->title, QStringLiteral("Reading text…")) << "no timer takes it down";
    island.textRecognitionChanged(IslandTextRecognition{true, true, 0.75, false, {}});
    EXPECT_EQ(island.notice()->id, reading) << "one notice, its meter following the progress";
    EXPECT_EQ(island.notice()->level, 0.75);
    // Once reading has ended, the result replaces the lasting notice. It is an ordinary notice
    // from then on, so the last lines of this test can displace it.
    island.textRecognitionChanged(IslandTextRecognition{false, false, std::nullopt, true, QStringLiteral("Couldn’t read text")});
    EXPECT_EQ(island.notice()->title, QStringLiteral("Couldn’t read text"));
    EXPECT_EQ(island.notice()->kind, IslandNoticeKind::problem);
    EXPECT_EQ(island.notice()->detail, QStringLiteral("Open Capture to try again"));
    island.textRecognitionChanged(IslandTextRecognition{false, false, std::nullopt, true, QStringLiteral("Again")});
    EXPECT_EQ(island.notice()->title, QStringLiteral("Couldn’t read text")) << "the result is told once";
    island.showNotice(notice(QStringLiteral("Ordinary")));
    EXPECT_EQ(island.notice()->title, QStringLiteral("Ordinary"));
}

TEST_F(IslandControllerTest, ANoticesActionRunsOnAClickAndOpeningRemovesTheNotice) {
    IslandController& island = make();
    int ran = 0;
    // A notice with an action uses up the click: the action runs once, the notice goes and the
    // island stays closed. Without an action the same click opens the island.
    island.showNotice(notice(QStringLiteral("Saved")), [&ran] { ++ran; });
    surface->onMouseDown();
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(island.notice());
    EXPECT_EQ(island.phase(), Phase::closed);

    island.showNotice(notice(QStringLiteral("Plain")));
    surface->onMouseDown();
    EXPECT_EQ(island.phase(), Phase::open);
    EXPECT_FALSE(island.notice());
}

TEST_F(IslandControllerTest, ActivitiesShowCompactWithABubbleAndCollapseInTheMenuBar) {
    inputs.recordingSeconds = 5;
    inputs.awakeSessions = 1;
    IslandController& island = make();
    EXPECT_EQ(island.phase(), Phase::compact);
    // The compact island is 88 points wider than the 190-point notch area, 44 on each side, and
    // exactly as high as the panel.
    EXPECT_EQ(island.islandSize(), QSizeF(278, 32));
    EXPECT_TRUE(island.showsBubble());
    // Only the leading activity has controls at the side. The keep-awake session comes second and
    // is shown as the bubble.
    EXPECT_EQ(island.earControls(), QList<IslandEarControl>{IslandEarControl::stopRecording});
    const QRectF bubble = island.geometry()->bubbleFrame(278);
    // Two separate rectangles take the pointer, so the gap between island and bubble lets presses
    // through. The first is the island, from 960 − 139 = 821, grown by one point at the bottom and
    // the top.
    EXPECT_EQ(surface->region, (QList<QRectF>{QRectF(821, 1047, 278, 34), bubble}));
    EXPECT_EQ(surface->outline.bubble, bubble);

    // The pointer working in the top panel beside the island folds it away, and back.
    moveTo(QPointF(300, 1070));
    EXPECT_EQ(island.phase(), Phase::closed);
    moveTo(farAway);
    EXPECT_EQ(island.phase(), Phase::compact);

    // Cycling moves the second activity to the front, so the keep-awake session takes the
    // recording's place.
    island.cyclePrimaryActivity();
    EXPECT_EQ(island.activities().first().kind, IslandActivityKind::awake);

    options.presence = IslandNotchOptions::Presence::changes;
    island.applyOptions(options);
    EXPECT_EQ(island.phase(), Phase::closed) << "activities are not shown with presence on changes";
}

TEST_F(IslandControllerTest, TheClockKeepsRunningTimesCurrentOnlyWhileOneShows) {
    inputs.recordingSeconds = 5;
    IslandController& island = make();
    EXPECT_EQ(island.activities().first().shortText, QStringLiteral("0:05"));
    // Only the input changes and no refresh is asked for, so the new text can come only from the
    // controller's own one-second timer.
    inputs.recordingSeconds = 6;
    advance(1s);
    EXPECT_EQ(island.activities().first().shortText, QStringLiteral("0:06"));

    // A keep-awake session with a remaining time is looked at every 30 seconds, one without none.
    inputs.recordingSeconds.reset();
    inputs.awakeSessions = 1;
    inputs.awakeRemaining = QStringLiteral("1 h");
    island.refreshActivities(false);
    advance(1s); // the wait begun while the recording showed
    inputs.awakeRemaining = QStringLiteral("59 min");
    // The 30-second wait starts when the last one-second wait has ended. After 29 seconds the old
    // text must still show, although the input has already changed.
    advance(29s);
    EXPECT_EQ(island.activities().first().shortText, QStringLiteral("1 h"));
    advance(1s);
    EXPECT_EQ(island.activities().first().shortText, QStringLiteral("59 min"));
    // With no running time left to show, the timer must stop altogether; a wakeup still pending
    // here would go on waking the process for nothing.
    inputs.awakeRemaining.reset();
    island.refreshActivities(false);
    EXPECT_EQ(clock.pendingWakeups(), 0);
}

TEST_F(IslandControllerTest, ANewActivityIsAnnouncedUnlessTheIslandIsOpen) {
    IslandController& island = make();
    // The activity is put in after make(), so the refresh sees it as new. Activities that were
    // there from the start, as in the earlier tests, show compact without a notice.
    inputs.timer = IslandTimer{QStringLiteral("Tea"), QStringLiteral("3:00"), false};
    island.refreshActivities(true);
    ASSERT_TRUE(island.notice());
    EXPECT_EQ(island.notice()->title, QStringLiteral("Tea"));
    EXPECT_EQ(island.notice()->kind, IslandNoticeKind::activity);
    // After this time the announcement is gone, and what remains is the activity itself in its
    // compact form.
    advance(2200ms);
    EXPECT_EQ(island.phase(), Phase::compact);

    inputs.nowPlaying = QStringLiteral("Song");
    island.refreshActivities(true);
    EXPECT_FALSE(island.notice()) << "music that starts is not announced";
}

TEST_F(IslandControllerTest, MovingAWindowUpToTheTopNeverMakesADropTarget) {
    IslandController& island = make();
    // The pointer goes all the way up with the button held, but startDrag isn't called, so the
    // drag selection is the same as at the press. That is how a moved window is told from dragged
    // files.
    press(QPointF(900, 600));
    for (double y : {800.0, 950.0, 1075.0})
        dragTo(QPointF(960, y));
    EXPECT_EQ(drags.reads, 0) << "nothing new on the drag selection since the press";
    EXPECT_EQ(island.phase(), Phase::closed);
}

TEST_F(IslandControllerTest, AFileDraggedUpTurnsTheIslandIntoDropTilesUntilReleased) {
    IslandController& island = make();
    press(QPointF(900, 500));
    drags.startDrag(file(QStringLiteral("/home/ann/Pictures/beach.png")));
    // 181 points under the top edge and so just outside the range; the next move, to 901, is 179
    // points away and inside it.
    dragTo(QPointF(900, 899));
    EXPECT_EQ(drags.reads, 0) << "the drag is looked at only within 180 points of the top";
    dragTo(QPointF(900, 901));
    EXPECT_EQ(drags.reads, 1);
    // The four values are the number of items, the name shown, whether there are files, and
    // whether all of them are pictures.
    EXPECT_EQ(island.dragged(), (IslandDragged{1, QStringLiteral("beach.png"), true, true}));
    EXPECT_EQ(island.phase(), Phase::closed) << "not yet in the zone round the notch";
    // The zone is the notch area widened by 70 on each side and 36 downwards, plus one point above
    // the screen: 865 − 70 = 795, 1048 − 36 = 1012, and 1081 − 1012 = 69.
    EXPECT_EQ(surface->region.last(), QRectF(795, 1012, 330, 69)) << "the zone takes the pointer";

    dragTo(QPointF(960, 1060));
    EXPECT_EQ(island.phase(), Phase::drop);
    EXPECT_EQ(surface->outline.tiles.size(), 1) << "Copy: this island has neither a Shelf nor file tools";
    // Out of the zone for 0.25 seconds ends it, unless the pointer comes back first.
    dragTo(QPointF(100, 500));
    // Less than the 250 ms after which the drag counts as gone. Coming back must cancel that wait,
    // which the full second after it proves.
    advance(200ms);
    dragTo(QPointF(960, 1060));
    advance(1s);
    EXPECT_EQ(island.phase(), Phase::drop);
    release();
    // The tiles stay for 450 ms after the release, because the drop itself may reach the window
    // only after the button is up.
    advance(449ms);
    EXPECT_EQ(island.phase(), Phase::drop);
    advance(1ms);
    EXPECT_EQ(island.phase(), Phase::closed);

    // The next press is judged against the drag selection as it stands then.
    press(QPointF(900, 600));
    // No new drag was started since this press, so what the first drag left in the selection must
    // not be read again.
    dragTo(QPointF(960, 1060));
    EXPECT_EQ(drags.reads, 1);
    EXPECT_EQ(island.phase(), Phase::closed);
}

TEST_F(IslandControllerTest, AFileDraggedByAProgramThatMovesThePointerWithoutMotionStillGetsTheTiles) {
    IslandController& island = make();
    // The press is a device's; the moves are warps, which the session's pointer watch never hears.
    press(QPointF(900, 500));
    // Only the stored position changes and the handler isn't called, so the controller can learn
    // of it only through its own poll, which runs while the button is held.
    desktop.pointer = QPointF(960, 1060);
    advance(IslandController::pressedPointerPoll);
    EXPECT_EQ(drags.reads, 0) << "no drag took the drag selection: the held button is only a press";
    drags.startDrag(file(QStringLiteral("/home/ann/notes.txt")));
    desktop.pointer = QPointF(960, 1040);
    advance(IslandController::pressedPointerPoll);
    EXPECT_EQ(drags.reads, 1);
    EXPECT_EQ(island.phase(), Phase::drop) << "20 points under the top, inside the drop zone";
    EXPECT_EQ(island.dragged().name, QStringLiteral("notes.txt"));

    desktop.pointer = QPointF(100, 500);
    // Two waits are needed: the first poll notices that the pointer has left the zone, and only
    // then does the delay that ends the drag begin.
    advance(IslandController::pressedPointerPoll);
    advance(IslandController::dropEndAfterLeaving);
    EXPECT_EQ(island.phase(), Phase::closed) << "the warped pointer left the zone";
    release();
    // The release ends the poll. Putting the pointer back in the zone is therefore not noticed,
    // however long the clock runs.
    desktop.pointer = QPointF(960, 1060);
    advance(1s);
    EXPECT_EQ(island.phase(), Phase::closed) << "after the release the pointer is no longer followed";
    EXPECT_EQ(drags.reads, 1);
}

TEST_F(IslandControllerTest, AnAnswerForAnEarlierPressIsNotTakenForTheNextOne) {
    IslandController& island = make();
    // Reads are held back until answer() is called, which lets the reply for the first press
    // arrive after the second press has begun.
    drags.holdReads = true;
    press(QPointF(900, 500));
    drags.startDrag(file(QStringLiteral("/tmp/a.txt")));
    dragTo(QPointF(960, 1060));
    release();
    press(QPointF(900, 500));
    drags.answer();
    // The pointer moves into the zone once more. If the late answer had been taken, the island
    // would show its tiles now.
    dragTo(QPointF(960, 1060));
    EXPECT_EQ(island.phase(), Phase::closed);
}

TEST_F(IslandControllerTest, ASourceTooBusyToAnswerIsAskedAgainAsThePointerMovesAFewTimes) {
    IslandController& island = make();
    // The first two reads fail. The moves alternate between x = 960 and 961, so each of them is a
    // real change of position that gives the controller a reason to ask again.
    drags.failReads = 2;
    press(QPointF(900, 500));
    drags.startDrag(file(QStringLiteral("/home/ann/slow.txt")));
    dragTo(QPointF(960, 1060));
    EXPECT_EQ(island.phase(), Phase::closed);
    dragTo(QPointF(961, 1060));
    dragTo(QPointF(960, 1060));
    EXPECT_EQ(drags.reads, 3);
    EXPECT_EQ(island.phase(), Phase::drop) << "the third read answered";
    release();
    advance(1s);
    ASSERT_EQ(island.phase(), Phase::closed);

    // A source that never answers is asked three times per press, not at every move.
    drags.failReads = 10;
    press(QPointF(900, 500));
    drags.startDrag(file(QStringLiteral("/home/ann/stuck.txt")));
    // Eight moves bring only three further reads, which makes six together with the three of the
    // first drag. The limit starts afresh with each press.
    for (int move = 0; move < 8; ++move)
        dragTo(QPointF(960 + move % 2, 1060));
    EXPECT_EQ(drags.reads, 6);
    EXPECT_NE(island.phase(), Phase::drop);
}

TEST_F(IslandControllerTest, DroppingOnCopyPutsTheFilesOnTheClipboard) {
    IslandController& island = make();
    press(QPointF(900, 500));
    drags.startDrag(file(QStringLiteral("/tmp/report one.pdf")));
    dragTo(QPointF(960, 1060));
    ASSERT_EQ(island.phase(), Phase::drop);
    const auto tiles = island.dropTiles();
    ASSERT_EQ(tiles.size(), 1) << "with neither a Shelf nor file tools, Copy is the one tile that acts";
    EXPECT_EQ(tiles[0].first, IslandDropTarget::copy);
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/tmp/report one.pdf"));
    // The drop is given the middle of the tile's own rectangle, so the test also covers finding
    // the tile from a position.
    island.dropAt(tiles[0].second.center(), {url});
    EXPECT_EQ(island.phase(), Phase::notice);
    EXPECT_EQ(island.notice()->title, QStringLiteral("Copied"));
    EXPECT_EQ(island.notice()->shortText, QStringLiteral("1"));
    // The same file is offered in two forms. The list of addresses ends each line with CR LF,
    // while the file managers' form starts with the word "copy" and has no line end after the last
    // address. The space becomes %20 in both.
    EXPECT_EQ(pasteboard.data(QStringLiteral("text/uri-list")), QByteArray("file:///tmp/report%20one.pdf\r\n"));
    EXPECT_EQ(pasteboard.data(QStringLiteral("x-special/gnome-copied-files")),
              QByteArray("copy\nfile:///tmp/report%20one.pdf"));

    pasteboard.refuseWrites(true);
    // performDropTile goes straight to the tile, without a drag and without asking whether the
    // tile is offered. That is how the answers for tools that are absent can be reached.
    island.performDropTile(IslandDropTarget::copy, {url});
    EXPECT_EQ(island.notice()->title, QStringLiteral("Couldn't copy"));
    island.performDropTile(IslandDropTarget::kdeConnect, {url});
    EXPECT_EQ(island.notice()->title, QStringLiteral("KDE Connect isn't available"));
    EXPECT_EQ(island.notice()->detail, QStringLiteral("Pair a device in KDE Connect first."));
}

TEST_F(IslandControllerTest, TheShelfAndRecipeTilesHandTheDropToTheShelfAndTheFileTools) {
    QList<QList<QUrl>> shelved;
    std::function<void(IslandShelfOutcome)> shelfDone;
    QList<std::pair<IslandRecipe, QStringList>> recipes;
    std::function<void(IslandRecipeOutcome)> recipeDone;
    bool revealed = false;
    // Each tool keeps its done callback instead of calling it, so the test decides when and how
    // the work ends and can look at the notice in between.
    addToShelf = [&](const QList<QUrl>& urls, std::function<void(IslandShelfOutcome)> done) {
        shelved.push_back(urls);
        shelfDone = std::move(done);
    };
    runRecipe = [&](IslandRecipe recipe, const QStringList& files,
                    std::function<void(IslandRecipeOutcome)> done) -> std::optional<QString> {
        recipes.push_back({recipe, files});
        recipeDone = std::move(done);
        // The returned title is what the island shows while the recipe runs: "Smaller Images"
        // appears as "Smaller Images…".
        return recipe == IslandRecipe::zip ? QStringLiteral("Zip Files") : QStringLiteral("Smaller Images");
    };
    // Five tiles are chosen but only four are offered, in the chosen order, since this fixture has
    // no KDE Connect.
    options.dropTiles = QStringList{"shelf", "fitting", "zip", "cutOut", "kdeConnect"};
    IslandController& island = make();
    press(QPointF(900, 500));
    drags.startDrag(file(QStringLiteral("/tmp/beach.png")));
    dragTo(QPointF(960, 1060));
    ASSERT_EQ(island.phase(), Phase::drop);
    QList<IslandDropTarget> offered;
    for (const auto& [target, rect] : island.dropTiles())
        offered.push_back(target);
    EXPECT_EQ(offered, (QList<IslandDropTarget>{IslandDropTarget::shelf, IslandDropTarget::fitting,
                                                IslandDropTarget::zip, IslandDropTarget::cutOut}))
        << "no KDE Connect on this desktop: its tile stays away";

    const QUrl picture = QUrl::fromLocalFile(QStringLiteral("/tmp/beach.png"));
    island.dropAt(island.dropTiles()[0].second.center(), {picture});
    ASSERT_EQ(shelved, (QList<QList<QUrl>>{{picture}}));
    shelfDone({IslandShelfOutcome::Kind::added, QStringLiteral("Added 1 item."), 4});
    ASSERT_TRUE(island.notice());
    EXPECT_EQ(island.notice()->title, QStringLiteral("On the Shelf"));
    EXPECT_EQ(island.notice()->detail, QStringLiteral("Added 1 item."));
    EXPECT_EQ(island.notice()->shortText, QStringLiteral("4"));
    // The callback is used a second time, with the other outcome, to check the refusal's notice
    // without another drop.
    shelfDone({IslandShelfOutcome::Kind::refused});
    EXPECT_EQ(island.notice()->title, QStringLiteral("Not added to the Shelf"));

    // Make Smaller: the fitting recipe for pictures, with a notice while it works and one when saved.
    island.performDropTile(IslandDropTarget::fitting, {picture});
    ASSERT_EQ(recipes.size(), 1);
    // The fitting tile picks its recipe by what was dropped; a PNG leads to the one for pictures.
    EXPECT_EQ(recipes[0].first, IslandRecipe::smallerImages);
    EXPECT_EQ(recipes[0].second, QStringList{QStringLiteral("/tmp/beach.png")});
    EXPECT_EQ(island.notice()->title, QStringLiteral("Smaller Images…"));
    EXPECT_EQ(island.notice()->detail, QStringLiteral("beach.png"));
    IslandRecipeOutcome saved;
    saved.kind = IslandRecipeOutcome::Kind::saved;
    saved.result = QStringLiteral("/tmp/beach smaller.jpg");
    saved.reveal = [&] { revealed = true; };
    recipeDone(saved);
    EXPECT_EQ(island.notice()->title, QStringLiteral("Saved"));
    EXPECT_EQ(island.notice()->detail, QStringLiteral("beach smaller.jpg"));
    island.handleClick(desktop.pointer);
    EXPECT_TRUE(revealed) << "a click on the saved notice shows the output";

    island.performDropTile(IslandDropTarget::zip, {picture, QUrl(QStringLiteral("https://debian.org"))});
    ASSERT_EQ(recipes.size(), 2);
    EXPECT_EQ(recipes[1], (std::pair{IslandRecipe::zip, QStringList{QStringLiteral("/tmp/beach.png")}}))
        << "only the files go to the recipe";
    IslandRecipeOutcome failed;
    // A failure tells its own recipe title, which starts the notice; the problem text becomes the
    // detail unchanged.
    failed.title = QStringLiteral("Zip Files");
    failed.problem = QStringLiteral("The disk is full.");
    recipeDone(failed);
    EXPECT_EQ(island.notice()->title, QStringLiteral("Zip Files didn't finish"));
    EXPECT_EQ(island.notice()->detail, QStringLiteral("The disk is full."));
    island.performDropTile(IslandDropTarget::cutOut, {picture});
    EXPECT_EQ(recipes.last().first, IslandRecipe::cutOut);
}

TEST_F(IslandControllerTest, DroppingOnMailStartsAMessageWithTheFilesAttachedAndTheLinksInIt) {
    options.dropTiles = QStringList{QStringLiteral("mail"), QStringLiteral("copy")};
    const QList<QUrl> dropped{QUrl::fromLocalFile(QStringLiteral("/tmp/report.pdf")),
                              QUrl(QStringLiteral("https://debian.org/news"))};
    {
        IslandController& island = make();
        // The drag is handed over directly, without a press or a read of the drag selection. This
        // doesn't depend on the pointer watch, which matters for the second controller below.
        island.dragEntered(IslandController::draggedContent(dropped));
        ASSERT_EQ(island.dropTiles().size(), 1) << "no composer on this desktop: Mail isn't offered";
        island.performDropTile(IslandDropTarget::mail, dropped);
        ASSERT_TRUE(island.notice());
        EXPECT_EQ(island.notice()->title, QStringLiteral("Mail isn't set up"));
    }

    mail = std::make_unique<platform::FakeMailComposer>();
    // The composer is set first because make() copies the pointer as it is then; the controller
    // made above would not have seen it.
    IslandController& island = make();
    island.dragEntered(IslandController::draggedContent(dropped));
    ASSERT_EQ(island.phase(), Phase::drop);
    const auto tiles = island.dropTiles();
    ASSERT_EQ(tiles.size(), 2);
    ASSERT_EQ(tiles[0].first, IslandDropTarget::mail);
    island.dropAt(tiles[0].second.center(), dropped);
    ASSERT_EQ(mail->messages.size(), 1);
    // The drop is split in two: local files become attachments by path, and web addresses go into
    // the message as links.
    EXPECT_EQ(mail->messages[0].files, QStringList{QStringLiteral("/tmp/report.pdf")});
    EXPECT_EQ(mail->messages[0].links, QList<QUrl>{QUrl(QStringLiteral("https://debian.org/news"))});
    EXPECT_FALSE(island.notice()) << "the mail program takes over: nothing else is shown";

    mail->refusal = QStringLiteral("No mail program is set up.");
    island.performDropTile(IslandDropTarget::mail, dropped);
    ASSERT_TRUE(island.notice());
    EXPECT_EQ(island.notice()->title, QStringLiteral("Mail isn't set up"));
    EXPECT_EQ(island.notice()->detail, QStringLiteral("No mail program is set up."));
    island.performDropTile(IslandDropTarget::messages, dropped);
    EXPECT_EQ(island.notice()->title, QStringLiteral("Messages isn't available"));
}

// Every tile the "When You Drop Files" sheet lets a user switch on, with every tool there to take it:
// each is offered for a picture and, dropped on, hands the picture on (nothing answers "isn't
// available"). KDE Connect is a client of the test's own that reports one paired device.
TEST_F(IslandControllerTest, EveryTileTheSheetOffersIsOfferedForADropAndActs) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString client = folder.filePath(QStringLiteral("kdeconnect-cli"));
    const QString sent = folder.filePath(QStringLiteral("sent"));
    {
        QFile script(client);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script answers the question about devices with one id. For any other call it adds
        // each argument to the log on a line of its own, which lets the test see exactly how the
        // arguments were divided.
        script.write(QStringLiteral("#!/bin/sh\n"
                                    "if [ \"$1\" = --list-available ]; then echo 0a1b2c3d_phone; exit 0; fi\n"
                                    "printf '%s\\n' \"$@\" >> '%1'\n").arg(sent).toUtf8());
        // Closing writes the buffered text out before the script can be started, and the system
        // may refuse to run a file that is still open for writing.
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }
    kdeConnect = std::make_unique<KdeConnectShare>(client);
    mail = std::make_unique<platform::FakeMailComposer>();
    QList<QList<QUrl>> shelved;
    QList<IslandRecipe> recipes;
    addToShelf = [&](const QList<QUrl>& urls, std::function<void(IslandShelfOutcome)>) { shelved.push_back(urls); };
    runRecipe = [&](IslandRecipe recipe, const QStringList&, std::function<void(IslandRecipeOutcome)>)
        -> std::optional<QString> {
        recipes.push_back(recipe);
        return QStringLiteral("Recipe");
    };
    // Only a path: no picture is written there. The space in the name shows whether the path
    // reaches each tool in one piece.
    const QString picture = folder.filePath(QStringLiteral("beach one.png"));
    const QUrl url = QUrl::fromLocalFile(picture);

    // An empty list would let the loop pass without checking a single tile.
    ASSERT_FALSE(allNotchDropTiles.empty());
    for (const NotchDropTile tile : allNotchDropTiles) {
        SCOPED_TRACE(notchDropTileName(tile).toStdString());
        // One tile per round, so the single tile offered and the one effect that is counted must
        // belong to it.
        options.dropTiles = QStringList{notchDropTileName(tile)};
        IslandController& island = make();
        press(QPointF(900, 500));
        drags.startDrag(file(picture));
        dragTo(QPointF(960, 1060));
        // The client is asked as the drag starts; its answer comes back on the loop.
        if (tile == NotchDropTile::kdeConnect) {
            ASSERT_TRUE(testing::waitUntil([&] {
                QCoreApplication::processEvents();
                return kdeConnect->deviceReady();
            }, 10000)) << "the paired device was never found";
        }
        ASSERT_EQ(island.phase(), Phase::drop);
        const auto tiles = island.dropTiles();
        ASSERT_EQ(tiles.size(), 1) << "the tile is not offered with every tool there";

        // The three tools' records are added up, so one comparison shows that exactly one of them
        // was handed something. The clipboard and KDE Connect are checked in their own ways.
        const qsizetype before = shelved.size() + recipes.size() + mail->messages.size();
        const qint64 copies = pasteboard.changeCount();
        island.dropAt(tiles[0].second.center(), {url});
        bool acted = false;
        switch (tile) {
        case NotchDropTile::shelf:
        case NotchDropTile::fitting:
        case NotchDropTile::zip:
        case NotchDropTile::cutOut:
        case NotchDropTile::mail:
            acted = shelved.size() + recipes.size() + mail->messages.size() == before + 1;
            break;
        case NotchDropTile::copy:
            acted = pasteboard.changeCount() != copies;
            break;
        case NotchDropTile::kdeConnect:
            acted = testing::waitUntil([&] {
                QCoreApplication::processEvents();
                QFile log(sent);
                // Four lines mean four arguments. If the path had been split at its space, it
                // would fill two lines and the comparison would fail.
                return log.open(QIODevice::ReadOnly)
                       && log.readAll() == QStringLiteral("--device\n0a1b2c3d_phone\n--share\n%1\n").arg(picture).toUtf8();
            }, 10000);
            // The log is written before the client has ended, so the notice needs a wait of its
            // own. It also keeps the controller alive until the result has come back.
            ASSERT_TRUE(testing::waitUntil([&] {
                QCoreApplication::processEvents();
                return island.notice() && island.notice()->title == QStringLiteral("Sent");
            }, 10000));
            break;
        // Nothing counts as having acted here, so a Messages tile in the list would fail the check
        // after the switch.
        case NotchDropTile::messages:
            break;
        }
        EXPECT_TRUE(acted) << "the drop went nowhere";
        if (island.notice()) {
            EXPECT_FALSE(island.notice()->title.endsWith(QStringLiteral("isn't available")));
        }
        // The old controller must go before the next round makes another. Otherwise its watch
        // would end after the new one had begun and take away the handler that press() calls.
        controller.reset();
    }
    // Messages has no counterpart on Linux: the sheet never offers it, nor does a drop.
    EXPECT_EQ(std::find(allNotchDropTiles.begin(), allNotchDropTiles.end(), NotchDropTile::messages),
              allNotchDropTiles.end());
}

// KDE Connect's tile shows only while its client finds a paired device: with none, with a client that
// fails or one that is gone, the tile stays away.
TEST_F(IslandControllerTest, KDEConnectIsOfferedOnlyWithAPairedDevice) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const struct {
        const char* what;
        const char* script; // null: the client is gone
    } cases[] = {
        {"no device paired", "#!/bin/sh\nexit 0\n"},
        {"the daemon is not running", "#!/bin/sh\necho 'No daemon' >&2; exit 1\n"},
        {"the client is gone", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a file of its own, named after it, such as "no-device-paired". For the
        // null script nothing is written, so the path leads nowhere.
        const QString client = folder.filePath(QString::fromUtf8(c.what).replace(QLatin1Char(' '), QLatin1Char('-')));
        if (c.script) {
            QFile script(client);
            ASSERT_TRUE(script.open(QIODevice::WriteOnly));
            script.write(c.script);
            script.close();
            script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        }
        kdeConnect = std::make_unique<KdeConnectShare>(client);
        kdeConnect->look();
        // Asked again while a look runs: still one client started.
        kdeConnect->look();
        // At most one rather than exactly one, because a client that couldn't be started, or has
        // already ended, may have left no process behind.
        EXPECT_LE(kdeConnect->findChildren<QProcess*>().size(), 1);
        // Not ready is also the state before an answer, so the check below means something only
        // once the look has finished.
        ASSERT_TRUE(testing::waitUntil([&] {
            QCoreApplication::processEvents();
            return !kdeConnect->isLooking();
        }, 10000)) << "the client never answered";
        EXPECT_FALSE(kdeConnect->deviceReady());
        // Copy is there as a control: it shows that the drag was taken and that just the one tile
        // is left out.
        options.dropTiles = QStringList{QStringLiteral("kdeConnect"), QStringLiteral("copy")};
        IslandController& island = make();
        island.dragEntered(IslandController::draggedContent({QUrl::fromLocalFile(QStringLiteral("/tmp/a.png"))}));
        ASSERT_EQ(island.dropTiles().size(), 1);
        EXPECT_EQ(island.dropTiles()[0].first, IslandDropTarget::copy);
        // The controller holds a bare pointer to this KdeConnectShare, and the next round replaces
        // that object. The controller therefore has to be gone first.
        controller.reset();
    }
}

TEST(IslandDiskImages, OnlyApplicationsAreOfferedAndNothingOnTheVolumeIsRun) {
    QTemporaryDir volume;
    ASSERT_TRUE(volume.isValid());
    // The file that each program on the volume would create when run. It doesn't exist at first,
    // so its absence at the end shows that none of them was started.
    const QString marker = volume.filePath(QStringLiteral("ran"));
    ASSERT_TRUE(QDir(volume.path()).mkpath(QStringLiteral("Foo.app/Contents/MacOS")));
    for (const QString& name : {QStringLiteral("Tool.AppImage"), QStringLiteral("install.sh"),
                                QStringLiteral("Foo.app/Contents/MacOS/Foo")}) {
        QFile program(volume.filePath(name));
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
        program.close();
        // Made executable so that starting one would succeed; without this, the marker could be
        // absent merely because the start was refused.
        program.setPermissions(program.permissions() | QFileDevice::ExeOwner);
    }
    // A desktop entry is another way to start a program. It must neither be listed as an
    // application nor have its command run.
    QFile entry(volume.filePath(QStringLiteral("setup.desktop")));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Setup\nExec=touch %1\n").arg(marker).toUtf8());
    entry.close();

    // A folder named like an application without its identity file is none; the AppImage is one.
    EXPECT_EQ(DiskImageInstall::applications(volume.path()), QStringList{volume.filePath(QStringLiteral("Tool.AppImage"))});
    EXPECT_FALSE(QFileInfo::exists(marker)) << "nothing on the volume was run";
}

TEST(IslandDraggedContent, FilesCountBeforeLinksAndNameTheDrag) {
    const IslandDragged link = IslandController::draggedContent({QUrl(QStringLiteral("https://debian.org/news"))});
    EXPECT_EQ(link, (IslandDragged{1, QStringLiteral("debian.org"), false, false}));
    const IslandDragged mixed = IslandController::draggedContent(
        {QUrl(QStringLiteral("https://debian.org")), QUrl::fromLocalFile(QStringLiteral("/a/b.jpg")),
         QUrl::fromLocalFile(QStringLiteral("/a/c.txt"))});
    // The two files are counted and the link isn't, but the name still comes from the first
    // address in the drop, which is the link's host. One text file among them is enough to make
    // the last value false.
    EXPECT_EQ(mixed, (IslandDragged{2, QStringLiteral("debian.org"), true, false}));
    EXPECT_TRUE(IslandController::draggedContent({QUrl::fromLocalFile(QStringLiteral("/a/b.jpg"))}).allImages);
}

TEST_F(IslandControllerTest, TurningOffClearsTheOpenIslandItsNoticeAndActivities) {
    // The recording gives the island an activity with a one-second timer, so turning it off has
    // something of each kind to clear.
    inputs.recordingSeconds = 1;
    IslandController& island = make();
    island.showNotice(notice(QStringLiteral("Shown")));
    island.open(false);
    island.applyOptions(IslandNotchOptions{});
    EXPECT_EQ(island.phase(), Phase::closed);
    EXPECT_FALSE(island.notice());
    EXPECT_TRUE(island.activities().isEmpty());
    EXPECT_FALSE(island.isOpen());
    // A timer left behind would later act on an island that is switched off.
    EXPECT_EQ(clock.pendingWakeups(), 0);
}

// A height is first rounded up to a whole point and then kept between 60 and 380: 20 gives 60,
// 250.2 gives 251 and 1000 gives 380. Rounding up means that the content isn't cut off by a
// fraction.
TEST_F(IslandControllerTest, ReportedHeightsAreKeptInTheirRange) {
    IslandController& island = make();
    island.reportOpenHeight(20);
    EXPECT_EQ(island.openHeight(), 60);
    island.reportOpenHeight(250.2);
    EXPECT_EQ(island.openHeight(), 251);
    // A slightly different height that rounds to the same point leaves the value as it was.
    island.reportOpenHeight(250.9);
    EXPECT_EQ(island.openHeight(), 251);
    island.reportOpenHeight(1000);
    EXPECT_EQ(island.openHeight(), 380);
}

} // namespace
} // namespace talvorn
