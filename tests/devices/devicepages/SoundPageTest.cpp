/*
 * Checks the sound page over the real device and microphone controllers, with a fake sound server
 * below them. A click on a row or on the mute button goes through a controller and its engine to
 * the fake, which logs the calls; the tests wait for the controller to settle, then compare that
 * log with the page's rows, footer and microphone card. Other tests take the server away, leave an
 * unfinished hold in the defaults, or add media controls, a mixer or a device window to the page.
 * The last test needs no page and checks which symbol a device gets.
 */
#include "TALVORN/devices/devicepages/SoundPage.h"

#include "TALVORN/devices/audio/AppVolumeMixer.h"
#include "TALVORN/devices/audio/AudioDeviceController.h"
#include "TALVORN/devices/audio/AudioDeviceMonitor.h"
#include "TALVORN/devices/devicepages/AppSoundRow.h"
#include "TALVORN/devices/devicepages/AppSoundSection.h"
#include "TALVORN/devices/media/MediaControlsController.h"
#include "TALVORN/devices/media/MediaKeySender.h"
#include "TALVORN/kit/V3Page.h"
#include "TALVORN/kit/V3Section.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V2PickRow.h"
#include "platform/testing/FakeAudioSystem.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeMediaKeys.h"
#include "tests/devices/media/FakeNowPlaying.h"
#include "tests/devices/media/ManualMediaSchedule.h"
#include "tests/kit/KitShots.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// The name serves as the uid by which rows and server calls refer to the device. Indexes count
// separately for outputs and inputs, so output 0 and input 0 can both exist. An output gets two
// channels and an input one; the bus is the same for all, and the form factor stays empty unless
// given.
platform::AudioSystem::ServerDevice device(bool output, quint32 index, QString name, QString description,
                                           QString formFactor = {}) {
    platform::AudioSystem::ServerDevice d;
    d.output = output;
    d.index = index;
    d.name = std::move(name);
    d.description = std::move(description);
    d.formFactor = std::move(formFactor);
    d.bus = QStringLiteral("usb");
    d.channels = output ? 2 : 1;
    d.sampleRate = 48000;
    return d;
}

// The page over the real controller and engine, on a fake server with two outputs and two inputs.
struct SoundPageTest : ::testing::Test {
    // The server is filled before the controller is enabled, so the first read already finds all
    // four devices.
    void SetUp() override {
        platform::AudioSystem::ServerDevices server;
        server.devices = {device(true, 0, QStringLiteral("builtin"), QStringLiteral("Speakers"), QStringLiteral("internal")),
                          device(true, 1, QStringLiteral("second"), QStringLiteral("Second Output")),
                          device(false, 0, QStringLiteral("mic"), QStringLiteral("Built-in Microphone"), QStringLiteral("internal")),
                          device(false, 1, QStringLiteral("headset_mic"), QStringLiteral("USB Headset"))};
        server.defaultSink = QStringLiteral("builtin");
        server.defaultSource = QStringLiteral("mic");
        audio.setServerDevices(server);
        controller.setEnabled(true);
        page = std::make_unique<SoundPage>(SoundPage::Dependencies{controller, defaults, nullptr, {}});
        page->resize(900, 700);
        page->show();
        // The device list and the microphone's state are awaited separately, as the page shows
        // both. Without the wait the tests would look for rows that may not be there yet.
        ASSERT_TRUE(testing::waitUntil([this] {
            return controller.snapshot() && !controller.isBusy() && controller.microphone()->canToggleMute();
        })) << "the page's first read and the microphone's state";
    }
    // Rows carry the device's uid as object name. The result is null for an unknown uid, and most
    // callers use it unchecked, so pass one that the page is known to show.
    V2PickRow* row(const QList<V2PickRow*>& rows, const QString& uid) const {
        for (V2PickRow* r : rows) {
            if (r->objectName() == uid)
                return r;
        }
        return nullptr;
    }
    // A hidden or absent footer reads as empty, so comparing with a text also checks that the
    // footer is visible.
    QString footer() const {
        auto* text = page->findChild<KitText*>(QStringLiteral("soundFooter"));
        return text && text->isVisible() ? text->text() : QString();
    }
    void shot(const QString& name) const {
        testing::waitUntil([] { return false; }, 50);
        testing::writeShot(*page, name);
    }

    platform::FakeAudioSystem audio;
    platform::FakeDefaults defaults;
    // Both engines work on the same fake server, so one call log holds device changes and mutes
    // alike. The page is declared after the controller and is therefore destroyed before it.
    AudioDeviceController controller{std::make_shared<AudioDeviceEngine>(std::make_shared<AudioServerHardware>(audio)),
                                     std::make_shared<MicrophoneMuteEngine>(std::make_shared<MicrophoneMuteHardware>(audio))};
    std::unique_ptr<SoundPage> page;
};

// Starts from the defaults set on the server: the built-in output is selected and the built-in
// microphone is in use.
TEST_F(SoundPageTest, ClickingAnOutputMakesItTheDefaultAndSaysSo) {
    ASSERT_EQ(page->outputRows().size(), 2);
    ASSERT_EQ(page->inputRows().size(), 2);
    V2PickRow* speakers = row(page->outputRows(), QStringLiteral("builtin"));
    ASSERT_TRUE(speakers);
    EXPECT_TRUE(speakers->isSelected());
    EXPECT_EQ(speakers->subtitleView()->text(), QStringLiteral("Playing here"));
    EXPECT_EQ(row(page->inputRows(), QStringLiteral("mic"))->subtitleView()->text(), QStringLiteral("In use"));
    KitEnvironment::setAppearance(page.get(), testing::lightAppearance());
    shot(QStringLiteral("sound-page-light"));
    KitEnvironment::setAppearance(page.get(), testing::darkAppearance());
    shot(QStringLiteral("sound-page-dark"));

    // This row is already the default, so the click must not reach the server.
    speakers->click();
    EXPECT_TRUE(audio.calls().filter(QStringLiteral("setDefault")).isEmpty()) << "the default is not written again";

    row(page->outputRows(), QStringLiteral("second"))->click();
    ASSERT_TRUE(testing::waitUntil([this] { return !controller.isBusy(); })) << "the change to end";
    // The filtered log must hold exactly this one entry, so a late write from the first click
    // would show up here too.
    EXPECT_EQ(audio.calls().filter(QStringLiteral("setDefault")), QStringList{QStringLiteral("setDefault output second")});
    EXPECT_EQ(footer(), QStringLiteral("Default output confirmed: Second Output."));
    EXPECT_TRUE(row(page->outputRows(), QStringLiteral("second"))->isSelected());
    EXPECT_FALSE(row(page->outputRows(), QStringLiteral("builtin"))->isSelected());

    // Inputs take the same path as outputs but have their own wording in the footer.
    row(page->inputRows(), QStringLiteral("headset_mic"))->click();
    ASSERT_TRUE(testing::waitUntil([this] { return !controller.isBusy(); })) << "the input change to end";
    EXPECT_EQ(footer(), QStringLiteral("Default input confirmed: USB Headset."));
}

TEST_F(SoundPageTest, ADefaultTheServerDidNotTakeIsReportedAndAFailedReadKeepsTheList) {
    // The server accepts the request but keeps its old default, so the change ends without the
    // confirmation that the footer gives in the test above.
    audio.ignoreDefaultChanges(true);
    row(page->outputRows(), QStringLiteral("second"))->click();
    ASSERT_TRUE(testing::waitUntil([this] { return !controller.isBusy(); }));
    EXPECT_TRUE(footer().contains(QStringLiteral("could not be confirmed"))) << footer().toStdString();
    EXPECT_TRUE(controller.failed());

    // From here reads fail with this text, and the footer passes it on word for word.
    audio.setServerError(QStringLiteral("The sound server went away."));
    controller.refreshNow();
    ASSERT_TRUE(testing::waitUntil([this] { return !controller.isBusy(); }));
    EXPECT_EQ(footer(), QStringLiteral("The sound server went away."));
    EXPECT_EQ(page->outputRows().size(), 2) << "the last read stays on the page";

    // Switching off differs from a failed read: the rows go at once and the placeholder takes
    // their place.
    controller.setEnabled(false);
    EXPECT_TRUE(page->outputRows().isEmpty());
    EXPECT_TRUE(page->findChild<V2Empty*>(QStringLiteral("soundUnavailable"))->isVisible());
}

// A hold to talk a killed run left is muted again at the start, and the microphone's card says so, not
// only "Microphone is muted".
TEST(SoundPageMicrophone, TheCardShowsWhatTheMicrophoneControllerHasToSay) {
    platform::FakeAudioSystem audio;
    platform::AudioSystem::ServerDevices server;
    server.devices = {device(false, 0, QStringLiteral("mic"), QStringLiteral("Built-in Microphone"), QStringLiteral("internal"))};
    server.defaultSource = QStringLiteral("mic");
    audio.setServerDevices(server);
    platform::FakeDefaults defaults;
    // Written before the controller exists, as an earlier run would have left it. The saved
    // identity uses index 3 while the server now lists the microphone at index 0, so the hold can
    // only be matched to it by its uid.
    defaults.setValue(MicrophoneMuteEngine::holdKey,
                      MicrophoneMuteEngine::encodeLease({{audioObjectID(false, 3), QStringLiteral("mic")}, true, false}));
    // The microphone engine gets the same defaults that hold the saved entry; without them it
    // could not find the hold.
    AudioDeviceController controller{std::make_shared<AudioDeviceEngine>(std::make_shared<AudioServerHardware>(audio)),
                                     std::make_shared<MicrophoneMuteEngine>(std::make_shared<MicrophoneMuteHardware>(audio),
                                                                            &defaults),
                                     nullptr, &defaults};
    controller.setEnabled(true);
    SoundPage page(SoundPage::Dependencies{controller, defaults, nullptr, {}});
    page.resize(900, 700);
    page.show();
    ASSERT_TRUE(testing::waitUntil([&] { return controller.microphone()->canToggleMute(); }));
    const auto* issue = page.findChild<KitText*>(QStringLiteral("microphoneIssue"));
    ASSERT_TRUE(issue);
    EXPECT_TRUE(issue->isVisible());
    // The reason stands in a line of its own, while the title below goes on giving the plain mute
    // state.
    EXPECT_EQ(issue->text(), MicrophoneMuteController::leftHoldMutedAgain);
    EXPECT_EQ(page.findChild<KitText*>(QStringLiteral("microphoneTitle"))->text(), QStringLiteral("Microphone is muted"));
    KitEnvironment::setAppearance(&page, testing::lightAppearance());
    testing::waitUntil([] { return false; }, 50);
    testing::writeShot(page, QStringLiteral("microphone-muted-again"));
    // The card has the Refresh its messages send the user to: it reads the devices and the input again.
    auto* refresh = page.findChild<QAbstractButton*>(QStringLiteral("microphoneRefresh"));
    ASSERT_TRUE(refresh);
    EXPECT_TRUE(refresh->isVisible());
    // Counted before the click, so only a read that the click brings about can end the wait.
    const qsizetype reads = audio.calls().count(QStringLiteral("devices"));
    refresh->click();
    EXPECT_TRUE(testing::waitUntil([&] { return audio.calls().count(QStringLiteral("devices")) > reads; }))
        << "read again";
    // The refresh also reads the microphone again, and the mute button is of use only once that
    // has ended.
    ASSERT_TRUE(testing::waitUntil([&] { return controller.microphone()->canToggleMute(); }));
    // The user's next click clears it.
    page.muteButton()->click();
    // Both widgets were looked up once, before the click. The card hides them and does not delete
    // them, which is what keeps these pointers valid.
    ASSERT_TRUE(testing::waitUntil([&] { return controller.microphone()->canToggleMute(); }));
    EXPECT_FALSE(issue->isVisible());
    EXPECT_FALSE(refresh->isVisible()) << "nothing to refresh for";
}

// The sound server dies under the page: until it is back the page says so in words that name no
// control it lacks, the lists it still shows are marked as from before, and the microphone card says
// its one sentence once; once the server answers, all is current again without a click.
TEST(SoundPageServerGone, TheListsAreMarkedAsLastReadUntilTheServerIsBackAndTheCardSaysItOnce) {
    platform::FakeAudioSystem audio;
    platform::AudioSystem::ServerDevices server;
    server.devices = {device(true, 0, QStringLiteral("builtin"), QStringLiteral("Speakers"), QStringLiteral("internal")),
                      device(false, 0, QStringLiteral("mic"), QStringLiteral("Built-in Microphone"), QStringLiteral("internal"))};
    server.defaultSink = QStringLiteral("builtin");
    server.defaultSource = QStringLiteral("mic");
    audio.setServerDevices(server);
    // One playing application gives the mixer one row, so the test can also check how the
    // application section is marked.
    platform::AudioSystem::PlaybackStream player;
    player.index = 1;
    player.pid = 41;
    player.applicationName = QStringLiteral("Music Player");
    player.applicationId = QStringLiteral("music");
    player.volume = {platform::AudioSystem::normalVolume, platform::AudioSystem::normalVolume};
    audio.setPlaybackStreams({player});
    platform::FakeDefaults defaults;
    // The mixer works on the same fake server as the devices, so one server error reaches both.
    AppVolumeMixer mixer(std::make_shared<AppVolumeEngine>(audio, &defaults, AudioAppNaming{}, 1), &defaults);
    // The monitor is what notices that the server has gone and come back. The fixture's controller
    // is built without one.
    AudioDeviceController controller{std::make_shared<AudioDeviceEngine>(std::make_shared<AudioServerHardware>(audio)),
                                     std::make_shared<MicrophoneMuteEngine>(std::make_shared<MicrophoneMuteHardware>(audio)),
                                     std::make_shared<AudioDeviceMonitor>(audio)};
    controller.setEnabled(true);
    SoundPage page(SoundPage::Dependencies{controller, defaults, nullptr, {}, nullptr, &mixer});
    page.resize(900, 900);
    page.show();
    // Several reads end independently, so all of them are awaited before the page counts as
    // current. The row count also makes sure that the helper below finds a first application row.
    ASSERT_TRUE(testing::waitUntil([&] {
        return controller.isMonitoring() && controller.snapshot() && controller.microphone()->canToggleMute() &&
               page.appSound()->rows().size() == 1;
    })) << "the first read, the watch, the microphone and the player";
    auto* gone = page.findChild<KitText*>(QStringLiteral("soundServerGone"));
    ASSERT_TRUE(gone);
    // Checks the whole page in one go: the notice shows exactly when the page is not current, and
    // device rows and application rows are enabled exactly when it is. It needs at least one
    // application row.
    const auto current = [&](bool expected) {
        EXPECT_EQ(gone->isVisible(), !expected);
        for (const V2PickRow* row : page.outputRows() + page.inputRows())
            EXPECT_EQ(row->isEnabled(), expected) << row->objectName().toStdString();
        EXPECT_EQ(page.appSound()->isCurrent(), expected);
        EXPECT_EQ(page.appSound()->rows().front()->isEnabled(), expected);
    };
    current(true);

    // The error is set before the watches are lost, so that an attempt to watch or read again
    // meets it and the page stays in this state.
    audio.setServerError(QStringLiteral("The sound server went away."));
    audio.loseDeviceWatch();
    audio.loseStreamWatch();
    ASSERT_TRUE(testing::waitUntil([&] { return controller.monitoringIssue().has_value(); })) << "the lost watch";
    current(false);
    EXPECT_FALSE(gone->text().contains(QStringLiteral("Refresh"))) << "the page has no Refresh of its own";
    EXPECT_TRUE(gone->text().contains(QStringLiteral("last read"))) << gone->text().toStdString();
    // Losing the server disables the rows but does not empty the lists.
    EXPECT_EQ(page.outputRows().size(), 1) << "what was read stays, marked";
    KitEnvironment::setAppearance(&page, testing::lightAppearance());
    testing::waitUntil([] { return false; }, 50);
    testing::writeShot(page, QStringLiteral("sound-page-server-gone"));

    // The card keeps the mute as last read and offers no click: it says the mute waits for the server.
    const auto* subtitle = page.findChild<KitText*>(QStringLiteral("microphoneSubtitle"));
    EXPECT_EQ(page.findChild<KitText*>(QStringLiteral("microphoneTitle"))->text(), QStringLiteral("Microphone is on"));
    EXPECT_EQ(subtitle->text(), QStringLiteral("Can't be changed until the sound server answers again."));
    EXPECT_FALSE(page.muteButton()->isEnabled());
    // The mute key pressed meanwhile: the card tells why it can't, once.
    controller.microphone()->toggleMute();
    // The issue alone could appear while the controller is still working, so the test also waits
    // for it to be idle.
    ASSERT_TRUE(testing::waitUntil([&] { return controller.microphone()->issue().has_value() && !controller.microphone()->isBusy(); }))
        << "the refused mute";
    const auto* issue = page.findChild<KitText*>(QStringLiteral("microphoneIssue"));
    const QString said = *controller.microphone()->issue();
    // Counts the places that show the message: 1 if the subtitle equals it, and 1 more if the
    // visible issue line contains it. With the subtitle showing it and the line hidden the sum is
    // 1 + 0 = 1. A sum of 0 would mean it is not told, and 2 that it is told twice.
    const int times = int(subtitle->text() == said) + int(issue->isVisible() && issue->text().contains(said));
    EXPECT_EQ(times, 1) << subtitle->text().toStdString() << " | " << issue->text().toStdString();
    testing::waitUntil([] { return false; }, 50);
    testing::writeShot(page, QStringLiteral("microphone-server-gone"));

    // An empty error lets the server answer again. No button is pressed after this, so the monitor
    // has to find the server by itself, within the limit given below.
    audio.setServerError({});
    ASSERT_TRUE(testing::waitUntil([&] { return controller.isMonitoring(); }, 4000)) << "the watch back by itself";
    // The watch is back before the lists are, so the rows are checked only after the read that
    // follows.
    ASSERT_TRUE(testing::waitUntil([&] { return !controller.isBusy(); })) << "the read after the return";
    current(true);
    // The microphone's state comes from a read of its own and can arrive later than the device
    // list.
    ASSERT_TRUE(testing::waitUntil([&] { return controller.microphone()->canToggleMute(); })) << "the microphone read again";
    EXPECT_TRUE(page.muteButton()->isEnabled());
    EXPECT_EQ(subtitle->text(), QStringLiteral("Click to mute."));
}

TEST_F(SoundPageTest, TheMicrophoneCardMutesAndUnmutesTheDefaultInput) {
    // Looks the label up on each call, so it gives the text of the moment. The label must exist,
    // as the result is used unchecked.
    auto text = [this](const char* name) { return page->findChild<KitText*>(QString::fromLatin1(name))->text(); };
    EXPECT_EQ(text("microphoneTitle"), QStringLiteral("Microphone is on"));
    EXPECT_EQ(text("microphoneSubtitle"), QStringLiteral("Click to mute."));
    KitEnvironment::setAppearance(page.get(), testing::lightAppearance());
    shot(QStringLiteral("microphone-mute-on"));
    page->muteButton()->click();
    ASSERT_TRUE(testing::waitUntil([this] { return controller.microphone()->canToggleMute(); })) << "the mute to end";
    // The last figure in the log entry is the mute wanted: 1 mutes and 0 unmutes.
    EXPECT_TRUE(audio.calls().contains(QStringLiteral("setSourceMute mic 1")));
    EXPECT_EQ(text("microphoneTitle"), QStringLiteral("Microphone is muted"));
    EXPECT_EQ(page->muteButton()->accessibleName(), QStringLiteral("Unmute the microphone"));
    shot(QStringLiteral("microphone-mute-muted"));

    // Another program unmuted it after the page read it: the click writes nothing and says so.
    audio.setSourceMuted(QStringLiteral("mic"), false);
    page->muteButton()->click();
    // Idle is not enough: the state must be there again as well, since the title is taken from it.
    ASSERT_TRUE(testing::waitUntil([this] { return !controller.microphone()->isBusy() && controller.microphone()->state(); }))
        << "the read after the refused change";
    EXPECT_FALSE(audio.calls().contains(QStringLiteral("setSourceMute mic 0")));
    EXPECT_EQ(text("microphoneTitle"), QStringLiteral("Microphone is on")) << "the page shows the input as it is";

    // A new default input is followed.
    row(page->inputRows(), QStringLiteral("headset_mic"))->click();
    // Waits for the uid and not for a text, because the card's words could be the same for both
    // microphones.
    ASSERT_TRUE(testing::waitUntil([this] {
        const auto& state = controller.microphone()->state();
        return state && state->identity.uid == QStringLiteral("headset_mic");
    })) << "the microphone to follow the new default input";
}

// "Playing now" follows media controls: its section and its menu entry come and go together, and
// the menu keeps its other entries in order.
TEST_F(SoundPageTest, ThePlayingNowSectionShowsOnlyWhileMediaControlsAreOn) {
    // Media controls get defaults of their own, apart from those the page uses.
    platform::FakeDefaults mediaDefaults;
    platform::FakeMediaKeys keys;
    testing::ManualMediaSchedule clock;
    MediaControlsController media(MediaControlsController::Dependencies{
        mediaDefaults, true, nullptr, std::make_unique<MediaKeySender>(keys),
        std::make_unique<testing::FakeNowPlayingReader>(), {}, clock.schedule()});
    // Off before the page is built, so the page has to start without the section and not merely
    // hide it later.
    media.setEnabled(false);
    SoundPage withMedia(SoundPage::Dependencies{controller, defaults, nullptr, {}, &media});
    withMedia.resize(900, 900);
    withMedia.show();
    // Read anew on each call, because the menu's entries change as media controls go on and off.
    auto ids = [&] {
        QStringList out;
        for (const V3SectionItem& item : withMedia.page()->sections())
            out << item.id;
        return out;
    };
    // The section exists even while hidden, so one lookup serves the whole test and only its
    // visibility changes.
    auto* section = withMedia.findChild<V3Section*>(QStringLiteral("playingNow"));
    ASSERT_NE(section, nullptr);
    EXPECT_FALSE(section->isVisible());
    EXPECT_FALSE(ids().contains(QStringLiteral("playing")));

    media.setEnabled(true);
    // Checked without a wait: the page must have followed by the time setEnabled() returns.
    EXPECT_TRUE(section->isVisible());
    // Comparing the whole list also checks the place of the new entry, between the microphone and
    // the devices.
    EXPECT_EQ(ids(), (QStringList{QStringLiteral("output"), QStringLiteral("microphone"), QStringLiteral("playing"),
                                  QStringLiteral("devices"), QStringLiteral("microphoneOptions")}));
    testing::waitUntil([] { return false; }, 50);
    testing::writeShot(withMedia, QStringLiteral("sound-page-playing-now"));

    media.setEnabled(false);
    EXPECT_FALSE(section->isVisible());
    EXPECT_FALSE(ids().contains(QStringLiteral("playing")));
}

TEST_F(SoundPageTest, AllDevicesOpensTheDeviceWindowOnlyWhereThereIsOne) {
    EXPECT_FALSE(page->findChild<QAbstractButton*>(QStringLiteral("soundAllDevices"))) << "no window, no button";
    // Declared before the page, as the callback writes to it by reference and must not outlive it.
    int opened = 0;
    SoundPage::Dependencies dependencies{controller, defaults, nullptr, {}};
    // Set before the page is built, because whether there is a callback decides whether the button
    // is made.
    dependencies.openDevices = [&opened] { ++opened; };
    SoundPage withWindow(std::move(dependencies));
    auto* button = withWindow.findChild<QAbstractButton*>(QStringLiteral("soundAllDevices"));
    ASSERT_TRUE(button);
    button->click();
    EXPECT_EQ(opened, 1);
}

// Each row is one device and the symbol it must get. A USB device with "Display" in its name gets
// the display symbol, while a plain USB speaker gets the loudspeaker, so the transport alone does
// not decide. Built-in devices differ by direction: the output gets the laptop and the input the
// microphone. The last row is an input that still gets headphones, so direction does not come
// first either.
TEST(AudioDeviceSymbol, DevicesGetTheSymbolOfWhatTheyAre) {
    struct Case {
        const char* name;
        const char* transport;
        // Direction is given to the function as a separate argument, next to the record.
        bool input;
        const char* symbol;
    };
    const Case cases[] = {
        {"Studio BEATS", "Bluetooth", false, "headphones"}, {"LG Display Audio", "USB", false, "display"},
        {"Monitor", "HDMI", false, "display"},             {"Speakers", "Built-in", false, "laptopcomputer"},
        {"Microphone", "Built-in", true, "mic.fill"},      {"Speaker", "USB", false, "hifispeaker.fill"},
        {"AirPods Pro", "Bluetooth", true, "headphones"},
    };
    for (const Case& c : cases) {
        AudioDeviceRecord record;
        record.name = QString::fromLatin1(c.name);
        record.transport = QString::fromLatin1(c.transport);
        // The device's name is added to the message, so a failure tells which row it came from.
        EXPECT_EQ(audioDeviceSymbolName(record, c.input), QString::fromLatin1(c.symbol)) << c.name;
    }
}

} // namespace
} // namespace talvorn
