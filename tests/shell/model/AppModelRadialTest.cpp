/*
 * Runs radial commands and stored slice actions through a whole application model and checks what
 * reaches the fake desktop behind it. The fakes go into the platform before makeModel(), and a
 * test keeps a pointer to those it wants to inspect afterwards. Commands enter through
 * performRadialCommand(), slice actions through the radial controller's runActions(). Some effects
 * are there as soon as the call returns and are checked directly; others come later and are polled
 * with waitUntil(). Two tests also go through the launcher's own rows, which have to agree with
 * the ring about which commands exist and what they do.
 */
#include "TALVORN/devices/media/MediaControlsController.h"
#include "TALVORN/devices/radial/RadialCommand.h"
#include "TALVORN/devices/radial/RadialController.h"
#include "TALVORN/devices/radial/RadialRingEditor.h"
#include "TALVORN/extras/wallpapers/WallpaperController.h"
#include "TALVORN/launcher/search/LauncherController.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "platform/power/Power.h"
#include "TALVORN/devices/audio/AudioDeviceController.h"
#include "TALVORN/devices/audio/MicrophoneMuteController.h"
#include "platform/testing/FakeApplicationIdentity.h"
#include "platform/testing/FakeAudioSystem.h"
#include "platform/testing/FakeDesktopPictures.h"
#include "platform/testing/FakeKeySender.h"
#include "platform/testing/FakeProcessLauncher.h"
#include "platform/testing/FakePasteboard.h"
#include "platform/testing/FakeSystemActions.h"
#include "platform/testing/FakeSystemReadings.h"
#include "tests/power/keepawake/PowerTestFixture.h"
#include "tests/shell/model/AppModelTestSupport.h"

#include <QImage>
#include <QSet>
#include <QThreadPool>
#include <algorithm>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>

namespace talvorn::testing {
namespace {

// Gives the tests fake power readings and fake system actions, with only AWAKE saved as enabled. A
// test that needs the audio side calls saveEnabled() again with AUDIO added before it makes its
// model.
class AppModelRadialTest : public AppModelTest {
protected:
    AppModelRadialTest() {
        // The readings have to be in place before the next line moves the power parts into the
        // platform; a change to power.power after that would not reach the model.
        power.power.readings = std::make_shared<platform::FakeSystemReadings>();
        platform.power = std::make_unique<platform::Power>(std::move(power.power));
        auto actions = std::make_unique<platform::FakeSystemActions>();
        // The pointer is taken before the move. The platform owns the fake from then on, so this
        // one only looks at it and must not outlive it.
        systemActions = actions.get();
        platform.systemActions = std::move(actions);
        saveEnabled({QStringLiteral("AWAKE")});
    }

    PowerFakes power;
    platform::FakeSystemActions* systemActions = nullptr;
};

// The command works as a switch: with no session running it starts one without an end, and with
// sessions running it ends them all, whoever started them.
TEST_F(AppModelRadialTest, KeepAwakeStartsAnOpenEndedSessionThenEndsEverySession) {
    auto model = makeModel();
    model->switchOnModules();
    settle();
    KeepAwakeController* awake = model->keepAwakeController();
    ASSERT_TRUE(awake);
    ASSERT_TRUE(awake->isEnabled());

    model->performRadialCommand(RadialCommand::keepAwake);
    ASSERT_EQ(awake->sessions().size(), 1);
    // No end time is what makes the session open-ended, and no name shows that the command did not
    // label it.
    EXPECT_EQ(awake->sessions().front().endsAt, std::nullopt);
    EXPECT_EQ(awake->sessions().front().name, std::nullopt);

    // A session the user started elsewhere ends too.
    ASSERT_TRUE(awake->startSession(KeepAwakeLength{KeepAwakeLength::Duration{600}}));
    // This press finds two sessions, the open-ended one and the one with a length of 600. Both
    // must go and no third may start, so the expected count is zero, not one.
    model->performRadialCommand(RadialCommand::keepAwake);
    EXPECT_TRUE(awake->sessions().isEmpty());
    EXPECT_TRUE(awake->pendingSessions().isEmpty());
}

TEST_F(AppModelRadialTest, LockAndDisplaysOffGoToTheSessionsActions) {
    auto model = makeModel();
    settle();
    model->performRadialCommand(RadialCommand::lockScreen);
    model->performRadialCommand(RadialCommand::sleepDisplays);
    // Stored slices of commands this desktop has no way in for do nothing, and nothing breaks.
    for (const RadialCommand command : {RadialCommand::missionControl, RadialCommand::showDesktop})
        model->performRadialCommand(command);
    // The whole list is compared, order included, so an entry added by either of the two inert
    // commands would fail here just as a missing one would.
    EXPECT_EQ(systemActions->runs, (QList<platform::SystemAction>{platform::SystemAction::lockScreen,
                                                                   platform::SystemAction::displaysOff}));
}

TEST_F(AppModelRadialTest, TheMicrophoneSliceFlipsTheMicrophonesMuteWhileTheAudioDevicesRun) {
    auto audio = std::make_shared<platform::FakeAudioSystem>();
    platform::AudioSystem::ServerDevices server;
    platform::AudioSystem::ServerDevice mic;
    // The device is an input, and its name has to match defaultSource below, because the mute is
    // read back under that same name.
    mic.output = false;
    mic.name = QStringLiteral("mic");
    mic.description = QStringLiteral("Built-in Microphone");
    mic.channels = 1;
    server.devices = {mic};
    server.defaultSource = QStringLiteral("mic");
    audio->setServerDevices(server);
    // The pointer is shared, not handed over, so the test reads the mute from the very object the
    // model changes.
    platform.audio = audio;
    saveEnabled({QStringLiteral("AWAKE"), QStringLiteral("AUDIO")});
    auto model = makeModel();
    model->switchOnModules();
    ASSERT_TRUE(model->audioDevices());
    MicrophoneMuteController* microphone = model->audioDevices()->microphone();
    ASSERT_TRUE(microphone);
    // The controller needs time to learn the microphone's state, so the first press waits until it
    // says the mute can be toggled.
    ASSERT_TRUE(testing::waitUntil([&] { return microphone->canToggleMute(); })) << "the microphone's state";

    model->performRadialCommand(RadialCommand::toggleMicrophone);
    // A failed read counts as "not muted" here and as "still muted" in the last check. Either way
    // the wait goes on, so a missing answer cannot pass for the expected state.
    ASSERT_TRUE(testing::waitUntil([&] { return audio->sourceMuted(QStringLiteral("mic"), platform::AudioSystem::defaultTimeout).value_or(false); }));
    // The fake can show the new mute before the controller is ready for another toggle, so
    // readiness is waited for again before the second press.
    ASSERT_TRUE(testing::waitUntil([&] { return microphone->canToggleMute(); }));
    model->performRadialCommand(RadialCommand::toggleMicrophone);
    EXPECT_TRUE(testing::waitUntil([&] { return !audio->sourceMuted(QStringLiteral("mic"), platform::AudioSystem::defaultTimeout).value_or(true); }));
}

// An empty mode means the plain launcher, while the emoji slice opens it with the emoji category
// set. The launcher is hidden between commands so that isShown() proves each one opened it by
// itself.
TEST_F(AppModelRadialTest, TheLauncherSlicesOpenTheLauncherAndItsEmojiList) {
    auto model = makeModel();
    settle();
    model->performRadialCommand(RadialCommand::launcher);
    EXPECT_TRUE(model->launcher().isShown());
    EXPECT_FALSE(model->launcher().mode());
    model->launcher().hide();
    model->performRadialCommand(RadialCommand::emoji);
    EXPECT_TRUE(model->launcher().isShown());
    EXPECT_EQ(model->launcher().mode(), LauncherCategory::emoji);
    model->launcher().hide();
    // "New To-Do" opens the plain launcher with its to-do keyword typed, ready for the to-do's text.
    model->performRadialCommand(RadialCommand::newTodo);
    EXPECT_TRUE(model->launcher().isShown());
    EXPECT_FALSE(model->launcher().mode());
    // The space after the keyword is part of the expected query: whatever is typed next is already
    // the to-do's text.
    EXPECT_EQ(model->launcher().query(), QStringLiteral("todo "));
    model->launcher().hide();
    // Its index refresh ends before the model goes.
    ASSERT_TRUE(waitUntil([&] { return !model->launcher().isIndexing(); }, 5000));
}

// A Type Text action borrows the clipboard: it puts its text there, sends the paste keys to the
// focused window, and restores the earlier contents only after that window has fetched the text.
TEST_F(AppModelRadialTest, TypedTextIsMarkedPassingAndTheClipboardComesBackOnlyOnceTheWindowFetchedIt) {
    auto keys = std::make_unique<platform::FakeKeySender>();
    platform::FakeKeySender* sender = keys.get();
    // Window 42 has the focus and so receives the paste; the same number is given to fetchBy() at
    // the end to play that window's fetch.
    sender->setFocusedWindow(42);
    sender->setPasteChord({55, platform::KeyModifier::control, false});
    platform.keySender = std::move(keys);
    auto board = std::make_unique<platform::FakePasteboard>();
    platform::FakePasteboard* pasteboard = board.get();
    platform.pasteboard = std::move(board);
    pasteboard->copyTextElsewhere(QStringLiteral("the user's copy"), 7);
    auto model = makeModel();
    settle();

    model->radial().runActions({RadialAction{RadialAction::TypeText{QStringLiteral("hello radial")}}});
    // The keys are waited for first because the text must be on the clipboard by the time they go
    // out; only then do the checks on its contents mean anything.
    ASSERT_TRUE(waitUntil([&] { return !sender->sent().isEmpty(); }, 3000)) << "the paste keys";
    ASSERT_TRUE(pasteboard->contents());
    const auto& entries = pasteboard->contents()->entries;
    const bool marked = std::any_of(entries.begin(), entries.end(), [](const auto& entry) {
        return platform::Pasteboard::privateTypes().contains(entry.first);
    });
    // One entry of a private type is enough to mark the whole copy.
    EXPECT_TRUE(marked) << "clipboard histories must leave the typed text out";
    EXPECT_EQ(pasteboard->string(), QStringLiteral("hello radial"));
    // Well past the old fixed delay, the window has not fetched the text yet: it stays.
    QTest::qWait(800);
    EXPECT_EQ(pasteboard->string(), QStringLiteral("hello radial"));
    // Nothing but this fetch changes between the check above and the wait below, so it is what
    // brings the user's copy back.
    pasteboard->fetchBy(42);
    EXPECT_TRUE(waitUntil([&] { return pasteboard->string() == QStringLiteral("the user's copy"); }, 3000))
        << "the user's clipboard coming back";
}

TEST_F(AppModelRadialTest, AKeysStepPressesKeysThatTypeNoCharacterToo) {
    auto keys = std::make_unique<platform::FakeKeySender>();
    platform::FakeKeySender* sender = keys.get();
    // The layout knows a key for "t" and nothing else. Ctrl+T can be found through its character,
    // but Left types none and has to get its key code without the layout's help.
    sender->setLayout({{QStringLiteral("t"), 28}});
    platform.keySender = std::move(keys);
    auto model = makeModel();
    settle();

    // Ctrl+Alt+Left Arrow (stored key 123) and Ctrl+T (stored key 17).
    const KeyboardShortcut left{123, QStringLiteral("←"), ShortcutModifiers(ShortcutModifiers::control | ShortcutModifiers::option)};
    const KeyboardShortcut letter{17, QStringLiteral("T"), ShortcutModifiers(ShortcutModifiers::control)};
    // Both steps go in one call and must come out in the same order, Left first.
    model->radial().runActions({RadialAction{RadialAction::Keys{left}}, RadialAction{RadialAction::Keys{letter}}});
    ASSERT_TRUE(waitUntil([&] { return sender->sent().size() == 2; }, 3000)) << "waited 3000 ms for both key steps";
    EXPECT_EQ(sender->sent()[0].keyCode, 113u) << "the layout's Left key";
    // The stored option modifier arrives as the desktop's alt.
    EXPECT_EQ(sender->sent()[0].modifiers, platform::KeyModifiers(platform::KeyModifier::control | platform::KeyModifier::alt));
    // The stored key 17 is not sent as it stands: the letter is looked up in the layout, which
    // puts it on key 28.
    EXPECT_EQ(sender->sent()[1].keyCode, 28u);
}

TEST_F(AppModelRadialTest, AnApplicationSliceNamedByItsEntrysPathStartsItAndShowsItsIcon) {
    auto identity = std::make_unique<platform::FakeApplicationIdentity>();
    // Command and icon are registered under the bare id alone, so the longer spellings used below
    // work only if they are reduced to it.
    identity->setLaunchCommand(QStringLiteral("org.example.Editor"), {QStringLiteral("/usr/bin/editor"), QStringLiteral("--new")});
    // The icon is a file in this folder, which is removed when the object goes. Being declared
    // before the model, it outlasts it.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString image = folder.filePath(QStringLiteral("editor.png"));
    QPixmap red(16, 16);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(image));
    identity->setApplicationIcon(QStringLiteral("org.example.Editor"), image);
    platform.applicationIdentity = std::move(identity);
    auto launcher = std::make_unique<platform::FakeProcessLauncher>();
    platform::FakeProcessLauncher* spawned = launcher.get();
    platform.processLauncher = std::move(launcher);
    auto model = makeModel();
    settle();

    // The entry's path, its file name and its id all name the same application.
    const QString path = QStringLiteral("/usr/share/applications/org.example.Editor.desktop");
    // Each spelling must yield both the icon and a start, which makes three identical spawns in
    // the end, with the program and its argument kept apart.
    for (const QString& entry : {path, QStringLiteral("org.example.Editor.desktop"), QStringLiteral("org.example.Editor")}) {
        EXPECT_FALSE(model->radial().applicationIcon(entry).isNull()) << entry.toStdString();
        model->radial().runActions({RadialAction{RadialAction::OpenApp{entry}}});
    }
    ASSERT_TRUE(waitUntil([&] { return spawned->spawns().size() == 3; }, 3000)) << "waited 3000 ms for three starts";
    for (const auto& spawn : spawned->spawns())
        EXPECT_EQ(spawn, (platform::FakeProcessLauncher::Spawn{QStringLiteral("/usr/bin/editor"), {QStringLiteral("--new")}}));
    // An entry that names no known application gives a null icon.
    EXPECT_TRUE(model->radial().applicationIcon(QStringLiteral("gone.desktop")).isNull());
}

// Only AWAKE is enabled here, so no media controls take the track commands and all six commands
// come out as key presses.
TEST_F(AppModelRadialTest, MediaCommandsPressTheDesktopsMediaKeys) {
    auto keys = std::make_unique<platform::FakeKeySender>();
    platform::FakeKeySender* sender = keys.get();
    platform.keySender = std::move(keys);
    auto model = makeModel();
    settle();
    const std::pair<RadialCommand, quint32> presses[] = {
        {RadialCommand::playPause, 172}, {RadialCommand::nextTrack, 171},  {RadialCommand::previousTrack, 173},
        {RadialCommand::volumeUp, 123},  {RadialCommand::volumeDown, 122}, {RadialCommand::muteSound, 121}};
    for (const auto& [command, code] : presses) {
        // Clearing before each command makes the count of one and the entry at index 0 belong to
        // that command alone.
        sender->clearSent();
        model->performRadialCommand(command);
        ASSERT_EQ(sender->sent().size(), 1) << radialCommandRawValue(command).toStdString();
        EXPECT_EQ(sender->sent()[0].keyCode, code) << radialCommandRawValue(command).toStdString();
        EXPECT_EQ(sender->sent()[0].modifiers, platform::KeyModifiers());
    }
    // Where synthetic keys reach nobody, nothing is sent.
    sender->clearSent();
    // The same command sent key 172 in the loop above, so the empty list below comes from this
    // setting.
    sender->setCanPostKeys(false);
    model->performRadialCommand(RadialCommand::playPause);
    EXPECT_TRUE(sender->sent().isEmpty());
}

// While the media controls run, the track slices go to the player they follow over its bus interface
// (which a desktop without a media-key service still hears); they press no key of the desktop's.
TEST_F(AppModelRadialTest, TrackSlicesGoToTheMediaControlsWhileTheyRun) {
    auto keys = std::make_unique<platform::FakeKeySender>();
    platform::FakeKeySender* sender = keys.get();
    platform.keySender = std::move(keys);
    platform.audio = std::make_shared<platform::FakeAudioSystem>();
    saveEnabled({QStringLiteral("AWAKE"), QStringLiteral("AUDIO")});
    auto model = makeModel();
    model->switchOnModules();
    settle();
    ASSERT_TRUE(model->media());
    ASSERT_TRUE(model->media()->isEnabled());
    for (const RadialCommand command : {RadialCommand::playPause, RadialCommand::nextTrack, RadialCommand::previousTrack}) {
        sender->clearSent();
        model->performRadialCommand(command);
        // The command is counted as waiting as soon as the call returns; its answer comes later.
        EXPECT_EQ(model->media()->waiting(), 1)
            << "taken by the media controls: " << radialCommandRawValue(command).toStdString();
        EXPECT_TRUE(sender->sent().isEmpty()) << radialCommandRawValue(command).toStdString();
        // Without this wait the next command could find the earlier one still waiting and the
        // count would be 2 instead of 1.
        ASSERT_TRUE(waitUntil([&] { return model->media()->waiting() == 0; })) << "the command's answer";
    }
    // The volume slices have no player to go to: still the desktop's keys.
    model->performRadialCommand(RadialCommand::volumeUp);
    ASSERT_EQ(sender->sent().size(), 1);
    EXPECT_EQ(sender->sent()[0].keyCode, 123u);
    // The same model is kept, so the route is chosen at each press: play/pause went to the media
    // controls before this line and presses key 172 after it.
    model->media()->setEnabled(false);
    sender->clearSent();
    model->performRadialCommand(RadialCommand::playPause);
    ASSERT_EQ(sender->sent().size(), 1) << "with the media controls off, the key";
    EXPECT_EQ(sender->sent()[0].keyCode, 172u);
}

// Checks each command against three places that offer it: the general rule, the launcher's rows
// and the ready-made rings. A new command that is not offered fails here until it is listed as
// inert.
TEST_F(AppModelRadialTest, TheRingTheItemMenuAndTheLauncherOfferOnlyCommandsThatAct) {
    auto model = makeModel();
    settle();
    model->launcher().show();
    // Command rows have ids made of "cmd." and the command's raw value. Dropping those four
    // characters turns "cmd.nextWallpaper" into "nextWallpaper", which can be compared with the
    // raw values below.
    QSet<QString> launcherRows;
    for (const LauncherEntry& entry : model->launcher().local())
        if (entry.result.id.startsWith(QLatin1String("cmd.")))
            launcherRows.insert(entry.result.id.mid(4));
    // The desktops' overview and showing the desktop have no way in here; the launcher does not list itself.
    const QSet<RadialCommand> inert{RadialCommand::missionControl, RadialCommand::showDesktop};
    for (const RadialCommand command : allRadialCommands()) {
        const QString name = radialCommandRawValue(command);
        EXPECT_EQ(isRadialCommandOffered(command), !inert.contains(command)) << name.toStdString();
        // For the launcher command the first half is true and the second false, so its row must be
        // missing although the ring offers it.
        EXPECT_EQ(launcherRows.contains(name), !inert.contains(command) && command != RadialCommand::launcher)
            << name.toStdString();
    }
    for (const RadialRings::ReadyMade& set : RadialRings::readyMadeSets())
        for (const RadialCommand command : set.commands)
            EXPECT_TRUE(isRadialCommandOffered(command)) << set.title.toStdString() << " offers "
                                                         << radialCommandRawValue(command).toStdString();
    model->launcher().hide();
    ASSERT_TRUE(waitUntil([&] { return !model->launcher().isIndexing(); }, 5000));
}

TEST_F(AppModelRadialTest, NextWallpaperFromTheRingAndTheLauncherShowsTheRotationsNextPicture) {
    auto desktop = std::make_unique<platform::FakeDesktopPictures>();
    platform::FakeDesktopPictures* pictures = desktop.get();
    // The 1 is the screen's id, and the shown pictures are looked up by it.
    pictures->screenList = {{1, QStringLiteral("DP-1"), QRect(0, 0, 1920, 1080), true}};
    platform.desktopPictures = std::move(desktop);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Both files hold the same image; the test tells them apart by path alone.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString first = folder.filePath(QStringLiteral("a.png"));
    const QString second = folder.filePath(QStringLiteral("b.png"));
    ASSERT_TRUE(picture.save(first));
    ASSERT_TRUE(picture.save(second));
    // The rotation starts from a.png, so the next picture has to be b.png.
    pictures->shown = {{1, first}};

    auto model = makeModel();
    settle();
    WallpaperController& wallpapers = model->wallpapers();
    // Without shuffle the order is fixed, which lets the test name the picture each step must
    // show.
    wallpapers.setShuffle(false);
    wallpapers.addFolder(folder.path());
    // The collection is named by the folder's path, so this has to be the same path that was just
    // added.
    wallpapers.setRotationCollection(folder.path());
    model->performRadialCommand(RadialCommand::nextWallpaper);
    ASSERT_TRUE(waitUntil([&] { return pictures->shown.value(1) == second; }, 10'000)) << "the ring's change to the next picture";

    LauncherController& launcher = model->launcher();
    launcher.show();
    const auto row = std::ranges::find(launcher.local(), QStringLiteral("cmd.nextWallpaper"),
                                       [](const LauncherEntry& e) { return e.result.id; });
    // The row must exist before it is dereferenced on the next line.
    ASSERT_NE(row, launcher.local().cend());
    launcher.performAction(row->result, 0);
    // From b.png, the last of two pictures, the rotation wraps round to a.png. The launcher's row
    // thus moves on from where the ring's command left off.
    ASSERT_TRUE(waitUntil([&] { return pictures->shown.value(1) == first; }, 10'000)) << "the launcher's change";
    ASSERT_TRUE(waitUntil([&] { return !launcher.isIndexing(); }, 5000));
    // Pool work is given up to ten seconds to finish while the model and the temporary folder
    // still exist.
    QThreadPool::globalInstance()->waitForDone(10'000);
}

} // namespace
} // namespace talvorn::testing
