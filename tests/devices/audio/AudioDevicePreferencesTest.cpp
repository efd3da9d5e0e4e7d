/*
 * Checks the lists of preferred audio devices: which ones are valid, how they are stored, and when
 * a device that connects becomes the default. The first tests work on plain values built by small
 * helpers, with no server and no controller. The next group runs a controller over a fake server
 * and a fake store, where a plug is announced, read, compared with the read before and, if a
 * preferred device is new, followed by a write. The last test takes the same path on a real sound
 * server. Stored preferences are set before the controller starts, because it takes them up from
 * the store.
 */
#include "TALVORN/devices/audio/AudioDeviceController.h"
#include "TALVORN/devices/audio/AudioDeviceEngine.h"
#include "TALVORN/vocabulary/AudioDevicePreferences.h"
#include "platform/audio/AudioSystemPulse.h"
#include "platform/testing/FakeAudioSystem.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakePasteboard.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using Role = AudioDeviceRole;

// Builds a record without a server. Channel counts follow the direction, two for an output and one
// for an input, so a device that cannot serve a role has no count for it either.
AudioDeviceRecord record(quint32 id, QString uid, bool output = true, bool input = false, bool alive = true) {
    AudioDeviceRecord r;
    r.objectID = id;
    r.uid = uid;
    r.name = uid;
    r.alive = alive;
    r.outputEligible = output;
    r.inputEligible = input;
    if (output)
        r.outputChannels = 2;
    if (input)
        r.inputChannels = 1;
    return r;
}

// Both defaults can be changed unless a test clears the flag afterwards. The devices and the
// defaults are not checked against each other.
AudioDeviceSnapshot snapshot(QList<AudioDeviceRecord> devices, QString output, QString input = QStringLiteral("mic")) {
    AudioDeviceSnapshot s;
    s.devices = std::move(devices);
    // The number stays 1 whatever UID is given. It fits the speakers, but b has number 11, so the
    // case with b as the default already is decided by the UID alone.
    s.defaultOutput = AudioRouteIdentity{1, output};
    s.defaultInput = AudioRouteIdentity{2, input};
    s.canChangeOutput = s.canChangeInput = true;
    return s;
}

// The order of the UIDs is the order of preference, the first being the best. The UID doubles as
// the name, and one flag sets the switches of both directions.
AudioDevicePreferences prefer(QStringList outputs, QStringList inputs = {}, bool automatic = true) {
    AudioDevicePreferences p;
    for (const QString& uid : outputs)
        p.outputs.push_back({uid, uid});
    for (const QString& uid : inputs)
        p.inputs.push_back({uid, uid});
    p.automaticallyUseOutput = p.automaticallyUseInput = automatic;
    return p;
}

// One broken rule makes the whole set invalid; there is no partial repair that drops the bad entry
// and keeps the others.
TEST(AudioDevicePreferences, ValidityIsAllOrNothing) {
    const AudioPreferredDevice a{QStringLiteral("a"), QStringLiteral("A")};
    QList<AudioPreferredDevice> many;
    // One more than a list may hold. The whole list is the refused case, and its first 32 entries
    // are the largest accepted one.
    for (int i = 0; i < 33; ++i)
        many.push_back({QStringLiteral("d%1").arg(i), QStringLiteral("D")});
    struct Case {
        const char* what;
        AudioDevicePreferences preferences;
        bool valid;
    };
    // Each row gives the version, the outputs, the inputs and the two switches. An invalid row
    // breaks a single rule, so a failure points straight at it. The pairs on either side of a
    // limit, 32 and 33 devices or 2,048 and 2,049 bytes, pin down where it lies.
    const QList<Case> cases = {
        {"standard", AudioDevicePreferences::standard(), true},
        {"version 2", {2, {a}, {}, false, false}, false},
        {"33 outputs", {1, many, {}, false, false}, false},
        {"32 inputs", {1, {}, many.mid(0, 32), false, false}, true},
        {"one UID twice in a list", {1, {a, {a.uid, QStringLiteral("Other")}}, {}, false, false}, false},
        {"one UID in both lists", {1, {a}, {a}, false, false}, true},
        {"line feed in a UID", {1, {{QStringLiteral("a\nb"), QStringLiteral("A")}}, {}, false, false}, false},
        {"empty UID", {1, {{QString(), QStringLiteral("A")}}, {}, false, false}, false},
        {"empty name", {1, {{a.uid, QString()}}, {}, false, false}, false},
        {"2,049-byte name", {1, {{a.uid, QString(2049, QLatin1Char('n'))}}, {}, false, false}, false},
        {"2,048-byte name", {1, {{a.uid, QString(2048, QLatin1Char('n'))}}, {}, false, false}, true},
        {"tab in a name", {1, {{a.uid, QStringLiteral("A\tB")}}, {}, false, false}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.preferences.isValid(), c.valid) << c.what;
}

TEST(AudioDevicePreferences, TheStoredFormIsReadWholeAndBounded) {
    AudioDevicePreferences p = prefer({QStringLiteral("usb"), QStringLiteral("hdmi")}, {QStringLiteral("usb")});
    // Makes the two switches differ, so a round trip that mixed them up would not compare equal.
    p.automaticallyUseInput = false;
    EXPECT_EQ(AudioDevicePreferences::fromJson(p.toJson()), p) << "round trip keeps order and switches";

    // Carries an unknown key inside a device and another at the top level, since both places have
    // to tolerate additions.
    const QByteArray extra = R"({"version":1,"outputs":[{"uid":"a","name":"A","seen":3}],"inputs":[],)"
                             R"("automaticallyUseOutput":true,"automaticallyUseInput":false,"later":1})";
    ASSERT_TRUE(AudioDevicePreferences::fromJson(extra)) << "other keys are ignored";
    EXPECT_EQ(AudioDevicePreferences::fromJson(extra)->outputs.value(0).uid, QStringLiteral("a"));

    // In order: a missing switch, a device without a name, a fractional version, another version,
    // text in place of a boolean, an array at the top, and no JSON at all. Each is refused as a
    // whole; nothing is filled in with a default.
    const QList<QByteArray> refused = {
        R"({"version":1,"outputs":[],"inputs":[],"automaticallyUseOutput":true})",
        R"({"version":1,"outputs":[{"uid":"a"}],"inputs":[],"automaticallyUseOutput":true,"automaticallyUseInput":true})",
        R"({"version":1.5,"outputs":[],"inputs":[],"automaticallyUseOutput":true,"automaticallyUseInput":true})",
        R"({"version":2,"outputs":[],"inputs":[],"automaticallyUseOutput":true,"automaticallyUseInput":true})",
        R"({"version":1,"outputs":[],"inputs":[],"automaticallyUseOutput":"yes","automaticallyUseInput":true})",
        R"([1,2])",
        "not json",
    };
    for (const QByteArray& data : refused)
        EXPECT_FALSE(AudioDevicePreferences::fromJson(data)) << data.constData();

    // Decodable, but past what the loader reads.
    QByteArray padded = AudioDevicePreferences::standard().toJson();
    // The spaces go right after the opening brace, where JSON ignores them, so the size is the one
    // thing wrong. The count fills the text up to one byte past the limit.
    padded.insert(1, QByteArray(AudioDevicePreferences::maxStoredBytes + 1 - padded.size(), ' '));
    ASSERT_EQ(padded.size(), 65537);
    EXPECT_FALSE(AudioDevicePreferences::fromJson(padded));
    // Taking away one space leaves 65,536 bytes, the largest size that is still read.
    padded.remove(1, 1);
    EXPECT_TRUE(AudioDevicePreferences::fromJson(padded));
}

// A switch needs several things at once: a read before, valid preferences with the switch on, a
// known default that can be changed, and a best available device that is new and not yet the
// default.
TEST(AudioDevicePreferences, OnlyANewlyConnectedBestPreferredDeviceSwitches) {
    const AudioDeviceRecord a = record(10, QStringLiteral("a"));
    const AudioDeviceRecord b = record(11, QStringLiteral("b"));
    const AudioDeviceRecord speakers = record(1, QStringLiteral("speakers"));
    const AudioDeviceRecord headset = record(12, QStringLiteral("headset"), true, true);
    const AudioDeviceRecord mic = record(2, QStringLiteral("mic"), false, true);
    // Same number and UID as a, but not alive: a device the server still lists although it cannot
    // be used.
    const AudioDeviceRecord deadA = record(10, QStringLiteral("a"), true, false, false);
    AudioDevicePreferences off = prefer({QStringLiteral("a"), QStringLiteral("b")}, {}, false);
    AudioDevicePreferences invalid = prefer({QStringLiteral("a"), QStringLiteral("b")});
    // Only the version is wrong, so the lists and switches would otherwise lead to a switch.
    invalid.version = 2;
    // This and the next snapshot already contain b. Used as the later read, they would lead to a
    // switch if the output could be changed and its default were known.
    AudioDeviceSnapshot locked = snapshot({speakers, b}, QStringLiteral("speakers"));
    locked.canChangeOutput = false;
    AudioDeviceSnapshot unread = snapshot({speakers, b}, QStringLiteral("speakers"));
    unread.defaultOutput.reset();

    struct Case {
        const char* what;
        AudioDevicePreferences preferences;
        // Empty stands for the very first read, when there is nothing to tell a new device from
        // one that was there all along.
        std::optional<AudioDeviceSnapshot> before;
        AudioDeviceSnapshot after;
        QStringList expected; // "output:uid"
    };
    const AudioDevicePreferences ab = prefer({QStringLiteral("a"), QStringLiteral("b")});
    // In these cases a ranks before b. When a stayed and b connects, a is the best but not new,
    // and b is new but not the best, so nothing switches. With a away, b is both, which gives
    // output:b. A listed a that is not alive counts as absent: b may pass it, and a itself counts
    // as newly connected once it is alive again.
    const QList<Case> cases = {
        {"no read before", ab, std::nullopt, snapshot({speakers, b}, QStringLiteral("speakers")), {}},
        {"A stayed, B connected", ab, snapshot({speakers, a}, QStringLiteral("speakers")),
         snapshot({speakers, a, b}, QStringLiteral("speakers")), {}},
        {"A away, B connected", ab, snapshot({speakers}, QStringLiteral("speakers")),
         snapshot({speakers, b}, QStringLiteral("speakers")), {QStringLiteral("output:b")}},
        {"B connected and already the default", ab, snapshot({speakers}, QStringLiteral("speakers")),
         snapshot({speakers, b}, QStringLiteral("b")), {}},
        {"A listed but not alive is passed over", ab, snapshot({speakers, deadA}, QStringLiteral("speakers")),
         snapshot({speakers, deadA, b}, QStringLiteral("speakers")), {QStringLiteral("output:b")}},
        {"A comes alive again", ab, snapshot({speakers, deadA}, QStringLiteral("speakers")),
         snapshot({speakers, a}, QStringLiteral("speakers")), {QStringLiteral("output:a")}},
        {"switches off", off, snapshot({speakers}, QStringLiteral("speakers")),
         snapshot({speakers, b}, QStringLiteral("speakers")), {}},
        {"invalid preferences", invalid, snapshot({speakers}, QStringLiteral("speakers")),
         snapshot({speakers, b}, QStringLiteral("speakers")), {}},
        {"output cannot change", ab, snapshot({speakers}, QStringLiteral("speakers")), locked, {}},
        {"output default unread", ab, snapshot({speakers}, QStringLiteral("speakers")), unread, {}},
        {"a headset heading both lists", prefer({QStringLiteral("headset")}, {QStringLiteral("headset")}),
         snapshot({speakers, mic}, QStringLiteral("speakers")), snapshot({speakers, mic, headset}, QStringLiteral("speakers")),
         {QStringLiteral("output:headset"), QStringLiteral("input:headset")}},
    };
    for (const Case& c : cases) {
        // Collected in the order returned, so the comparison also proves that the output comes
        // before the input when one headset heads both lists.
        QStringList got;
        for (const auto& [role, device] : c.preferences.switchesForConnected(c.before, c.after))
            got << audioRoleText(role) + QLatin1Char(':') + device.uid;
        EXPECT_EQ(got, c.expected) << c.what;
    }

    // The best device now, switches or not, may be the default already; one without channels is passed over.
    AudioDeviceRecord silentA = a;
    // Still alive and still marked as able to serve as an output, so the missing channels are the
    // sole reason to pass it over.
    silentA.outputChannels = 0;
    EXPECT_EQ(off.preferredDevice(Role::output, snapshot({speakers, silentA, b}, QStringLiteral("b")))->uid, QStringLiteral("b"));
    // The default is b, yet a is returned: this answers which device is best, not which one is in
    // use.
    EXPECT_EQ(off.preferredDevice(Role::output, snapshot({speakers, a, b}, QStringLiteral("b")))->uid, QStringLiteral("a"));
    // No answer when the output cannot be changed, although b is listed and connected.
    EXPECT_FALSE(off.preferredDevice(Role::output, locked));
    // The input list of these preferences is empty, so there is nothing to choose from.
    EXPECT_FALSE(off.preferredDevice(Role::input, snapshot({speakers, a, b}, QStringLiteral("b"))));
}

using ServerDevice = platform::AudioSystem::ServerDevice;

// The channel count follows the direction, so each of these devices can serve its own role and not
// the other.
ServerDevice serverDevice(bool output, quint32 index, QString name) {
    ServerDevice d;
    d.output = output;
    d.index = index;
    d.name = name;
    d.description = name;
    d.channels = output ? 2 : 1;
    return d;
}

// The controller over a fake server with speakers and a microphone, preferences in a fake store.
struct AudioPreferencesControllerTest : ::testing::Test {
    // Starts with no preferred device present, so whatever a test plugs in later is new to the
    // controller.
    void SetUp() override {
        server.devices = {serverDevice(true, 0, QStringLiteral("speakers")), serverDevice(false, 0, QStringLiteral("mic"))};
        server.defaultSink = QStringLiteral("speakers");
        server.defaultSource = QStringLiteral("mic");
        audio.setServerDevices(server);
    }
    // Returns a controller that has finished its first read and is watching. That read is what
    // later plugs are compared with. Controllers started in the same test share the store, so a
    // later one sees what an earlier one saved.
    std::unique_ptr<AudioDeviceController> start() {
        auto controller = std::make_unique<AudioDeviceController>(
            std::make_shared<AudioDeviceEngine>(std::make_shared<AudioServerHardware>(audio)), nullptr,
            std::make_shared<AudioDeviceMonitor>(audio), &defaults);
        controller->setEnabled(true);
        // Has to be an EXPECT: the ASSERT macros return without a value and do not compile in a
        // function that returns one.
        EXPECT_TRUE(testing::waitUntil([&] { return controller->isMonitoring() && controller->snapshot() && !controller->isBusy(); }))
            << "the first read and the watch";
        return controller;
    }
    // The list is handed over before the change is announced, so the read that follows finds the
    // device.
    void plug(const ServerDevice& device) {
        server.devices << device;
        audio.setServerDevices(server);
        audio.announceDeviceChange(true);
    }
    // Keeps the full text and the order of the writes, which lets a test check which role was
    // changed first.
    QStringList writes() const { return audio.calls().filter(QStringLiteral("setDefault")); }

    platform::FakeAudioSystem audio;
    platform::AudioSystem::ServerDevices server;
    platform::FakeDefaults defaults;
};

TEST_F(AudioPreferencesControllerTest, UnreadableStoredPreferencesAreReportedAndKeptUntilTheNextSave) {
    // This controller is gone again at the end of the statement, so the next line sees the store
    // as a complete start and stop left it.
    EXPECT_FALSE(start()->preferencesIssue()) << "nothing stored is no issue";
    EXPECT_FALSE(defaults.value(AudioDevicePreferences::key)) << "reading stores nothing";

    QByteArray tooLarge = AudioDevicePreferences::standard().toJson();
    // Fills the text up to 65,537 bytes with spaces. It would decode, but is one byte larger than
    // what is read.
    tooLarge.insert(1, QByteArray(65537 - tooLarge.size(), ' '));
    // Three ways to be unreadable: another version with its keys missing, too many bytes, and a
    // text where bytes are expected.
    for (const QVariant& stored : {QVariant(QByteArray("{\"version\":2}")), QVariant(tooLarge), QVariant(QStringLiteral("text"))}) {
        ASSERT_TRUE(defaults.setValue(AudioDevicePreferences::key, stored));
        auto controller = start();
        EXPECT_EQ(controller->preferencesIssue(), AudioDeviceController::preferencesUnreadable);
        EXPECT_EQ(controller->preferences(), AudioDevicePreferences::standard());
        EXPECT_EQ(defaults.value(AudioDevicePreferences::key), stored) << "the stored value survives reading";
    }
    auto controller = start();
    // The store still holds the unreadable text here. An edit by the user is what replaces it and
    // clears the issue.
    controller->setAutomaticSwitching(true, Role::output);
    EXPECT_FALSE(controller->preferencesIssue());
    EXPECT_TRUE(controller->preferences().automaticallyUseOutput);
    EXPECT_EQ(AudioDevicePreferences::fromJson(*defaults.data(AudioDevicePreferences::key)), controller->preferences());
}

TEST_F(AudioPreferencesControllerTest, EditsSaveOnlyRealChangesAndAFailedSaveKeepsThePreferences) {
    auto controller = start();
    const AudioDeviceRecord speakers = *controller->snapshot()->device(QStringLiteral("speakers"));
    // Adding the same device twice leaves one entry, and the speakers are not taken as an input
    // because they have no input channels.
    controller->addPreferred(speakers, Role::output);
    controller->addPreferred(speakers, Role::output);
    controller->addPreferred(speakers, Role::input); // cannot serve as an input
    ASSERT_EQ(controller->preferences().outputs.size(), 1);
    EXPECT_TRUE(controller->preferences().inputs.isEmpty());

    // A full list takes no more, silently.
    AudioDevicePreferences full;
    for (int i = 0; i < 32; ++i)
        full.outputs.push_back({QStringLiteral("d%1").arg(i), QStringLiteral("D")});
    controller->savePreferences(full);
    // Counted after the full list is saved, so the numbers below cover just the edits that follow.
    const int writesBefore = defaults.writeCount();
    controller->addPreferred(speakers, Role::output);
    // None of these three is a move: d31 is already last, d0 is asked to go two places at once,
    // although that place exists, and gone is not in the list.
    controller->movePreferred(QStringLiteral("d31"), Role::output, 1);
    controller->movePreferred(QStringLiteral("d0"), Role::output, 2);
    controller->movePreferred(QStringLiteral("gone"), Role::output, -1);
    EXPECT_EQ(defaults.writeCount(), writesBefore) << "nothing to save";
    EXPECT_FALSE(controller->preferencesIssue());
    // Goes up from the second place to the first, past d0. This is the first of the two writes
    // counted below.
    controller->movePreferred(QStringLiteral("d1"), Role::output, -1);
    EXPECT_EQ(controller->preferences().outputs.value(0).uid, QStringLiteral("d1"));
    // The second write: the list stays the same, but a removal is saved without asking whether it
    // changed anything.
    controller->removePreferred(QStringLiteral("absent"), Role::output);
    EXPECT_EQ(defaults.writeCount(), writesBefore + 2) << "removing an unlisted UID still saves";

    // A store that refuses the write: the old preferences stand, with the sentence.
    const AudioDevicePreferences kept = controller->preferences();
    defaults.failWrites(platform::PlatformError{QStringLiteral("The disk is full.")});
    // The store is asked before the new list is adopted in the end, so d1 is still listed after
    // the failure.
    controller->removePreferred(QStringLiteral("d1"), Role::output);
    EXPECT_EQ(controller->preferences(), kept);
    EXPECT_EQ(controller->preferencesIssue(), AudioDeviceController::preferencesNotSaved);
    defaults.failWrites(std::nullopt);

    // While a read runs nothing is saved. The read is held, so a fast one cannot end before it is looked at.
    audio.holdDeviceReads(true);
    controller->refreshNow();
    ASSERT_TRUE(controller->isBusy());
    controller->setAutomaticSwitching(false, Role::output);
    EXPECT_EQ(controller->preferencesIssue(), AudioDeviceController::preferencesNotSaved);
    EXPECT_EQ(controller->preferences(), kept);
    // Must come before the wait, since the held read cannot end and the controller would stay
    // busy.
    audio.holdDeviceReads(false);
    ASSERT_TRUE(testing::waitUntil([&] { return !controller->isBusy(); })) << "the read to end";

    // Switching on needs the watch; switching off works with the module off.
    controller->setEnabled(false);
    controller->setAutomaticSwitching(true, Role::input);
    EXPECT_FALSE(controller->preferences().automaticallyUseInput);
    // Saving a whole set does not ask for the watch, so it can turn both switches on with the
    // module off. That gives the next line something to switch off.
    controller->savePreferences(prefer({}, {}, true));
    controller->setAutomaticSwitching(false, Role::input);
    EXPECT_FALSE(controller->preferences().automaticallyUseInput);
    EXPECT_FALSE(controller->preferencesIssue());
}

TEST_F(AudioPreferencesControllerTest, APreferredDeviceThatConnectsBecomesTheDefaultOnce) {
    // The headset is two devices to the server, an output and a microphone with names of their
    // own, so each list names its own half.
    ASSERT_TRUE(defaults.setValue(AudioDevicePreferences::key,
                                  prefer({QStringLiteral("usb_headset")}, {QStringLiteral("usb_headset_mic")}).toJson()));
    auto controller = start();
    ASSERT_FALSE(controller->preferencesIssue());

    // A manual read after a plug does not switch.
    server.devices << serverDevice(true, 3, QStringLiteral("usb_headset"));
    audio.setServerDevices(server);
    // No change is announced here. The read comes from the request, and the new device in it must
    // not cause a switch, though it is preferred and was absent before.
    controller->refreshNow();
    ASSERT_TRUE(testing::waitUntil([&] { return !controller->isBusy() && controller->snapshot()->device(QStringLiteral("usb_headset")); }));
    EXPECT_TRUE(writes().isEmpty());
    server.devices.removeLast();
    audio.setServerDevices(server);
    audio.announceDeviceChange(true);
    // This read without the headset becomes the one to compare with. Without it, the next plug
    // would find the headset already known and switch nothing.
    ASSERT_TRUE(testing::waitUntil([&] { return !controller->snapshot()->device(QStringLiteral("usb_headset")); }));

    plug(serverDevice(true, 3, QStringLiteral("usb_headset")));
    plug(serverDevice(false, 3, QStringLiteral("usb_headset_mic")));
    // Waits for both writes and for the controller to come to rest, since the second change
    // follows the first and its confirmation takes another moment.
    ASSERT_TRUE(testing::waitUntil([&] { return writes().size() == 2 && !controller->isBusy(); })) << writes().join(u',').toStdString();
    EXPECT_EQ(writes(), (QStringList{QStringLiteral("setDefault output usb_headset"), QStringLiteral("setDefault input usb_headset_mic")}));
    // Both outcomes stand in one message, a line for each role in the order of the writes.
    EXPECT_EQ(controller->message(), QStringLiteral("Default output confirmed: usb_headset.\nDefault input confirmed: usb_headset_mic."));
    EXPECT_FALSE(controller->failed());

    // Another change while it stays connected switches nothing again, and the user's own choice holds.
    server.defaultSink = QStringLiteral("speakers");
    audio.setServerDevices(server);
    // This device is in neither list. It causes a fresh read while the headset is still connected,
    // which would reveal a switch made on every read.
    plug(serverDevice(true, 4, QStringLiteral("other")));
    ASSERT_TRUE(testing::waitUntil([&] { return controller->snapshot() && controller->snapshot()->device(QStringLiteral("other")) && !controller->isBusy(); }));
    // Waits out twice the settling time, so that a late switch would still be counted below.
    testing::waitUntil([] { return false; }, 2 * AudioDeviceController::settleMilliseconds);
    EXPECT_EQ(writes().size(), 2);

    // Use Preferred puts it back on request.
    controller->usePreferredDevice(Role::output);
    ASSERT_TRUE(testing::waitUntil([&] { return writes().size() == 3 && !controller->isBusy(); }));
    EXPECT_EQ(controller->snapshot()->defaultOutput->uid, QStringLiteral("usb_headset"));
}

// Copying works for a device of the current read, and for a record that no longer matches the list
// it does nothing at all.
TEST_F(AudioPreferencesControllerTest, DetailsOfAListedDeviceAreCopied) {
    auto controller = start();
    platform::FakePasteboard pasteboard;
    AudioDeviceRecord speakers = *controller->snapshot()->device(QStringLiteral("speakers"));
    controller->copyDetails(speakers, pasteboard);
    EXPECT_EQ(controller->actionMessage(), QStringLiteral("Device details copied."));
    // The lines are the name, a line on the kind of device, the UID and the two channel counts.
    // The speakers have 2 output channels and no input count, which reads as Unavailable.
    EXPECT_EQ(QString::fromUtf8(pasteboard.data(QString::fromLatin1(platform::Pasteboard::plainTextType)).value_or(QByteArray())),
              QStringLiteral("speakers\nUnknown · Other / Unknown\nUID: speakers\nInput channels: Unavailable\nOutput channels: 2"));
    // Clears the message of the first copy. Otherwise it could be taken for the outcome of the
    // second.
    controller->refreshNow();
    ASSERT_TRUE(testing::waitUntil([&] { return !controller->isBusy(); })) << "the read to end";
    ASSERT_FALSE(controller->actionMessage());
    // The UID still matches a listed device, so it is the number that must make the difference.
    speakers.objectID += 7; // not the device the read listed
    controller->copyDetails(speakers, pasteboard);
    EXPECT_FALSE(controller->actionMessage()) << "nothing happens, nothing is said";
}

TEST(AudioPreferencesPulse, APreferredOutputAndMicrophonePluggedInBecomeTheDefaultsOutputFirst) {
    TALVORN_REQUIRE_SOUND_SERVER();
    using namespace std::chrono_literals;
    using testing::pactl;
    // Both defaults are noted before anything is loaded, so the end of the test can put them back.
    const QString sinkBefore = pactl({QStringLiteral("get-default-sink")});
    const QString sourceBefore = pactl({QStringLiteral("get-default-source")});
    platform::FakeDefaults defaults;
    ASSERT_TRUE(defaults.setValue(AudioDevicePreferences::key,
                                  prefer({QStringLiteral("pref_headset")}, {QStringLiteral("pref_headset_mic")}).toJson()));
    platform::AudioSystemPulse audio;
    AudioDeviceController controller(std::make_shared<AudioDeviceEngine>(std::make_shared<AudioServerHardware>(audio, 3s)),
                                     nullptr, std::make_shared<AudioDeviceMonitor>(audio, 3s), &defaults);
    controller.setEnabled(true);
    ASSERT_TRUE(testing::waitUntil([&] { return controller.isMonitoring() && controller.snapshot() && !controller.isBusy(); }))
        << "the first read and the watch";
    // The chain's lines stand until the next read (our own default changes cause one): collect them.
    QStringList lines;
    // The signal may come several times while one message stands. A message that ends with the
    // last collected line was already taken and is skipped. For example, a message with an output
    // line and an input line gives two entries, and its next signal ends with the input line and
    // adds nothing.
    QObject::connect(&controller, &AudioDeviceController::changed, &controller, [&] {
        if (controller.message() && controller.message()->startsWith(QLatin1String("Default ")) &&
            (lines.isEmpty() || !controller.message()->endsWith(lines.last())))
            lines << controller.message()->split(u'\n');
    });
    // The sink name is the UID that the preferences list, while the description is the name that
    // appears in the confirmation.
    const QString sink = pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                QStringLiteral("sink_name=pref_headset"), QStringLiteral("sink_properties=device.description=Headset")});
    // The monitor of a sink is not listed as an input, so a source of its own is laid over it to
    // play the microphone. The sink has to exist first, because the source takes its sound from
    // it.
    const QString source = pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                                  QStringLiteral("source_name=pref_headset_mic"), QStringLiteral("master=pref_headset.monitor"),
                                  QStringLiteral("source_properties=device.description=Headset_Microphone")});
    ASSERT_FALSE(sink.isEmpty());
    ASSERT_FALSE(source.isEmpty());
    // Two changes one after the other, each confirmed by a real server, get a longer limit of ten
    // seconds.
    EXPECT_TRUE(testing::waitUntil([&] { return lines.size() >= 2 && !controller.isBusy(); }, 10000))
        << "both switches: " << lines.join(u'|').toStdString();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Default output confirmed: Headset."),
                                  QStringLiteral("Default input confirmed: Headset_Microphone.")}));
    // The server itself is asked, so the confirmations collected above are checked from outside
    // the program.
    EXPECT_EQ(pactl({QStringLiteral("get-default-sink")}), QStringLiteral("pref_headset"));
    EXPECT_EQ(pactl({QStringLiteral("get-default-source")}), QStringLiteral("pref_headset_mic"));

    // The watch ends first, so the controller does not react to the defaults and devices being put
    // back below.
    controller.setEnabled(false);
    pactl({QStringLiteral("set-default-sink"), sinkBefore});
    pactl({QStringLiteral("set-default-source"), sourceBefore});
    // The source is unloaded before the sink, because it draws on the monitor that goes away with
    // the sink.
    pactl({QStringLiteral("unload-module"), source});
    pactl({QStringLiteral("unload-module"), sink});
}

} // namespace
} // namespace talvorn
