/*
 * Drives the sound switching view through its buttons, menu and search field, and checks both what
 * the user sees and what the controller keeps. SetUp fills a fake audio server, waits until the
 * controller has read it and is watching it, then shows the view. A click goes from a widget found
 * by object name to the controller, and the new state may reach the view later, so most steps poll
 * with waitUntil before they look. Widgets are looked up by name again after a change rather than
 * kept across a redraw.
 */
#include "TALVORN/devices/devicepages/SoundSwitchingView.h"

#include "TALVORN/devices/audio/AudioDeviceController.h"
#include "TALVORN/devices/devicepages/SoundPage.h"
#include "TALVORN/kit/KitSearchField.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V3IconButton.h"
#include "TALVORN/kit/V3Page.h"
#include "TALVORN/kit/V3Row.h"
#include "TALVORN/kit/V3SheetFrame.h"
#include "platform/testing/FakeAudioSystem.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakePasteboard.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <QMenu>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Builds one server device. The bus is usb for all of them, which a row's subtitle later shows as
// USB. The index counts within its direction: the speakers and the microphone are both 0.
platform::AudioSystem::ServerDevice device(bool output, quint32 index, QString name, QString description) {
    platform::AudioSystem::ServerDevice d;
    d.output = output;
    d.index = index;
    d.name = std::move(name);
    d.description = std::move(description);
    d.bus = QStringLiteral("usb");
    d.channels = output ? 2 : 1;
    return d;
}

// The view over the real controller, watching a fake server with two outputs and a microphone.
struct SoundSwitchingViewTest : ::testing::Test {
    void SetUp() override {
        platform::AudioSystem::ServerDevices server;
        // The server lists the speakers first, while the Add Device menu offers Dock Speakers
        // first, so the menu's order can be told from the server's.
        server.devices = {device(true, 0, QStringLiteral("speakers"), QStringLiteral("Speakers")),
                          device(true, 1, QStringLiteral("dock"), QStringLiteral("Dock Speakers")),
                          device(false, 0, QStringLiteral("mic"), QStringLiteral("USB Microphone"))};
        server.defaultSink = QStringLiteral("speakers");
        server.defaultSource = QStringLiteral("mic");
        // The server is filled before the controller is enabled, so that the first read already
        // finds the three devices and both defaults.
        audio.setServerDevices(server);
        controller.setEnabled(true);
        // Waits for a snapshot to draw, the watch in place and no work under way. A fatal failure
        // here makes GoogleTest skip the test body, so no test runs with a null view.
        ASSERT_TRUE(testing::waitUntil([this] { return controller.snapshot() && controller.isMonitoring() && !controller.isBusy(); }))
            << "the first read and the watch";
        view = std::make_unique<SoundSwitchingView>(controller, &pasteboard);
        view->resize(760, 690);
        // The search test needs the view shown: isVisible() is true for a row only while its
        // ancestors are visible too.
        view->show();
    }
    // Finds a descendant by object name, as a button unless another type is asked for. A missing
    // widget, or one of another type, gives null, which the tests also use to check that something
    // is absent.
    template <typename T = QAbstractButton>
    T* find(const QString& name) const {
        return view->findChild<T*>(name);
    }
    // Clicks are carried out once the click is over: wait for what they publish.
    void click(const QString& name) {
        QAbstractButton* button = find(name);
        ASSERT_TRUE(button) << name.toStdString();
        // click() on a disabled button does nothing, so without this check the test would run into
        // a later timeout with no clear cause. An ASSERT here ends this helper, not the test that
        // called it.
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        button->click();
    }
    // The output order as the controller keeps it, not as the view draws it. The uids are the
    // server's device names, such as dock.
    QStringList order() const {
        QStringList uids;
        for (const AudioPreferredDevice& entry : controller.preferences().outputs)
            uids << entry.uid;
        return uids;
    }

    // Members are destroyed in reverse order: the view first, then the controller, then the fakes
    // they refer to. Keep the fakes declared above both.
    platform::FakeAudioSystem audio;
    platform::FakeDefaults defaults;
    platform::FakePasteboard pasteboard;
    AudioDeviceController controller{std::make_shared<AudioDeviceEngine>(std::make_shared<AudioServerHardware>(audio)),
                                     nullptr, std::make_shared<AudioDeviceMonitor>(audio), &defaults};
    std::unique_ptr<SoundSwitchingView> view;
};

// One long walk in which each step starts from the order and the default device that the step
// before left, so moving a step changes what the later ones see.
TEST_F(SoundSwitchingViewTest, TheUserOrdersDevicesSwitchesAutomaticallyAndUsesTheBest) {
    EXPECT_FALSE(find(QStringLiteral("outputOrderUseBest"))->isEnabled()) << "nothing in the order";
    EXPECT_EQ(find(QStringLiteral("outputOrderUseBest"))->toolTip(), QStringLiteral("None of the devices in the order is connected"));

    // The Add Device menu lists the outputs not yet in the order.
    auto* menu = find<QMenu>(QStringLiteral("outputOrderAddMenu"));
    ASSERT_TRUE(menu);
    QStringList offered;
    for (QAction* action : menu->actions())
        offered << action->text();
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Dock Speakers"), QStringLiteral("Speakers")}));
    menu->actions().first()->trigger();
    ASSERT_TRUE(testing::waitUntil([&] { return order() == QStringList{QStringLiteral("dock")}; })) << "dock added";
    // The saved order and the redrawn menu are waited for separately. The null check covers a poll
    // at which no menu is found; one action, Speakers, is left to add.
    ASSERT_TRUE(testing::waitUntil([&] { return find<QMenu>(QStringLiteral("outputOrderAddMenu")) &&
                                                find<QMenu>(QStringLiteral("outputOrderAddMenu"))->actions().size() == 1; }));
    find<QMenu>(QStringLiteral("outputOrderAddMenu"))->actions().first()->trigger();
    ASSERT_TRUE(testing::waitUntil([&] { return order().size() == 2; })) << "speakers added";
    // With nothing left to add, the menu holds an explaining entry instead of being empty.
    EXPECT_EQ(find<QMenu>(QStringLiteral("outputOrderAddMenu"))->actions().value(0)->text(),
              QStringLiteral("Every connected device is already in the order"));

    // Only the first row's up and the last row's down are disabled.
    const auto arrows = [&](const QString& uid) {
        QWidget* row = view->findChild<QWidget*>(QStringLiteral("outputOrder-") + uid);
        EXPECT_TRUE(row) << uid.toStdString();
        // The icon buttons of a row are up, down and remove, at 0, 1 and 2. value() gives null for
        // a missing one, so a missing button reads as disabled and does not crash the test.
        QList<V3IconButton*> buttons = row ? row->findChildren<V3IconButton*>() : QList<V3IconButton*>();
        return std::pair{buttons.value(0) && buttons.value(0)->isEnabled(), buttons.value(1) && buttons.value(1)->isEnabled()};
    };
    EXPECT_EQ(arrows(QStringLiteral("dock")), std::pair(false, true));
    EXPECT_EQ(arrows(QStringLiteral("speakers")), std::pair(true, false));
    view->findChild<QWidget*>(QStringLiteral("outputOrder-speakers"))->findChildren<V3IconButton*>().value(0)->click();
    ASSERT_TRUE(testing::waitUntil([&] { return order() == QStringList{QStringLiteral("speakers"), QStringLiteral("dock")}; }));
    EXPECT_FALSE(find(QStringLiteral("outputOrderUseBest"))->isEnabled()) << "the best is the default already";
    // Button 2 removes the row. That leaves dock as the best device while speakers is still the
    // default, so Use Best has something to do when it is clicked below.
    view->findChild<QWidget*>(QStringLiteral("outputOrder-speakers"))->findChildren<V3IconButton*>().value(2)->click();
    ASSERT_TRUE(testing::waitUntil([&] { return order() == QStringList{QStringLiteral("dock")}; })) << "speakers removed";

    // The automatic switch and its status line.
    EXPECT_EQ(find<KitText>(QStringLiteral("outputOrderStatus"))->text(), QStringLiteral("Off. The order is kept, nothing switches by itself."));
    click(QStringLiteral("outputOrderAutomatic"));
    ASSERT_TRUE(testing::waitUntil([&] { return controller.preferences().automaticallyUseOutput; }));
    ASSERT_TRUE(testing::waitUntil([&] { return find<KitText>(QStringLiteral("outputOrderStatus"))->text().startsWith(QLatin1String("On.")); }));

    click(QStringLiteral("outputOrderUseBest"));
    ASSERT_TRUE(testing::waitUntil([&] { return controller.snapshot()->defaultOutput->uid == QStringLiteral("dock") && !controller.isBusy(); }));
    ASSERT_TRUE(testing::waitUntil([&] { return find<V3Row>(QStringLiteral("device-dock")) &&
                                                find<V3Row>(QStringLiteral("device-dock"))->subtitleText()->text() == QStringLiteral("Playing sound · USB"); }));
    // The button of the device in use is disabled and reads Output, while the other output can
    // still be chosen.
    EXPECT_FALSE(find(QStringLiteral("dock-useOutput"))->isEnabled());
    EXPECT_EQ(find(QStringLiteral("dock-useOutput"))->text(), QStringLiteral("Output"));
    EXPECT_TRUE(find(QStringLiteral("speakers-useOutput"))->isEnabled());
    EXPECT_FALSE(find(QStringLiteral("mic-useOutput"))) << "an input has no Use for Sound";
    testing::writeShot(*view, QStringLiteral("audio-switching"));

    // Without the watch the switch can be turned off but not on.
    audio.loseDeviceWatch();
    ASSERT_TRUE(testing::waitUntil([&] { return !controller.isMonitoring(); }));
    // The input order was not switched on, so its switch is off and now disabled. The output's was
    // turned on above and stays usable for turning it off.
    ASSERT_TRUE(testing::waitUntil([&] { return find(QStringLiteral("inputOrderAutomatic")) && !find(QStringLiteral("inputOrderAutomatic"))->isEnabled(); }));
    EXPECT_TRUE(find(QStringLiteral("outputOrderAutomatic"))->isEnabled());
    EXPECT_EQ(find<KitText>(QStringLiteral("switchingWatching"))->text(), QStringLiteral("Not watching"));

    controller.setEnabled(false);
    // With the module off, an empty state stands where the controls were.
    ASSERT_TRUE(testing::waitUntil([&] { return find<V2Empty>(QStringLiteral("switchingOff")) != nullptr; }));
    EXPECT_FALSE(find(QStringLiteral("outputOrderAutomatic")));
}

TEST_F(SoundSwitchingViewTest, AFullOrderTakesNoMoreAndThePageOpensTheSheet) {
    AudioDevicePreferences full;
    // d0 to d30 make 31 entries, one below the limit of 32. None of them is on the fake server, so
    // the order also holds devices that are not connected.
    for (int i = 0; i < 31; ++i)
        full.outputs.push_back({QStringLiteral("d%1").arg(i), QStringLiteral("Device %1").arg(i)});
    controller.savePreferences(full);
    // Checked without a wait: the view has to follow the new preferences by the time
    // savePreferences returns.
    EXPECT_TRUE(find(QStringLiteral("outputOrderAdd"))->isEnabled()) << "31 entries";
    full.outputs.push_back({QStringLiteral("d31"), QStringLiteral("Device 31")});
    controller.savePreferences(full);
    EXPECT_FALSE(find(QStringLiteral("outputOrderAdd"))->isEnabled()) << "32 entries";
    // The limit is counted for each direction apart, so a full output order leaves the input order
    // open.
    EXPECT_TRUE(find(QStringLiteral("inputOrderAdd"))->isEnabled());

    // The page shares the controller with the fixture's view; its button opens another switching
    // view inside a sheet.
    SoundPage page(SoundPage::Dependencies{controller, defaults, &pasteboard, {}});
    page.resize(900, 700);
    page.show();
    page.findChild<QAbstractButton*>(QStringLiteral("soundSwitching"))->click();
    ASSERT_TRUE(page.page()->sheet());
    EXPECT_EQ(page.page()->sheet()->title, QStringLiteral("Automatic Switching & All Devices"));
    ASSERT_TRUE(page.page()->sheetFrame());
    EXPECT_TRUE(page.page()->sheetFrame()->findChild<SoundSwitchingView*>());
    page.page()->setSheet(std::nullopt);
}

// The search narrows the device list by name, maker, connection or id, says how many it shows, and
// keeps its query when the controller publishes a new read.
TEST_F(SoundSwitchingViewTest, TheDeviceSearchNarrowsTheListAndSurvivesANewRead) {
    auto shownNames = [this] {
        QStringList names;
        for (V3Row* row : view->findChildren<V3Row*>()) {
            // Filtered rows may stay in the widget tree, so visibility decides. The sort below
            // makes the result independent of the drawing order.
            if (row->objectName().startsWith(QStringLiteral("device-")) && row->isVisible())
                names << row->objectName();
        }
        names.sort();
        return names;
    };
    auto caption = [this] { return find<KitText>(QStringLiteral("switchingSearchCaption"))->text(); };
    auto type = [this](const QString& text) {
        QLineEdit* edit = find<KitSearchField>(QStringLiteral("switchingSearch"))->lineEdit();
        // Clears the field first, so that each call replaces the query: turntable typed after
        // SPEAK must not become SPEAKturntable.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    };
    ASSERT_EQ(shownNames().size(), 3);
    EXPECT_EQ(caption(), QStringLiteral("Showing 3 of 3 devices."));

    // Matches Speakers and Dock Speakers but not USB Microphone, which makes 2 of 3.
    type(QStringLiteral("SPEAK"));
    const QStringList speakers{QStringLiteral("device-dock"), QStringLiteral("device-speakers")};
    EXPECT_EQ(shownNames(), speakers) << "case is ignored; the microphone is hidden";
    EXPECT_EQ(caption(), QStringLiteral("Showing 2 of 3 devices."));

    // The devices have not changed, so a different list afterwards could come only from a lost
    // query. The end of the read and the redraw are waited for one after the other.
    controller.refreshNow();
    ASSERT_TRUE(testing::waitUntil([this] { return !controller.isBusy(); })) << "the new read";
    ASSERT_TRUE(testing::waitUntil([&] { return shownNames() == speakers; })) << "the query kept after the redraw";
    EXPECT_EQ(find<KitSearchField>(QStringLiteral("switchingSearch"))->text(), QStringLiteral("SPEAK"));

    type(QStringLiteral("turntable"));
    EXPECT_TRUE(shownNames().isEmpty());
    EXPECT_EQ(caption(), QStringLiteral("No devices match this search."));
    testing::writeShot(*view, QStringLiteral("sound-devices-search"));

    // Unlike the refresh above, turning the module off drops the query: the last one, turntable,
    // would leave no row, so three rows show that it is gone.
    controller.setEnabled(false);
    controller.setEnabled(true);
    ASSERT_TRUE(testing::waitUntil([&] { return !controller.isBusy() && shownNames().size() == 3; }))
        << "the module turned off and on again starts with an empty search";
    EXPECT_TRUE(find<KitSearchField>(QStringLiteral("switchingSearch"))->text().isEmpty());
}

} // namespace
} // namespace talvorn
