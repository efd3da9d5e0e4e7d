/*
 * Checks the tiles that show a state and act on it, mostly in two layers. Static functions turn a
 * snapshot into a symbol, text or chip and are run through tables of boundary values; then a tile
 * is built and given readings directly, or sits on a real controller over fakes, so that a click
 * travels to the controller and the result comes back as a changed subtitle. Several tests also
 * pass a null controller, which must leave the tile readable with its chips disabled. The last
 * test watches for stray windows while a header is built.
 */
#include "TALVORN/clipboard/cleanpaste/CleanPasteController.h"
#include "TALVORN/kit/DSSparkline.h"
#include "TALVORN/kit/DSStat.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/shell/tiles/BatteryTile.h"
#include "TALVORN/shell/tiles/CleanPasteTile.h"
#include "TALVORN/shell/tiles/DisplaysTile.h"
#include "TALVORN/devices/displays/SoftwareDimmingController.h"
#include "TALVORN/devices/displays/SoftwareDimmingRenderer.h"
#include "platform/testing/FakeContinuousClock.h"
#include "TALVORN/shell/tiles/ClipboardTile.h"
#include "TALVORN/shell/tiles/QuickTogglesTile.h"
#include "TALVORN/shell/tiles/SystemTile.h"
#include "TALVORN/shell/tiles/ControlTileView.h"
#include "TALVORN/shell/tiles/TileHeader.h"
#include "TALVORN/shell/tiles/WallpaperControlTile.h"
#include "TALVORN/extras/wallpapers/WallpaperController.h"
#include "platform/testing/FakeDesktopPictures.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeKeySender.h"
#include "platform/testing/FakePasteboard.h"
#include "platform/testing/FakeSystemActions.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// The other fields keep their defaults, so a nullopt here is a snapshot that exists but carries no
// charge figure.
std::optional<BatterySnapshot> charged(std::optional<int> percent) {
    BatterySnapshot snapshot;
    snapshot.percentage = percent;
    return snapshot;
}

TEST(BatteryTileTest, SymbolsFiguresAndTheSpokenChargeFollowTheReading) {
    struct Case {
        std::optional<int> percent;
        const char* symbol;
    };
    // The symbol is the nearest quarter, so the steps fall halfway between quarters: 12 is below
    // 12.5 and gives 0, 13 gives 25, and likewise 37 and 38, 62 and 63, 87 and 88. A reading
    // without a percentage gets "battery.100", a different name from the "battery.100percent" of a
    // full charge.
    for (const Case& row : {Case{12, "battery.0percent"}, Case{13, "battery.25percent"}, Case{37, "battery.25percent"},
                            Case{38, "battery.50percent"}, Case{62, "battery.50percent"}, Case{63, "battery.75percent"},
                            Case{87, "battery.75percent"}, Case{88, "battery.100percent"}, Case{std::nullopt, "battery.100"}})
        EXPECT_EQ(BatteryTile::symbol(charged(row.percent)), QString::fromLatin1(row.symbol)) << row.percent.value_or(-1);
    EXPECT_EQ(BatteryTile::symbol(std::nullopt), QStringLiteral("battery.100"));

    // Monitoring off with an old snapshot: the figure is off, the spoken charge still the snapshot's.
    BatteryTile tile(nullptr);
    tile.showReading({false, charged(64)});
    EXPECT_EQ(tile.shownFigure(), (BatteryTile::Figure{QStringLiteral("—"), std::nullopt, QStringLiteral("Battery · Turned off")}));
    EXPECT_EQ(tile.accessibleName(), QStringLiteral("Battery, 64 percent"));
    // Without a snapshot the caption depends on the monitoring state: by default the tile waits,
    // while the same input marked unavailable counts as a finished read.
    tile.showReading({true, std::nullopt});
    EXPECT_EQ(tile.shownFigure().caption, QStringLiteral("Battery · Waiting for a reading"));
    EXPECT_EQ(tile.accessibleName(), QStringLiteral("Battery, unavailable"));
    tile.showReading({true, std::nullopt, MonitoringState::unavailable});
    EXPECT_EQ(tile.shownFigure().caption, QStringLiteral("Battery · Data unavailable"))
        << "a read that came back empty is not waited for";
    // This snapshot has no percentage either, so the caption has to come from isPresent. The
    // default snapshot further down differs in that flag and reads "Data unavailable" instead.
    BatterySnapshot none;
    none.isPresent = false;
    none.isExternalPower = true;
    tile.showReading({true, none});
    EXPECT_EQ(tile.shownFigure().caption, QStringLiteral("Battery · No internal battery"))
        << "a computer without a battery waits for no reading";
    tile.showReading({true, BatterySnapshot{}});
    EXPECT_EQ(tile.shownFigure().caption, QStringLiteral("Battery · Data unavailable"));
    EXPECT_EQ(tile.toolTip(), QStringLiteral("Open Battery"));

    // The expected caption is built from the snapshot's own statusText(), so the test fixes how
    // the tile joins the parts and leaves the status wording free to change.
    const std::optional<BatterySnapshot> reading = charged(64);
    tile.showReading({true, reading});
    EXPECT_EQ(tile.shownFigure(), (BatteryTile::Figure{QStringLiteral("64"), QStringLiteral("%"), QStringLiteral("Battery · ") + reading->statusText()}));
    EXPECT_EQ(tile.shownSymbol(), QStringLiteral("battery.75percent"));
    tile.resize(220, 64);
    testing::writeShot(tile, QStringLiteral("tiles/battery-full"));
    tile.resize(150, 64);
    testing::writeShot(tile, QStringLiteral("tiles/battery-compact"));
}

// Both shares are fractions of one, and the tile shows their sum: 0.2 and 0.3 read as 50.
std::optional<StatisticsSnapshot> loaded(double user, double system) {
    StatisticsSnapshot snapshot;
    CPULoad load;
    load.user = user;
    load.system = system;
    snapshot.cpu = load;
    return snapshot;
}

TEST(SystemTileTest, TheLoadRoundsHalvesAwayFromZeroAndTheChartSkipsGaps) {
    struct Case {
        double user;
        double system;
        const char* text;
    };
    // The rows sit on the rounding edges: 0.124 is 12.4 and reads 12, 0.125 is 12.5 and reads 13,
    // 0.005 is half a percent and reads 1. The sum is rounded once, after adding: 0.5 and 0.4951
    // make 99.51, which reads 100.
    for (const Case& row : {Case{0.124, 0.0, "12"}, Case{0.125, 0.0, "13"}, Case{0.0, 0.005, "1"}, Case{0.0, 0.0, "0"},
                            Case{0.5, 0.4951, "100"}, Case{0.2, 0.3, "50"}})
        EXPECT_EQ(SystemTile::cpuText(loaded(row.user, row.system)), QString::fromLatin1(row.text)) << row.user << "+" << row.system;
    EXPECT_EQ(SystemTile::cpuText(std::nullopt), QStringLiteral("—"));
    EXPECT_EQ(SystemTile::cpuText(StatisticsSnapshot{}), QStringLiteral("—"));

    // Point n holds n/100, so a value tells which point it came from. The last 30 of the 50 points
    // are 20 to 49; point 45 has no value, which leaves 29 values from 0.20 to 0.49. The gap is
    // dropped, and no older point is taken in to fill it.
    QList<StatisticsHistoryPoint> history;
    for (int index = 0; index < 50; ++index) {
        StatisticsHistoryPoint point;
        if (index != 45)
            point.cpu = index / 100.0;
        history.append(point);
    }
    const std::vector<double> recent = SystemTile::recentCpu(history);
    ASSERT_EQ(recent.size(), 29u) << "the last 30 points, one without a value skipped";
    EXPECT_DOUBLE_EQ(recent.front(), 0.20);
    EXPECT_DOUBLE_EQ(recent.back(), 0.49);
    EXPECT_EQ(SystemTile::recentCpu(history.mid(0, 3)).size(), 3u);

    SystemTile tile(nullptr);
    tile.showReading({false, std::nullopt, {}});
    EXPECT_EQ(tile.accessibleName(), QStringLiteral("System, CPU — percent"));
    EXPECT_TRUE(tile.figureView()->captionView());
    EXPECT_EQ(tile.figureView()->captionView()->text(), QStringLiteral("System · Turned off"));
    EXPECT_FALSE(tile.chartView());
    // The history already has points here, yet the caption says measuring: it follows the current
    // snapshot and not the chart's data.
    tile.showReading({true, std::nullopt, history});
    EXPECT_EQ(tile.figureView()->captionView()->text(), QStringLiteral("System · Measuring…"));
    // 0.3 and 0.125 add up to 42.5 percent, so the spoken text also has to round the half up to
    // 43.
    tile.showReading({true, loaded(0.3, 0.125), history});
    EXPECT_EQ(tile.figureView()->captionView()->text(), QStringLiteral("System · CPU"));
    tile.showReading({true, loaded(0.3, 0.125), history});
    EXPECT_EQ(tile.accessibleName(), QStringLiteral("System, CPU 43 percent"));
    ASSERT_TRUE(tile.chartView());
    EXPECT_EQ(tile.chartView()->values(), recent);
    tile.resize(220, 64);
    testing::writeShot(tile, QStringLiteral("tiles/system-full"));
    tile.resize(150, 64);
    testing::writeShot(tile, QStringLiteral("tiles/system-compact"));
}

TEST(ClipboardTileTest, StatusTextsAndTheOneChipFollowHistoryAndItsCopies) {
    const QDateTime now(QDate(2026, 3, 4), QTime(15, 0));
    // The copy at index count / 2 is five minutes old and the others are index + 2 hours old. With
    // three copies the ages are 2 hours, 5 minutes and 4 hours; with a single copy index 0 is
    // itself the middle one, so it is the five-minute copy.
    const auto copies = [&now](int count) {
        QList<ClipboardTile::Copy> list;
        // Out of order on purpose: the newest is the one in the middle.
        for (int index = 0; index < count; ++index)
            list.append({QUuid::createUuid(), now.addSecs(index == count / 2 ? -300 : -3600 * (index + 2))});
        return list;
    };
    using Chip = ClipboardTile::Chip;
    struct Case {
        bool monitoring;
        int count;
        bool compact;
        const char* text;
        Chip chip;
        bool paused = false;
    };
    // Two or more copies offer the previous one whether history is on, off or paused, since
    // copying again needs no monitoring. With one copy there is no previous one. With none, the
    // chip offers to turn history on when it is off, but not when it is paused. The compact form
    // shortens the text of running history; the "kept" texts stay the same.
    for (const Case& row : {Case{true, 12, true, "12 · 5 min ago", Chip::previous},
                            Case{true, 12, false, "12 copies · newest 5 min ago", Chip::previous},
                            Case{true, 1, false, "1 copy · newest 5 min ago", Chip::none},
                            Case{true, 0, false, "History is on", Chip::none},
                            Case{false, 0, true, "History is off", Chip::turnOn},
                            Case{false, 5, false, "History is off · 5 kept", Chip::previous},
                            Case{false, 5, true, "History is off · 5 kept", Chip::previous},
                            // A damaged history file stopped capture: paused, not switched off by the user.
                            Case{false, 0, false, "History is paused", Chip::none, true},
                            Case{false, 3, true, "History is paused · 3 kept", Chip::previous, true}}) {
        const ClipboardTile::State state{row.monitoring, true, copies(row.count), row.paused};
        // The middle dot takes two bytes in UTF-8, so reading these literals as Latin-1 would turn
        // it into two characters and the comparison would fail.
        EXPECT_EQ(ClipboardTile::statusText(state, row.compact, now), QString::fromUtf8(row.text));
        EXPECT_EQ(ClipboardTile::chip(state), row.chip) << row.text;
    }

    struct When {
        qint64 secondsAgo;
        const char* text;
    };
    // Units are whole and rounded down: 15 days are 2 weeks and 400 days are 1 year. The fixed
    // time of 15:00 matters for the 20-hour row, which lands at 19:00 on the day before and so
    // reads "yesterday" instead of a number of hours.
    for (const When& row : {When{10, "now"}, When{59 * 60, "59 min ago"}, When{2 * 3600, "2 hr ago"},
                            When{20 * 3600, "yesterday"}, When{3 * 86400, "3 days ago"}, When{15 * 86400, "2 wk ago"},
                            When{400 * 86400, "1 yr ago"}})
        EXPECT_EQ(ClipboardTile::relativeDate(now.addSecs(-row.secondsAgo), now), QString::fromLatin1(row.text));

    // The tile names the previous copy as the second newest, whatever the library's order.
    QList<ClipboardTile::Copy> three = copies(3);
    // Index 1 is the five-minute copy and index 0 the two-hour one, so sorting must put them first
    // and second. Taking the library's order as it stands would offer the wrong copy.
    const QList<ClipboardTile::Copy> ordered = ClipboardTile::newestFirst(three);
    EXPECT_EQ(ordered.first().id, three.at(1).id);
    EXPECT_EQ(ordered.at(1).id, three.at(0).id);

    for (const bool compact : {false, true}) {
        // The tile gets the same fixed clock as the copies, so the ages in its status do not
        // depend on when the test runs.
        ClipboardTile tile(nullptr, compact, [now] { return now; });
        tile.showState({true, true, copies(12)});
        ASSERT_TRUE(tile.shownChip());
        EXPECT_EQ(tile.shownChip()->text(), compact ? QStringLiteral("Previous") : QStringLiteral("Copy Previous Again"));
        EXPECT_FALSE(tile.shownChip()->isEnabled()) << "no controller to copy with";
        tile.resize(compact ? 150 : 240, 90);
        testing::writeShot(tile, compact ? QStringLiteral("tiles/clipboard-compact") : QStringLiteral("tiles/clipboard-full"));
    }
}

TEST(CleanPasteTileTest, TheSwitchSavesThroughTheControllerAndBothChipsFollowTheFeature) {
    platform::FakeDefaults defaults;
    platform::FakePasteboard board;
    platform::FakeKeySender keys;
    // The feature switch and the automatic option are separate: the feature is on from the start,
    // while the tile's chip changes only whether copies are cleaned by themselves.
    CleanPasteController cleaner{CleanPasteController::Dependencies{defaults, board, keys, nullptr}};
    cleaner.setEnabled(true);
    cleaner.restartWatcher();
    CleanPasteTile tile(cleaner);
    EXPECT_EQ(tile.subtitle(), QStringLiteral("Copies stay as they are"));
    EXPECT_EQ(tile.switchChip()->text(), QStringLiteral("Turn On"));
    tile.resize(240, 90);
    testing::writeShot(tile, QStringLiteral("tiles/cleanPaste-full"));

    tile.switchChip()->click();
    EXPECT_TRUE(cleaner.options().automatic);
    EXPECT_TRUE(cleaner.isWatching()) << "the controller's save restarts its watch";
    // The saved bytes are read back and parsed, which proves that the click reached the stored
    // settings and not just the controller's memory. Comparing the whole options object also
    // catches a save that drops or resets another field.
    const std::optional<QVariant> stored = defaults.value(QString::fromLatin1(CleanPasteOptions::key));
    ASSERT_TRUE(stored);
    const std::optional<CleanPasteOptions> read = CleanPasteOptions::fromJson(stored->toByteArray());
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->automatic);
    EXPECT_EQ(*read, cleaner.options()) << "every other option stays as it was";
    EXPECT_EQ(tile.subtitle(), QStringLiteral("Every copy is cleaned"));
    EXPECT_EQ(tile.switchChip()->text(), QStringLiteral("Turn Off"));
    tile.resize(150, 90);
    testing::writeShot(tile, QStringLiteral("tiles/cleanPaste-compact"));

    // Switched off as a feature: both chips off, the header still shows the setting.
    cleaner.setEnabled(false);
    EXPECT_FALSE(tile.switchChip()->isEnabled());
    EXPECT_FALSE(tile.cleanNowChip()->isEnabled());
    EXPECT_EQ(tile.subtitle(), QStringLiteral("Every copy is cleaned"));
}

TEST(DisplaysTileTest, TheSubtitleNamesTheDarkestKeptLevelAndTheChipClearsAllDimming) {
    // Each apply() succeeds and hiding does nothing, so the levels come purely from the
    // controller's own bookkeeping. It is declared before the controller, which refers to it, and
    // is therefore destroyed after it.
    struct Renderer final : SoftwareDimmingRendering {
        std::expected<void, SoftwareDimmingError> apply(int, const SoftwareDimmingTarget&) override { return {}; }
        void hide(quint32) override {}
        void hideAll() override {}
    } renderer;
    platform::FakeContinuousClock clock;
    // The target and the inventory record below describe the same display: number 70, identity
    // "ID-70" and the same frame. Keep the two in step when changing either, as the controller is
    // given one and the preview is started with the other.
    QList<SoftwareDimmingTarget> targets{{70, QStringLiteral("ID-70"), QStringLiteral("Office"), QRectF(0, 0, 1920, 1080),
                                          QRectF(0, 0, 1920, 1080), true}};
    SoftwareDimmingController dimming{{renderer, [&] { return targets; }, clock}};
    dimming.setEnabled(true);
    DisplayInventoryRecord office;
    office.displayID = 70;
    office.identity = QStringLiteral("ID-70");
    office.stableIdentityReported = true;
    office.active = true;
    office.name = QStringLiteral("Office");
    office.desktopFrame = QRectF(0, 0, 1920, 1080);

    DisplaysTile tile(&dimming);
    EXPECT_EQ(tile.subtitle(), QStringLiteral("Normal brightness"));
    // The tile is not shown in this test, so isVisible() would be false for every child.
    // isVisibleTo() tells whether the chip would appear if the tile did.
    EXPECT_FALSE(tile.clearChip()->isVisibleTo(&tile));
    // A preview already darkens the screen, so the chip to clear it has to be there before any
    // level is kept. The subtitle waits for keepPreview(), which takes the id of the running
    // preview.
    dimming.startPreview(office, 40, false);
    EXPECT_EQ(tile.subtitle(), QStringLiteral("Normal brightness")) << "a preview keeps no level yet";
    EXPECT_TRUE(tile.clearChip()->isVisibleTo(&tile));
    dimming.keepPreview(dimming.preview()->id);
    EXPECT_EQ(tile.subtitle(), QStringLiteral("Dimmed 40%"));
    EXPECT_EQ(tile.accessibleName(), QStringLiteral("Displays, Dimmed 40%"));
    tile.clearChip()->click();
    EXPECT_TRUE(dimming.levels().isEmpty());
    EXPECT_EQ(dimming.message(), QStringLiteral("All TALVORN software dimming is cleared."));
    EXPECT_EQ(tile.subtitle(), QStringLiteral("Normal brightness"));

    DisplaysTile unavailable(nullptr);
    EXPECT_EQ(unavailable.subtitle(), QStringLiteral("Dimming works in an X11 session"));
}

TEST(WallpaperControlTileTest, NamesTheMainDisplaysPictureAndChangesOrRestoresIt) {
    platform::FakeDefaults defaults;
    platform::FakeDesktopPictures desktop;
    platform::FakeContinuousClock clock;
    // The main display is listed second and marked by its last field, so a tile that simply took
    // the first screen would name "Dunes" here.
    desktop.screenList = {{2, QStringLiteral("HDMI-1"), QRect(1920, 0, 1280, 1024), false},
                          {1, QStringLiteral("DP-1"), QRect(0, 0, 1920, 1080), true}};
    desktop.shown = {{1, QStringLiteral("/p/Blue Hour.heic")}, {2, QStringLiteral("/p/Dunes.jpg")}};
    WallpaperController::Dependencies dependencies{defaults};
    // The paths do not exist on disk, so the existence check is answered with yes. The folder
    // search finds nothing, which leaves the favourite added below as the picture to change to;
    // with shuffle off, the choice does not depend on chance.
    dependencies.exists = [](const QString&) { return true; };
    dependencies.findPictures = [](const QStringList&) { return QStringList(); };
    dependencies.desktop = &desktop;
    dependencies.clock = &clock;
    WallpaperController wallpapers(std::move(dependencies));
    wallpapers.setShuffle(false);
    wallpapers.toggleFavorite(QStringLiteral("/p/Fog.v2.png"));
    ASSERT_TRUE(testing::waitUntil(
        [&] { return wallpapers.pictures().value(WallpaperCollection::favoritesID).size() == 1; }))
        << "waited for the favourites to be listed";

    WallpaperControlTile tile(wallpapers);
    tile.resize(260, 80);
    tile.show();
    EXPECT_EQ(tile.subtitle(), QStringLiteral("Blue Hour")) << "the main display's picture, without its extension";
    EXPECT_TRUE(tile.nextChip()->isEnabled());
    EXPECT_FALSE(tile.backChip()->isEnabled()) << "nothing to go back to yet";
    testing::writeShot(tile, QStringLiteral("control-tile-wallpaper"));

    // The change arrives later, so the test waits for the subtitle. "Fog.v2.png" must lose just
    // its last extension: cutting at the first dot would leave "Fog" and the wait would run out.
    tile.nextChip()->click();
    ASSERT_TRUE(testing::waitUntil([&] { return tile.subtitle() == QStringLiteral("Fog.v2"); }))
        << "waited for the next picture; the subtitle reads " << tile.subtitle().toStdString();
    EXPECT_TRUE(tile.backChip()->isEnabled());
    tile.backChip()->click();
    EXPECT_EQ(desktop.shown.value(1), QStringLiteral("/p/Blue Hour.heic"));
    EXPECT_EQ(tile.subtitle(), QStringLiteral("Blue Hour"));
    EXPECT_FALSE(tile.backChip()->isEnabled()) << "the former pictures are forgotten once restored";

    // Keeps the first screen, which is not marked as main. The tile then falls back to a general
    // text and does not borrow the other display's picture name.
    desktop.screenList = {desktop.screenList.first()};
    wallpapers.refreshCurrent();
    EXPECT_EQ(tile.subtitle(), QStringLiteral("A desktop wallpaper")) << "no main display";
    EXPECT_EQ(WallpaperControlTile::pictureName(QStringLiteral("/p/a.b.png")), QStringLiteral("a.b"));
    EXPECT_TRUE(ControlTileView::findRow(ControlTileView::rows(), ControlTile::wallpaper))
        << "the tile is one the board and the panel can show";
}

TEST(QuickTogglesTileTest, SixTogglesInOrderEachPressRunsOnceAndFailuresSaySo) {
    platform::FakeSystemActions actions;
    // Two kinds of trouble are set up. An unavailable action disables its button and explains
    // itself in the tooltip; a failing action can still be pressed and puts its reason in the
    // tile's message afterwards.
    actions.unavailable.insert(platform::SystemAction::displaysOff, QStringLiteral("No DPMS here."));
    actions.failures.insert(platform::SystemAction::ejectAll, QStringLiteral("“Camera” is still in use."));
    QuickTogglesTile tile(&actions);
    QStringList titles;
    for (QAbstractButton* button : tile.buttons())
        titles.append(button->text());
    EXPECT_EQ(titles, (QStringList{"Dark Mode", "Hidden Files", "Lock Screen", "Screen Saver", "Displays Off", "Eject All"}));

    tile.button(QStringLiteral("Dark Mode"))->click();
    EXPECT_TRUE(actions.dark);
    tile.button(QStringLiteral("Dark Mode"))->click();
    EXPECT_FALSE(actions.dark) << "two presses flip the setting twice";
    tile.button(QStringLiteral("Hidden Files"))->click();
    EXPECT_TRUE(actions.showsHidden);
    tile.button(QStringLiteral("Lock Screen"))->click();
    tile.button(QStringLiteral("Screen Saver"))->click();
    EXPECT_TRUE(tile.message().isEmpty());

    QAbstractButton* off = tile.button(QStringLiteral("Displays Off"));
    EXPECT_FALSE(off->isEnabled());
    EXPECT_EQ(off->toolTip(), QStringLiteral("Displays Off: No DPMS here."));

    tile.button(QStringLiteral("Eject All"))->click();
    EXPECT_EQ(tile.message(), QStringLiteral("“Camera” is still in use."));
    using A = platform::SystemAction;
    // One entry per press, in order: dark mode appears twice, the failed eject is still counted as
    // a run, and displays off is absent because its disabled button was not pressed.
    EXPECT_EQ(actions.runs, (QList<A>{A::darkMode, A::darkMode, A::hiddenFiles, A::lockScreen, A::screenSaver, A::ejectAll}));

    tile.resize(300, 170);
    testing::writeShot(tile, QStringLiteral("tiles/quickToggles-full"));
    tile.resize(220, 170);
    testing::writeShot(tile, QStringLiteral("tiles/quickToggles-compact"));

    // Without system actions the buttons are still built, but each one is disabled.
    QuickTogglesTile bare(nullptr);
    for (QAbstractButton* button : bare.buttons())
        EXPECT_FALSE(button->isEnabled());
}

// A tile is built before it has a parent; any part of it shown while it has none is mapped by the X
// server as a window of its own and flashes on screen while the main window is being built, even if a
// layout takes it in a moment later.
class WindowShowCounter : public QObject {
public:
    int shown = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Child widgets receive Show events too, so the type alone is not enough. isWindow() is
        // true for a widget without a parent, which is the case being counted.
        if (event->type() == QEvent::Show)
            if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->isWindow())
                ++shown;
        // Returning false passes the event on, so counting does not change what happens to the
        // widgets.
        return false;
    }
};

TEST(TileHeaderTest, BuildingAHeaderShowsNoWindowOfItsOwn) {
    // Both starting points matter: without a subtitle, setSubtitle() has to bring one into a
    // finished header; with one, it replaces the text. Either path could show a label too early.
    for (const std::optional<QString>& subtitle : {std::optional<QString>(), std::optional<QString>(QStringLiteral("Ready"))}) {
        WindowShowCounter counter;
        // A filter on the application sees the events of all its widgets, so the header's inner
        // parts are covered without the test having to know them. It stays in place through the
        // later updates as well as the construction.
        qApp->installEventFilter(&counter);
        TileHeader header(QStringLiteral("doc.on.clipboard"), DSCategory::work, false, QStringLiteral("Clipboard"), subtitle);
        header.setSubtitle(QStringLiteral("Later"));
        header.setSymbol(QStringLiteral("doc.on.doc"), true);
        qApp->removeEventFilter(&counter);
        EXPECT_EQ(counter.shown, 0) << subtitle.value_or(QStringLiteral("no subtitle")).toStdString();
    }
}

} // namespace
} // namespace talvorn
