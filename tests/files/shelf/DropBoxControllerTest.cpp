/*
 * Checks how the drop box decides to open, where it places itself, what it holds and when it hides
 * or cleans up, with input, drag contents, clock and stored defaults replaced by fakes. A test
 * builds a controller on the fixture's fakes, plays pointer events or calls the box directly, and
 * moves the clock by hand. Gestures are measured by the timestamps written into the events, while
 * hiding and sweeping follow the fake clock, so a test has to drive the right one. The sweep works
 * on a real directory and reports its end by a signal, which is why those checks wait.
 */
#include "TALVORN/files/shelf/DropBoxController.h"
#include "TALVORN/files/shelf/DropBoxTemporaryFolder.h"
#include "platform/input/GlobalInput.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeDragPasteboard.h"
#include "platform/testing/FakeGlobalInput.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using Kind = platform::InputEvent::Kind;

// The three flags are opensOnShake, opensAtEdge and removesAfterDragOut, in that order, with
// false, false, true as the defaults. Text that is no JSON object gives the defaults, and a value
// of the wrong type, such as "yes", leaves just its own flag at the default while the others are
// still read.
TEST(DropBoxPreferencesTest, storedPreferencesAreReadKeyByKey) {
    const QList<std::pair<QByteArray, DropBoxPreferences>> cases{
        {QByteArray(), {false, false, true}},
        {"not json", {false, false, true}},
        {"[true]", {false, false, true}},
        {R"({"opensOnShake": true})", {true, false, true}},
        {R"({"opensAtEdge": "yes", "removesAfterDragOut": false})", {false, false, false}},
    };
    for (const auto& [stored, expected] : cases)
        EXPECT_EQ(DropBoxPreferences::decoded(stored), expected) << stored.toStdString();
    // Each flag here is the opposite of its default, so one that was lost in encoding or decoding
    // would show.
    const DropBoxPreferences all{true, true, false};
    EXPECT_EQ(DropBoxPreferences::decoded(all.encoded()), all);
}

// Positions at a time: a shake is four reversals, each ending a swing of 26 pixels or more, within 0.7 s.
TEST(DropBoxShakeTest, reversalsOfLongEnoughSwingsWithinTheWindowMakeAShake) {
    struct Case {
        const char* name;
        QList<std::pair<double, double>> moves;
        bool shakes;
    };
    // The loop makes one swing more than there are reversals, because the first swing turns
    // nothing around. A reversal shows at the first position of the next swing, so four of them
    // span three steps: 3 x 0.23 = 0.69 s fits the 0.7 s window and 3 x 0.27 = 0.81 s does not.
    const auto swings = [](int reversals, double swing, double step) {
        QList<std::pair<double, double>> moves{{100, 0}};
        double x = 100;
        double t = 0;
        int direction = 1;
        for (int n = 0; n <= reversals; ++n) {
            x += direction * swing;
            t += step;
            moves.append({x, t});
            direction = -direction;
        }
        return moves;
    };
    // The 26 pixel case fixes the limit as inclusive; whole numbers are exact in a double, so
    // rounding can't tip it. In the jitter case the first swing of 30 pixels is long enough, but
    // the turns after it end swings of 6 and must not count.
    const QList<Case> cases{
        {"four reversals in 0.6 s", swings(4, 30, 0.12), true},
        {"three reversals", swings(3, 30, 0.12), false},
        {"four reversals within 0.69 s", swings(4, 30, 0.23), true},
        {"four reversals over 0.81 s", swings(4, 30, 0.27), false},
        {"swings of 20 pixels", swings(4, 20, 0.1), false},
        {"swings of exactly 26 pixels", swings(4, 26, 0.1), true},
        {"jitter of 6 pixels", {{100, 0}, {130, 0.1}, {124, 0.15}, {130, 0.2}, {124, 0.25}, {130, 0.3}, {124, 0.35}, {130, 0.4}, {124, 0.45}}, false},
    };
    for (const Case& c : cases) {
        ShakeDetector detector;
        bool shook = false;
        // update is called first in the expression on purpose. With shook in front, the short
        // circuit would stop feeding positions to the detector after the first hit.
        for (const auto& [x, t] : c.moves)
            shook = detector.update(x, t) || shook;
        EXPECT_EQ(shook, c.shakes) << c.name;
    }
}

// The controller owns the panel, so the count lives in the fixture and is reached by reference,
// where a test can still read it. Hiding is not recorded here; the tests ask the box's isVisible
// instead.
class FakePanel final : public DropBoxPanelling {
public:
    explicit FakePanel(int& presented)
        : m_presented(presented) {}
    void present(const QRectF&) override { ++m_presented; }
    void orderOut() override {}

private:
    int& m_presented;
};

class DropBoxControllerTest : public ::testing::Test {
protected:
    // Controllers made in one test share the fixture's fakes, so a second one reads the
    // preferences that the first stored. The screens are looked up on each call, but
    // temporaryFolder is copied and must be set beforehand.
    std::unique_ptr<DropBoxController> make() {
        DropBoxController::Dependencies dependencies{defaults, clock, &input, &drags};
        dependencies.screens = [this] { return screens; };
        dependencies.makePanel = [this](DropBoxController&) { return std::make_unique<FakePanel>(presented); };
        dependencies.temporaryFolder = temporaryFolder;
        return std::make_unique<DropBoxController>(std::move(dependencies));
    }
    // The event is given no position, so the pointer has to be moved before the event is sent; in
    // the other order the box would judge it by the previous place.
    void send(Kind kind, QPointF at, double time) {
        input.setPointer(at);
        platform::InputEvent event;
        event.kind = kind;
        event.timestamp = time;
        input.send(event);
    }
    // A press, then drags through `path` 0.05 s apart.
    void drag(const QList<QPointF>& path, bool withContent, double start = 10) {
        // The content arrives after the press, as in a real drag, so that the box can tell a new
        // drag from contents left over from an earlier one. No release is sent: the button stays
        // down, and a test can go on with more moves or must send leftMouseUp itself.
        send(Kind::leftMouseDown, path.first(), start);
        if (withContent)
            drags.startDrag({{QStringLiteral("text/uri-list")}, {QUrl::fromLocalFile(QStringLiteral("/tmp/a"))}});
        double t = start;
        // The time is advanced before sending, so a drag started at 10 moves at 10.05, 10.10 and
        // so on, the first time at the place of the press.
        for (const QPointF& point : path)
            send(Kind::leftMouseDragged, point, t += 0.05);
    }
    static QList<QPointF> shakeAt(double y) {
        QList<QPointF> path;
        // x runs 500, 540, 500, 540, 500, 540, 500. The fourth reversal comes at the sixth point,
        // so the box opens while the pointer is at 540, and the last move back to 500 must not
        // shift it or present it again.
        for (int n = 0; n < 7; ++n)
            path.append({500.0 + (n % 2 ? 40 : 0), y});
        return path;
    }

    platform::FakeDefaults defaults;
    platform::FakeContinuousClock clock;
    platform::FakeGlobalInput input;
    platform::FakeDragPasteboard drags;
    // Each screen is its whole area followed by the part free for windows: the first loses 32
    // pixels at the top, the second nothing. They touch at x = 1920, which lets a test tell one's
    // right edge from the other's left.
    QList<DropBoxScreen> screens{{QRectF(0, 0, 1920, 1080), QRectF(0, 32, 1920, 1048)},
                                 {QRectF(1920, 0, 1280, 1024), QRectF(1920, 0, 1280, 1024)}};
    int presented = 0;
    QString temporaryFolder;
};

TEST_F(DropBoxControllerTest, noMonitorRunsUntilAnOpeningPreferenceIsOnAndEqualPreferencesStoreNothing) {
    auto box = make();
    EXPECT_FALSE(box->isMonitoring());
    EXPECT_EQ(input.liveMonitors(), 0);
    // These equal the defaults, so the setter has nothing to store and the key stays absent.
    box->setPreferences({false, false, true});
    EXPECT_FALSE(defaults.data(DropBoxPreferences::key).has_value());
    box->setPreferences({true, false, true});
    EXPECT_EQ(input.liveMonitors(), 1);
    EXPECT_EQ(DropBoxPreferences::decoded(*defaults.data(DropBoxPreferences::key)), (DropBoxPreferences{true, false, true}));
    // Read back by the next run.
    EXPECT_EQ(make()->preferences(), (DropBoxPreferences{true, false, true}));
}

TEST_F(DropBoxControllerTest, aShakeOpensTheBoxOnlyWhileADragCarriesContent) {
    auto box = make();
    box->setPreferences({true, false, true});
    // A window moved or a selection made: the drag selection has no new owner.
    drag(shakeAt(400), false);
    EXPECT_FALSE(box->isVisible());
    // The release ends the drag without content, so its reversals can't be counted towards the
    // next one.
    send(Kind::leftMouseUp, {500, 400}, 11);

    drag(shakeAt(400), true, 20);
    ASSERT_TRUE(box->isVisible());
    EXPECT_EQ(presented, 1);
    // 40 pixels right of where the pointer ended the shake, centred on it.
    EXPECT_EQ(box->frame(), QRectF(540 + 40, 400 - 146, 236, 292));
}

TEST_F(DropBoxControllerTest, thePointerHeldAtASideEdgeOpensTheBoxInsideThatEdge) {
    auto box = make();
    box->setPreferences({false, true, true});
    // The moves come at 10.05, 10.10 and 10.15, which makes 0.1 s at the edge, and the small
    // changes in y don't matter to the wait.
    drag({{0, 500}, {0, 502}, {0, 504}}, true);
    EXPECT_FALSE(box->isVisible()) << "0.1 s at the edge";
    // Leaving the edge starts the wait over.
    send(Kind::leftMouseDragged, {300, 500}, 10.2);
    send(Kind::leftMouseDragged, {0, 500}, 10.3);
    send(Kind::leftMouseDragged, {0, 500}, 10.5);
    EXPECT_FALSE(box->isVisible()) << "0.2 s since coming back";
    // The wait is counted from the return at 10.3: 0.2 s is not enough and 0.3 s is. Time is
    // judged when an event arrives, so a move has to be sent even though the pointer stands still.
    send(Kind::leftMouseDragged, {0, 500}, 10.6);
    ASSERT_TRUE(box->isVisible());
    // The box stands 12 pixels in from the edge and is centred on the pointer's height, 146 being
    // half of its 292.
    EXPECT_EQ(box->frame().topLeft(), QPointF(12, 500 - 146));

    box->hide();
    // The right-most pixel of the first screen is its right edge, not the second screen's left.
    send(Kind::leftMouseUp, {0, 0}, 11);
    // The edge is reached at 20.05 and the next move comes at 20.5, well past the wait. On a
    // screen 1920 wide, 1919 is the last x a pointer can have, so a comparison with 1920 itself
    // would miss it.
    drag({{1919, 500}, {1919, 500}}, true, 20);
    send(Kind::leftMouseDragged, {1919, 500}, 20.5);
    ASSERT_TRUE(box->isVisible());
    EXPECT_EQ(box->frame().left(), 1920 - 236 - 12);
}

TEST_F(DropBoxControllerTest, thePanelStaysEightPixelsInsideTheVisibleFrame) {
    const QRectF visible(0, 32, 1920, 1048);
    // With a box of 236 by 292, the left and top limits are 0 + 8 and 32 + 8, the right and lower
    // ones 1920 - 236 - 8 = 1676 and 1080 - 292 - 8 = 780. An origin between them is left alone.
    // In the 200 pixel frame further down the limits cross, and the result is (-44, -100) instead
    // of (8, 8).
    const QList<std::pair<QPointF, QPointF>> cases{
        {{-50, -50}, {8, 40}},
        {{1900, 1000}, {1920 - 236 - 8, 1080 - 292 - 8}},
        {{600, 300}, {600, 300}},
    };
    for (const auto& [origin, expected] : cases)
        EXPECT_EQ(DropBoxController::clamped(origin, visible), expected);
    // Too small a frame: the right and lower limits win.
    EXPECT_EQ(DropBoxController::clamped({0, 0}, QRectF(0, 0, 200, 200)), QPointF(200 - 236 - 8, 200 - 292 - 8));
}

TEST_F(DropBoxControllerTest, addingKeepsEachAddressOnceAndAnEmptiedBoxHidesSoonAfter) {
    auto box = make();
    box->toggle();
    ASSERT_TRUE(box->isVisible());
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"));
    // Four values leave three items: the repeated URL is dropped, but equal texts are kept as
    // separate items.
    box->add({file, QStringLiteral("note"), file, QStringLiteral("note")});
    EXPECT_EQ(box->items().size(), 3);
    QList<ShelfIncoming> many;
    for (int i = 0; i < 60; ++i)
        many.append(QUrl::fromLocalFile(QStringLiteral("/tmp/f%1").arg(i)));
    box->add(many);
    // Three were there already, so 50 of the 60 new files were taken and ten left out.
    EXPECT_EQ(box->items().size(), 53);

    QSet<QUuid> all;
    for (const DropBoxItem& item : box->items())
        all.insert(item.id);
    box->remove(all);
    // The hide is still pending after 500 ms and has happened by 650 ms, so the emptied box stays
    // in view briefly.
    clock.advance(std::chrono::milliseconds(500));
    EXPECT_TRUE(box->isVisible());
    clock.advance(std::chrono::milliseconds(150));
    EXPECT_FALSE(box->isVisible());

    // A release while open and empty hides it 1.2 s later, unless something is dropped first.
    box->toggle();
    send(Kind::leftMouseUp, {0, 0}, 1);
    box->setPreferences({true, false, true});
    send(Kind::leftMouseUp, {0, 0}, 2);
    ASSERT_TRUE(box->isHidePending());
    box->add({QStringLiteral("dropped")});
    // 1300 ms is past the 1.2 s delay, so the box can still be visible here just because adding
    // cancelled the pending hide.
    clock.advance(std::chrono::milliseconds(1300));
    EXPECT_TRUE(box->isVisible());
}

TEST_F(DropBoxControllerTest, keepingOnTheShelfTakesOnlyWhatTheShelfAdded) {
    auto box = make();
    box->toggle();
    QList<ShelfIncoming> dropped;
    for (int i = 0; i < 25; ++i)
        dropped.append(QStringLiteral("text %1").arg(i));
    box->add(dropped);

    // Off: nothing is taken.
    box->keepItemsOnShelf();
    EXPECT_EQ(box->message(), QStringLiteral("Turn on the Shelf to keep things there."));
    EXPECT_EQ(box->items().size(), 25);

    QList<ShelfIncoming> handed;
    std::function<void(const QList<bool>&)> finish;
    // This Shelf says that it has started and keeps the callback without calling it, which lets
    // the test look at the box between the start and the answer. Each later keepItemsOnShelf
    // replaces finish with the callback of that round.
    box->keepOnShelf = [&](const QList<ShelfIncoming>& values, std::function<void(const QList<bool>&)> done) {
        handed = values;
        finish = std::move(done);
        return true;
    };
    box->keepItemsOnShelf();
    // Of the 25 items, one round hands over the first 20.
    ASSERT_EQ(handed.size(), 20);
    // Started is not added: everything stays until the Shelf says what it kept.
    EXPECT_EQ(box->items().size(), 25);
    QList<bool> kept(20, true);
    // The answers match the handed values by position. Refusing the fourth leaves text 3 and the
    // five that were not handed over, text 20 to 24, so six items stay.
    kept[3] = false;
    finish(kept);
    ASSERT_EQ(box->items().size(), 6);
    EXPECT_EQ(box->items().first().text, QStringLiteral("text 3"));
    EXPECT_EQ(box->items().at(1).text, QStringLiteral("text 20"));
    EXPECT_EQ(box->message(), QStringLiteral("Kept 19 on the Shelf. 6 stay in the box."));
    EXPECT_TRUE(box->isVisible());

    // A Shelf that saved nothing (full) leaves the box as it was.
    box->keepItemsOnShelf();
    // Six items are left, fewer than a round's 20, so the list of answers must now have six
    // entries.
    finish(QList<bool>(6, false));
    EXPECT_EQ(box->items().size(), 6);
    box->keepItemsOnShelf();
    finish(QList<bool>(6, true));
    EXPECT_TRUE(box->items().isEmpty());
    // The clock has not been moved, so a box emptied by the Shelf hides at once, unlike one
    // emptied by remove.
    EXPECT_FALSE(box->isVisible());
}

// Real job folders on a virtual clock: the sweep runs at start and every hour, takes what is an hour
// old, spares a job folder whose result is still in the box, and removes links as links.
TEST_F(DropBoxControllerTest, theHourlySweepSparesJobFoldersWhoseResultsAreStillInTheBox) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QDir dir(root.path());
    temporaryFolder = dir.filePath(QStringLiteral("Drop Box"));
    ASSERT_TRUE(dir.mkpath(QStringLiteral("Drop Box/old/inner")));
    ASSERT_TRUE(dir.mkpath(QStringLiteral("Drop Box/kept")));
    ASSERT_TRUE(dir.mkpath(QStringLiteral("outside")));
    // An ASSERT in a lambda returns from the lambda alone: a failed write is reported, but the
    // test goes on.
    const auto write = [&](const QString& name) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("data");
    };
    write(QStringLiteral("Drop Box/old/inner/Photo.zip"));
    write(QStringLiteral("Drop Box/kept/Report.zip"));
    write(QStringLiteral("outside/precious.txt"));
    // One link lies inside a stale job folder and one stands beside the job folders, so both the
    // recursive removal and the top-level pass meet a link whose target must survive.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("outside")), dir.filePath(QStringLiteral("Drop Box/old/link"))));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("outside")), dir.filePath(QStringLiteral("Drop Box/planted"))));

    // The files carry the real time of their creation, so the fake wall clock starts from the real
    // one. Set 30 minutes ahead, it makes them half an hour old at the first sweep and 90 minutes
    // old at the second.
    clock.setWall(QDateTime::currentDateTimeUtc().addSecs(30 * 60));
    auto box = make();
    box->add({QUrl::fromLocalFile(dir.filePath(QStringLiteral("Drop Box/kept/Report.zip")))});
    // The spy is attached before the clock runs the sweep due at start, or that first signal would
    // be missed. Its argument is the number of entries removed.
    QSignalSpy swept(box.get(), &DropBoxController::temporaryFolderSwept);
    const auto sweepEnds = [&](int count) {
        return testing::waitUntil([&] { return swept.count() == count; }, 5000);
    };

    clock.fireDue();
    ASSERT_TRUE(sweepEnds(1)) << "the sweep at start never ended";
    EXPECT_EQ(swept.at(0).at(0).toInt(), 0) << "nothing is an hour old yet";

    clock.advance(std::chrono::minutes(59));
    EXPECT_EQ(swept.count(), 1) << "no sweep before the hour";
    clock.advance(std::chrono::minutes(1));
    ASSERT_TRUE(sweepEnds(2)) << "the hourly sweep never ended";
    // The two are the job folder "old" and the link "planted"; "kept" is as old, but the box still
    // holds its Report.zip.
    EXPECT_EQ(swept.at(1).at(0).toInt(), 2);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("Drop Box/old"))));
    // isSymLink looks at the link itself, whereas exists would follow it and answer for the
    // target.
    EXPECT_FALSE(QFileInfo(dir.filePath(QStringLiteral("Drop Box/planted"))).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("Drop Box/kept/Report.zip"))))
        << "a result still in the box lost its file";
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("outside/precious.txt")))) << "a link was followed";

    // Closing lets go of the item that protected "kept", yet the hourly sweep goes on, so the next
    // one takes the folder.
    box->close();
    clock.advance(DropBoxController::sweepInterval);
    ASSERT_TRUE(sweepEnds(3)) << "the next hourly sweep never ended";
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("Drop Box/kept"))))
        << "a job folder whose result left the box stays";
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("outside/precious.txt"))));
}

TEST(DropBoxTemporaryFolderTest, aFolderThatIsALinkIsNeverSwept) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QDir dir(root.path());
    ASSERT_TRUE(dir.mkpath(QStringLiteral("elsewhere/job")));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("elsewhere")), dir.filePath(QStringLiteral("Drop Box"))));
    // A day ahead, the job folder is far older than the hour allowed, so its age can't be what
    // spares it; the link at the folder's own path is.
    const QDateTime later = QDateTime::currentDateTimeUtc().addDays(1);
    EXPECT_EQ(DropBoxTemporaryFolder::removeStale(dir.filePath(QStringLiteral("Drop Box")), later, std::chrono::hours(1), {}), 0);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("elsewhere/job"))));
    EXPECT_EQ(DropBoxTemporaryFolder::jobFolderOf(QStringLiteral("/a/Drop Box"), QStringLiteral("/a/Drop Box/j1/x.zip")), QStringLiteral("j1"));
    // "Drop Box 2" starts with the same characters as the folder, so a bare prefix comparison
    // would wrongly match. A path outside the folder gives an empty name.
    EXPECT_EQ(DropBoxTemporaryFolder::jobFolderOf(QStringLiteral("/a/Drop Box"), QStringLiteral("/a/Drop Box 2/j1/x.zip")), QString());
}

} // namespace
} // namespace talvorn
