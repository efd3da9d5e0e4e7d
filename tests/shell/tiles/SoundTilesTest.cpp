/*
 * Runs the sound and microphone tiles, the panel's sound detail and the Sound page against a fake
 * audio server, checking what they show and which commands reach the server. A test describes the
 * server's devices, enables an AudioDeviceController and waits for its read to end, because the
 * result arrives later than the call that starts it. The widgets take their text from the
 * controller, and a click travels back through it to the fake, which records the command. Widgets
 * built before the controller is enabled show the unavailable state first, so many checks also
 * prove that a living widget follows the controller.
 */
#include "TALVORN/shell/tiles/MicrophoneTile.h"
#include "TALVORN/shell/tiles/SoundTile.h"

#include "TALVORN/devices/audio/AudioDeviceController.h"
#include "TALVORN/devices/devicepages/SoundPage.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/DSChip.h"
#include "TALVORN/shell/panel/MenuBarPanelView.h"
#include "TALVORN/shell/panel/PanelChoice.h"
#include "TALVORN/shell/panel/PanelRow.h"
#include "TALVORN/shell/panel/SoundDetail.h"
#include "TALVORN/shell/tiles/ControlTileView.h"
#include "platform/testing/FakeAudioSystem.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QLabel>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Builds one server record with a USB bus unless told otherwise. Outputs get two channels and
// inputs one, so the direction flag settles more than the list a device appears in.
platform::AudioSystem::ServerDevice device(bool output, quint32 index, QString name, QString description,
                                           QString bus = QStringLiteral("usb")) {
    platform::AudioSystem::ServerDevice d;
    d.output = output;
    d.index = index;
    d.name = std::move(name);
    d.description = std::move(description);
    d.bus = std::move(bus);
    d.channels = output ? 2 : 1;
    d.sampleRate = 48000;
    return d;
}

// The panel's compact cell of the given column span, less the card's padding: what a tile's text gets.
int compactTextWidth(int columns) {
    constexpr int gap = 8;
    // Four columns share the panel's inner width with three gaps between them; the integer
    // division drops any remainder, so the result is never wider than the real share.
    const int column = (MenuBarPanelView::panelWidth - 2 * MenuBarPanelView::padding - 3 * gap) / 4;
    // A cell also covers the gaps between its own columns: a span of 2 gets 2 * column + 8, and
    // then loses the card's padding on both sides.
    return columns * column + (columns - 1) * gap - 2 * ControlTileView::padding;
}

// Four outputs and one microphone behind a controller that has both engines. The controller is
// built before SetUp fills the fake, which works because nothing is read until a test calls
// setEnabled(true).
struct SoundTilesTest : ::testing::Test {
    void SetUp() override {
        platform::AudioSystem::ServerDevices server;
        // Outputs and inputs are numbered separately, so the built-in speakers and the microphone
        // can both have index 0. The server names, such as "usb", are what the recorded commands
        // and the detail's rows are matched by.
        server.devices = {device(true, 0, QStringLiteral("builtin"), QStringLiteral("Speakers"), QStringLiteral("pci")),
                          device(true, 1, QStringLiteral("bt"), QStringLiteral("Travel Speaker"), QStringLiteral("bluetooth")),
                          device(true, 2, QStringLiteral("hdmi"), QStringLiteral("Monitor"), QStringLiteral("pci")),
                          device(true, 3, QStringLiteral("usb"), QStringLiteral("Desk Speakers")),
                          device(false, 0, QStringLiteral("mic"), QStringLiteral("Headset Microphone"))};
        // This picks the Monitor by its position in the list above, so reordering the devices
        // would give the port to another one.
        server.devices[2].activePort = QStringLiteral("hdmi-output-0");
        server.defaultSink = QStringLiteral("builtin");
        server.defaultSource = QStringLiteral("mic");
        audio.setServerDevices(server);
    }
    // True once the devices are read, no change is under way and the microphone's own state is
    // known. The microphone is read by a second engine, so an idle controller alone does not mean
    // that mute can be clicked.
    bool settled() const {
        return controller.snapshot() && !controller.isBusy() && controller.microphone()->canToggleMute();
    }

    // The fake comes first because the controller's initializer uses it; members are destroyed in
    // reverse, so it also outlives the controller.
    platform::FakeAudioSystem audio;
    AudioDeviceController controller{std::make_shared<AudioDeviceEngine>(std::make_shared<AudioServerHardware>(audio)),
                                     std::make_shared<MicrophoneMuteEngine>(std::make_shared<MicrophoneMuteHardware>(audio))};
};

TEST_F(SoundTilesTest, TheSoundTileNamesTheOutputAndSwitchesToAnotherWithOneClick) {
    // The controller is not enabled yet, so the tile has no output to name and offers no chips.
    // The static outputName() gives the same words for a null controller.
    SoundTile off(&controller, false);
    EXPECT_EQ(off.title(), QStringLiteral("Sound Unavailable"));
    EXPECT_TRUE(off.chips().isEmpty());
    EXPECT_EQ(SoundTile::outputName(nullptr), QStringLiteral("Sound Unavailable"));

    // No sound server: the failed read says so instead of reading for ever.
    {
        platform::FakeAudioSystem silent;
        silent.setServerError(QStringLiteral("No sound server answers."));
        // Built without a microphone engine, so the wait below asks the controller alone. It needs
        // both failed() and an idle controller, which tells an ended read from one still running.
        AudioDeviceController unanswered{std::make_shared<AudioDeviceEngine>(std::make_shared<AudioServerHardware>(silent))};
        unanswered.setEnabled(true);
        ASSERT_TRUE(testing::waitUntil([&unanswered] { return unanswered.failed() && !unanswered.isBusy(); }));
        EXPECT_EQ(SoundTile::outputName(&unanswered), QStringLiteral("Sound Unavailable"));
    }

    controller.setEnabled(true);
    ASSERT_TRUE(testing::waitUntil([this] { return settled(); }));
    SoundTile full(&controller, false);
    SoundTile compact(&controller, true);
    full.resize(330, 90);
    full.show();
    EXPECT_EQ(full.title(), QStringLiteral("Speakers"));
    EXPECT_EQ(full.accessibleName(), QStringLiteral("Sound output, Speakers"));
    ASSERT_EQ(full.chips().size(), 3) << "three other outputs, never the current one";
    // The compact tile stops at two chips although three other outputs exist.
    EXPECT_EQ(compact.chips().size(), 2);
    QStringList names;
    for (DSChip* chip : full.chips())
        names << chip->text();
    // Chips are sorted by name and not by server index: Desk Speakers has index 3 and still comes
    // before Monitor with 2 and Travel Speaker with 1. The checks by position below rest on this
    // order.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Desk Speakers"), QStringLiteral("Monitor"), QStringLiteral("Travel Speaker")}));
    EXPECT_EQ(full.chips()[2]->symbol(), QStringLiteral("headphones")) << "a Bluetooth speaker";
    EXPECT_EQ(full.chips()[0]->symbol(), QStringLiteral("hifispeaker"));
    EXPECT_EQ(full.chips()[2]->toolTip(), QStringLiteral("Play sound through Travel Speaker"));
    testing::writeShot(full, QStringLiteral("tiles/sound-full"));

    // The click only starts the change, so the title and the chips are read after the controller
    // is idle again.
    full.chips()[0]->click();
    ASSERT_TRUE(testing::waitUntil([this] { return !controller.isBusy(); }));
    // filter() keeps the recorded calls that contain the text. Comparing the whole list proves
    // that one click sent exactly one command, with the server name and not the shown name.
    EXPECT_EQ(audio.calls().filter(QStringLiteral("setDefault")), QStringList{QStringLiteral("setDefault output usb")});
    EXPECT_EQ(full.title(), QStringLiteral("Desk Speakers"));
    // With Desk Speakers now the default, Monitor is the first name left in the sorted order.
    EXPECT_EQ(full.chips()[0]->text(), QStringLiteral("Monitor")) << "the new default left the chips";
}

// Two sinks of one name (two null sinks, two of the same headset) read alike everywhere they are
// named unless the server's name for each is added.
TEST(SoundTileNamesTest, OutputsThatShareANameAreToldApartOnTheTileItsChipsAndTheDetail) {
    platform::AudioSystem::ServerDevices server;
    server.devices = {device(true, 0, QStringLiteral("auto_null"), QStringLiteral("Null Output"), QStringLiteral("virtual")),
                      device(true, 1, QStringLiteral("auto_null.2"), QStringLiteral("Null Output"), QStringLiteral("virtual")),
                      device(true, 2, QStringLiteral("usb"), QStringLiteral("Desk Speakers"))};
    server.defaultSink = QStringLiteral("auto_null");
    platform::FakeAudioSystem audio;
    audio.setServerDevices(server);
    // There is no microphone engine here, so the wait below checks just the snapshot and the busy
    // flag instead of the fixture's settled().
    AudioDeviceController controller{std::make_shared<AudioDeviceEngine>(std::make_shared<AudioServerHardware>(audio))};
    controller.setEnabled(true);
    ASSERT_TRUE(testing::waitUntil([&controller] { return controller.snapshot() && !controller.isBusy(); }));

    SoundTile tile(&controller, false);
    EXPECT_EQ(tile.title(), QStringLiteral("Null Output (auto_null)"));
    QStringList chips;
    for (DSChip* chip : tile.chips())
        chips << chip->text();
    EXPECT_EQ(chips, (QStringList{QStringLiteral("Desk Speakers"), QStringLiteral("Null Output (auto_null.2)")}))
        << "a name no other device has stays as it is";

    SoundDetail detail(controller, nullptr);
    QStringList rows;
    for (PanelRow* row : detail.outputRows())
        rows << row->accessibleName();
    // The open bracket is part of the filter, so a row counts only if the server's name was added
    // to it; two plain "Null Output" rows would give 0.
    EXPECT_EQ(rows.filter(QStringLiteral("Null Output (")).size(), 2) << rows.join(QStringLiteral(" | ")).toStdString();
}

TEST_F(SoundTilesTest, TheMicrophoneTileMutesAndItsLongestStatusFitsTheCompactCell) {
    MicrophoneTile compact(&controller, true);
    // The tile is given the width its text really gets in the panel, taken from the microphone's
    // own column span, so a change to the panel's measures is tested here too.
    compact.resize(compactTextWidth(MenuBarPanelView::tileSpan(ControlTile::microphone).columns), 56);
    compact.show();
    EXPECT_EQ(compact.statusText(), QStringLiteral("Mic Unavailable"));
    EXPECT_FALSE(compact.control()->isEnabled());
    EXPECT_EQ(compact.control()->toolTip(), QStringLiteral("Mic Unavailable"));
    auto* label = compact.findChild<QLabel*>(QStringLiteral("microphoneTileStatus"));
    ASSERT_TRUE(label);
    // Pending layout work has to run first; before that the label's width may not be the one it is
    // shown with.
    QCoreApplication::processEvents();
    // Compares the pixels the text needs with the pixels the label has, so a longer wording or a
    // larger font fails here instead of being cut in the panel.
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
        << "the status is cut at " << label->width() << " pixels";
    testing::writeShot(compact, QStringLiteral("tiles/microphone-compact-unavailable"));

    controller.setEnabled(true);
    ASSERT_TRUE(testing::waitUntil([this] { return settled(); }));
    MicrophoneTile full(&controller, false);
    full.resize(330, 90);
    full.show();
    // The compact tile was built before the controller was enabled and the full one after it; both
    // must end on the same state. The compact wording carries "Mic", while the full one says just
    // "On".
    EXPECT_EQ(compact.statusText(), QStringLiteral("Mic On"));
    EXPECT_EQ(full.statusText(), QStringLiteral("On"));
    EXPECT_EQ(compact.control()->toolTip(), QStringLiteral("Mute the microphone"));
    EXPECT_EQ(full.control()->text(), QStringLiteral("Mute"));

    compact.control()->click();
    ASSERT_TRUE(testing::waitUntil([this] { return controller.microphone()->canToggleMute(); }));
    // The fake records the source by its server name, with 1 for muted; the second click below
    // must record 0.
    EXPECT_TRUE(audio.calls().contains(QStringLiteral("setSourceMute mic 1")));
    EXPECT_EQ(compact.statusText(), QStringLiteral("Mic Muted"));
    EXPECT_EQ(full.statusText(), QStringLiteral("Muted"));
    EXPECT_EQ(full.control()->text(), QStringLiteral("Unmute"));
    EXPECT_EQ(full.accessibleName(), QStringLiteral("Microphone, Muted"));
    testing::writeShot(compact, QStringLiteral("tiles/microphone-compact-muted"));
    testing::writeShot(full, QStringLiteral("tiles/microphone-full-muted"));

    full.control()->click();
    ASSERT_TRUE(testing::waitUntil([this] { return controller.microphone()->canToggleMute(); }));
    EXPECT_TRUE(audio.calls().contains(QStringLiteral("setSourceMute mic 0")));
    EXPECT_EQ(compact.statusText(), QStringLiteral("Mic On"));
}

// One absence, told one way: the Home tiles and the Sound page read the controller's one answer, so
// a failed read never leaves the page looking for devices or the card saying the microphone is on.
TEST(SoundAbsenceTest, TheTilesAndTheSoundPageTellTheSameAbsence) {
    using Availability = AudioDeviceController::Availability;
    using Mic = AudioDeviceController::MicrophoneAvailability;
    // For the first row the reason is the error given to the fake. For the second it is never
    // handed over: the wording must come from the code under test, and the row only states what to
    // expect.
    struct Case {
        const char* name;
        bool serverAnswers;
        const char* reason;
    };
    for (const Case& row : {Case{"no sound server", false, "No sound server answers."},
                            Case{"a server with no microphone", true, "No microphone is connected."}}) {
        SCOPED_TRACE(row.name);
        platform::FakeAudioSystem audio;
        if (row.serverAnswers) {
            platform::AudioSystem::ServerDevices server;
            server.devices = {device(true, 0, QStringLiteral("builtin"), QStringLiteral("Speakers"))};
            server.defaultSink = QStringLiteral("builtin");
            audio.setServerDevices(server);
        } else {
            audio.setServerError(QString::fromUtf8(row.reason));
        }
        platform::FakeDefaults defaults;
        AudioDeviceController controller{
            std::make_shared<AudioDeviceEngine>(std::make_shared<AudioServerHardware>(audio)),
            std::make_shared<MicrophoneMuteEngine>(std::make_shared<MicrophoneMuteHardware>(audio))};
        // The page and the tiles exist before the controller is enabled, so what they show at the
        // end must have come from following its changes, not from being built late.
        SoundPage page(SoundPage::Dependencies{controller, defaults, nullptr, {}});
        MicrophoneTile compact(&controller, true);
        MicrophoneTile full(&controller, false);
        SoundTile sound(&controller, false);
        page.resize(900, 700);
        // isVisible() is false for a child of a hidden window, so without this the visibility
        // checks below would say nothing about the page's choice.
        page.show();
        controller.setEnabled(true);
        // Neither row ends with a microphone that can be muted, so the wait asks whether the reads
        // are over, not whether a toggle is possible.
        ASSERT_TRUE(testing::waitUntil([&controller] {
            return controller.availability() != Availability::reading && !controller.microphone()->isBusy();
        })) << "the first read to end";

        // A missing microphone leaves the sound as a whole ready; only a server that does not
        // answer makes it unavailable. The microphone is unavailable in both rows.
        EXPECT_EQ(controller.availability(), row.serverAnswers ? Availability::ready : Availability::unavailable);
        EXPECT_EQ(controller.microphoneAvailability(), Mic::unavailable);
        EXPECT_EQ(compact.statusText(), QStringLiteral("Mic Unavailable"));
        EXPECT_EQ(full.statusText(), QStringLiteral("Unavailable"));
        EXPECT_FALSE(compact.control()->isEnabled());
        EXPECT_EQ(sound.title(), row.serverAnswers ? QStringLiteral("Speakers") : QStringLiteral("Sound Unavailable"));
        // The name must be that of a KitText on the page: findChild() returns null for an unknown
        // one, and the result is used at once.
        auto text = [&page](const char* name) { return page.findChild<KitText*>(QString::fromLatin1(name))->text(); };
        EXPECT_EQ(text("microphoneTitle"), QStringLiteral("Microphone Unavailable"));
        EXPECT_EQ(text("microphoneSubtitle"), QString::fromUtf8(row.reason));
        EXPECT_FALSE(page.findChild<QAbstractButton*>(QStringLiteral("microphoneMute"))->isEnabled());
        EXPECT_FALSE(page.findChild<V2Empty*>(QStringLiteral("soundLooking"))->isVisible())
            << "the page no longer looks for devices";
        EXPECT_EQ(page.findChild<V2Empty*>(QStringLiteral("soundUnavailable"))->isVisible(), !row.serverAnswers);
        if (!row.serverAnswers) {
            // Built after the failure, unlike the page and the tiles, so it must find the absence
            // in the controller's present state.
            SoundDetail detail(controller, nullptr);
            QStringList texts;
            for (const KitText* text : detail.findChildren<KitText*>())
                texts << text->text();
            EXPECT_TRUE(texts.contains(QStringLiteral("Sound is unavailable."))) << qPrintable(texts.join(QLatin1Char('|')));
        }
        testing::writeShot(page, QStringLiteral("sound/absent-%1").arg(row.serverAnswers ? "microphone" : "server"));
    }
}

TEST_F(SoundTilesTest, TheSoundDetailPicksEitherDefaultAndMutesTheMicrophone) {
    SoundDetail off(controller, nullptr);
    EXPECT_TRUE(off.outputRows().isEmpty());
    ASSERT_TRUE(off.muteChoice());
    EXPECT_FALSE(off.muteChoice()->isEnabled()) << "the control row stands, disabled, without a read";

    controller.setEnabled(true);
    ASSERT_TRUE(testing::waitUntil([this] { return settled(); }));
    SoundDetail detail(controller, nullptr);
    detail.resize(MenuBarPanelView::panelWidth - 2 * MenuBarPanelView::padding, 420);
    detail.show();
    // The detail lists all four outputs with the current one among them, where the tile's chips
    // leave the current one out.
    ASSERT_EQ(detail.outputRows().size(), 4);
    ASSERT_EQ(detail.inputRows().size(), 1);
    EXPECT_TRUE(detail.inputRows()[0]->isSelected());
    EXPECT_TRUE(detail.mediaChoices().isEmpty()) << "no media controls, no commands";
    PanelRow* speakers = nullptr;
    PanelRow* desk = nullptr;
    for (PanelRow* row : detail.outputRows()) {
        // Rows carry the server's device name as object name, which stays unique even where two
        // shown names are alike.
        if (row->objectName() == QLatin1String("builtin"))
            speakers = row;
        if (row->objectName() == QLatin1String("usb"))
            desk = row;
    }
    ASSERT_TRUE(speakers && desk);
    EXPECT_TRUE(speakers->isSelected());
    speakers->click();
    EXPECT_TRUE(audio.calls().filter(QStringLiteral("setDefault")).isEmpty()) << "the selected row does nothing";
    testing::writeShot(detail, QStringLiteral("panel-sound-detail"));

    desk->click();
    ASSERT_TRUE(testing::waitUntil([this] { return !controller.isBusy(); }));
    // The list is everything recorded since the fixture was made, so it also proves that the
    // earlier click on the selected row sent no command later on.
    EXPECT_EQ(audio.calls().filter(QStringLiteral("setDefault")), QStringList{QStringLiteral("setDefault output usb")});
    // An idle controller is not enough here: the microphone is read again after the switch, and
    // the mute control is clicked just below.
    ASSERT_TRUE(testing::waitUntil([this] { return settled(); })) << "the microphone's read after the new default";
    ASSERT_TRUE(detail.muteChoice()->isEnabled());
    detail.muteChoice()->click();
    ASSERT_TRUE(testing::waitUntil([this] { return controller.microphone()->canToggleMute(); }));
    EXPECT_TRUE(audio.calls().contains(QStringLiteral("setSourceMute mic 1")));
    EXPECT_EQ(detail.muteChoice()->text(), QStringLiteral("Unmute"));
    EXPECT_TRUE(detail.muteChoice()->isSelected());

    struct Case {
        const char* name;
        const char* transport;
        bool input;
        const char* symbol;
    };
    // A headphone name wins even for an input, as the first row shows. Otherwise an input gets
    // "mic" whatever its transport, and an output goes by its transport: Built-in is a laptop,
    // DisplayPort a display, and USB or a Bluetooth speaker a loudspeaker.
    for (const Case& c : {Case{"Bluetooth Headphones", "Bluetooth", true, "headphones"},
                          Case{"Travel Speaker", "Bluetooth", false, "hifispeaker"},
                          Case{"Travel Speaker", "Bluetooth", true, "mic"},
                          Case{"Speakers", "Built-in", false, "laptopcomputer"},
                          Case{"Scarlett 2i2", "USB", false, "hifispeaker"},
                          Case{"Scarlett 2i2", "USB", true, "mic"},
                          Case{"DELL U2720Q", "DisplayPort", false, "display"}}) {
        AudioDeviceRecord record;
        record.name = QString::fromLatin1(c.name);
        record.transport = QString::fromLatin1(c.transport);
        EXPECT_EQ(SoundDetail::deviceSymbol(record, c.input), QString::fromLatin1(c.symbol)) << c.name;
    }
}

} // namespace
} // namespace talvorn
