/*
 * Builds sound server listings by hand, turns them into snapshots with fromServer(), and checks
 * the records, default routes and issues that come out. sink() fills in a complete output and
 * source() turns one into an input, so a test changes just the fields it is about. read() unwraps
 * a listing that should be accepted, while the tests of refusal call fromServer() themselves to
 * see the error. The last two tests work without a snapshot and check how a transport is named and
 * how errors are worded. The tests share no state.
 */
#include "TALVORN/vocabulary/AudioDeviceSnapshot.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using ServerDevice = platform::AudioSystem::ServerDevice;
using ServerDevices = platform::AudioSystem::ServerDevices;

ServerDevice sink(quint32 index, QString name, QString description = QStringLiteral("Speakers")) {
    ServerDevice d;
    d.output = true;
    d.index = index;
    d.name = std::move(name);
    d.description = std::move(description);
    d.channels = 2;
    d.sampleRate = 48000;
    return d;
}

ServerDevice source(quint32 index, QString name, QString description = QStringLiteral("Microphone")) {
    // Starting from sink() keeps the sample rate of 48000, so only the direction and the channel
    // count differ between the two helpers.
    ServerDevice d = sink(index, std::move(name), std::move(description));
    d.output = false;
    d.channels = 1;
    return d;
}

AudioDeviceSnapshot read(const ServerDevices& server) {
    auto snapshot = AudioDeviceSnapshot::fromServer(server);
    EXPECT_TRUE(snapshot.has_value());
    // A refused listing is recorded as a failure and the test goes on with an empty snapshot, so a
    // caller has to assert the number of devices before it indexes them.
    return snapshot.value_or(AudioDeviceSnapshot{});
}

TEST(AudioDeviceSnapshot, IndexZeroIsARealDeviceAndOutputsNeverShareAnIdWithInputs) {
    ServerDevices server;
    // Both devices have index 0, since the server numbers outputs and inputs separately. The
    // object id therefore has to carry the direction as well as the index, and must not come out
    // as 0 for either.
    server.devices = {sink(0, QStringLiteral("alsa_output.pci")), source(0, QStringLiteral("alsa_input.pci"))};
    server.defaultSink = QStringLiteral("alsa_output.pci");
    server.defaultSource = QStringLiteral("alsa_input.pci");
    const AudioDeviceSnapshot s = read(server);
    ASSERT_EQ(s.devices.size(), 2);
    EXPECT_NE(s.devices[0].objectID, 0u);
    EXPECT_NE(s.devices[1].objectID, 0u);
    EXPECT_NE(s.devices[0].objectID, s.devices[1].objectID);
    ASSERT_TRUE(s.defaultOutput && s.defaultInput);
    EXPECT_EQ(s.routeName(s.defaultOutput), QStringLiteral("Speakers"));
    EXPECT_EQ(s.routeName(s.defaultInput), QStringLiteral("Microphone"));
    EXPECT_EQ(s.systemOutput, s.defaultOutput) << "alert sounds follow the default output";
    EXPECT_TRUE(s.canChangeInput && s.canChangeOutput);
    EXPECT_TRUE(s.issues.isEmpty());
    // The lookup goes by the server's name for the device, which becomes the record's uid, and not
    // by the description shown to the user.
    const AudioDeviceRecord out = *s.device(QStringLiteral("alsa_output.pci"));
    EXPECT_TRUE(out.canServe(AudioDeviceRole::output));
    EXPECT_FALSE(out.canServe(AudioDeviceRole::input));
    EXPECT_EQ(out.outputChannels, 2);
    EXPECT_FALSE(out.inputChannels);
}

TEST(AudioDeviceSnapshot, TheListIsBoundedAt128Devices) {
    ServerDevices server;
    // Indexes 0 to 127 make exactly 128 devices, the largest listing accepted. The one added
    // further down is the 129th, and it makes the whole listing fail instead of being trimmed off.
    for (quint32 i = 0; i < 128; ++i)
        server.devices << sink(i, QStringLiteral("sink%1").arg(i), QStringLiteral("Out %1").arg(i));
    const AudioDeviceSnapshot s = read(server);
    ASSERT_EQ(s.devices.size(), 128);
    // In plain text order "Out 10" would come straight after "Out 1" and take position 2.
    EXPECT_EQ(s.devices[2].name, QStringLiteral("Out 2")) << "digits sort by value: Out 2 before Out 10";
    EXPECT_EQ(s.devices[10].name, QStringLiteral("Out 10"));
    server.devices << sink(128, QStringLiteral("sink128"));
    auto over = AudioDeviceSnapshot::fromServer(server);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().kind, AudioDeviceError::Kind::limit);
    // Three devices are far below the limit, so the refusal that follows can come only from the
    // `more` flag.
    server.devices.resize(3);
    server.more = true;
    EXPECT_FALSE(AudioDeviceSnapshot::fromServer(server)) << "a listing the platform cut short is over the limit too";
}

TEST(AudioDeviceSnapshot, UnusableAndSharedIdentitiesAreLeftOutWithOneIssueEach) {
    ServerDevices server;
    // Seven entries shrink to one record. The first three have an unusable name: empty, 1025
    // characters long, or with a tab in it. An output and an input share "twin", so that name
    // cannot tell them apart and both are dropped. The last two are the same output, index 5
    // listed twice, and the first listing is kept.
    server.devices = {sink(1, QString()),
                      sink(2, QString(1025, QLatin1Char('a'))),
                      sink(3, QStringLiteral("has\ttab")),
                      sink(4, QStringLiteral("twin"), QStringLiteral("Twin A")),
                      source(4, QStringLiteral("twin"), QStringLiteral("Twin B")),
                      sink(5, QStringLiteral("keeper"), QStringLiteral("Keeper")),
                      sink(5, QStringLiteral("keeper-again"))};
    // The two defaults fail in different ways. "twin" is a usable name whose devices were dropped,
    // so the route is known but its device is not. A name with a line break is no usable identity,
    // so the default input stays unset and cannot be changed.
    server.defaultSink = QStringLiteral("twin");
    server.defaultSource = QStringLiteral("bad\nname");
    const AudioDeviceSnapshot s = read(server);
    ASSERT_EQ(s.devices.size(), 1);
    EXPECT_EQ(s.devices[0].uid, QStringLiteral("keeper")) << "the same id listed twice gives one record";
    // The lists are compared whole, so the order of the issues counts too, and the three unusable
    // names may add only one issue between them.
    EXPECT_EQ(s.issues, (QStringList{AudioDeviceSnapshot::incompleteDeviceIssue,
                                     AudioDeviceSnapshot::ambiguousIdentityIssue,
                                     AudioDeviceSnapshot::defaultRouteIssue}));
    EXPECT_EQ(s.routeName(s.defaultOutput), QStringLiteral("Device unavailable"));
    EXPECT_FALSE(s.defaultInput);
    EXPECT_FALSE(s.canChangeInput);
    EXPECT_EQ(s.routeName(s.defaultInput), QStringLiteral("Unavailable"));
}

TEST(AudioDeviceSnapshot, NoDevicesAndNoDefaultsReadAsNone) {
    const AudioDeviceSnapshot s = read(ServerDevices{});
    EXPECT_TRUE(s.devices.isEmpty());
    // A default that is set but holds an empty identity means that the server has none, shown as
    // "None". An unset one means that it could not be read, shown as "Unavailable".
    ASSERT_TRUE(s.defaultOutput);
    EXPECT_EQ(*s.defaultOutput, AudioRouteIdentity{});
    EXPECT_EQ(s.routeName(s.defaultOutput), QStringLiteral("None"));
    EXPECT_TRUE(s.issues.isEmpty());
}

TEST(AudioDeviceSnapshot, FieldsFallBackAndAreCleanedForDisplay) {
    // Each é takes two bytes in UTF-8, so the 240 that remain of these 300 show that the name is
    // cut by characters and not by bytes.
    ServerDevice plain = source(7, QStringLiteral("in"), QString(300, QChar(0x00e9)));
    // One above the highest rate accepted, which the next device has. A rate out of range is left
    // unset, not lowered to the limit.
    plain.sampleRate = 3072001;
    plain.channels = 0;
    plain.portUnavailable = true;
    // The line break and the zero-width space each become an ordinary space, and the one at the
    // end is not trimmed: "Line Break ".
    ServerDevice lined = sink(8, QStringLiteral("out"), QStringLiteral("Line\nBreak\u200b"));
    lined.sampleRate = 3072000;
    lined.vendor = QStringLiteral("Acme");
    ServerDevice bare = sink(9, QStringLiteral("bare"), QString());
    ServerDevices server;
    server.devices = {plain, lined, bare};
    const AudioDeviceSnapshot s = read(server);
    const AudioDeviceRecord in = *s.device(QStringLiteral("in"));
    EXPECT_EQ(in.name, QString(240, QChar(0x00e9)));
    EXPECT_EQ(in.manufacturer, QStringLiteral("Unknown"));
    EXPECT_FALSE(in.sampleRate);
    EXPECT_FALSE(in.alive) << "a port with nothing plugged in";
    EXPECT_FALSE(in.canServe(AudioDeviceRole::input));
    const AudioDeviceRecord out = *s.device(QStringLiteral("out"));
    EXPECT_EQ(out.name, QStringLiteral("Line Break "));
    EXPECT_EQ(out.manufacturer, QStringLiteral("Acme"));
    EXPECT_EQ(out.sampleRate, 3072000.0);
    // An empty description gives the fixed text and does not fall back to the server name "bare".
    EXPECT_EQ(s.device(QStringLiteral("bare"))->name, QStringLiteral("Unnamed Device"));
}

TEST(AudioDeviceSnapshot, TransportComesFromWhatTheServerSaysOfTheDevice) {
    struct Case {
        const char* bus;
        const char* formFactor;
        const char* deviceClass;
        const char* api;
        const char* driver;
        const char* port;
        const char* transport;
    };
    // The rows show which evidence wins. An HDMI port outranks the PCI bus, and a PCI device
    // counts as built in with the internal form factor and speaker port of the first row, but not
    // with both empty. The bluez5 api is enough for Bluetooth with no bus given, and the combine
    // and raop drivers are enough by themselves.
    const Case cases[] = {
        {"pci", "internal", "sound", "alsa", "module-alsa-card.c", "analog-output-speaker", "Built-in"},
        {"pci", "", "sound", "alsa", "module-alsa-card.c", "hdmi-output-0", "HDMI"},
        {"pci", "", "sound", "alsa", "module-alsa-card.c", "", "PCI"},
        {"usb", "headset", "sound", "alsa", "module-alsa-card.c", "analog-output", "USB"},
        {"bluetooth", "headphone", "sound", "bluez5", "module-bluez5-device.c", "headphone-output", "Bluetooth"},
        {"", "", "", "bluez5", "", "", "Bluetooth"},
        {"", "", "abstract", "", "module-null-sink.c", "", "Virtual"},
        {"", "", "", "", "module-combine-sink.c", "", "Aggregate"},
        {"", "", "", "", "module-raop-sink.c", "", "AirPlay"},
        {"", "", "", "", "", "", "Other / Unknown"},
    };
    for (const Case& c : cases) {
        ServerDevice d;
        d.bus = QString::fromLatin1(c.bus);
        d.formFactor = QString::fromLatin1(c.formFactor);
        d.deviceClass = QString::fromLatin1(c.deviceClass);
        d.api = QString::fromLatin1(c.api);
        d.driver = QString::fromLatin1(c.driver);
        d.activePort = QString::fromLatin1(c.port);
        EXPECT_EQ(audioTransport(d), QString::fromLatin1(c.transport)) << c.bus << " " << c.driver << " " << c.port;
    }
}

TEST(AudioDeviceError, MessagesSayWhatFailedAndWhatToDo) {
    // system() fits the action into a sentence and prints the status as it is, so the action has
    // to read well after "could not complete". server() passes its text through unchanged.
    EXPECT_EQ(AudioDeviceError::system(QStringLiteral("changing the default output"), -50).errorDescription(),
              QStringLiteral("Audio hardware could not complete changing the default output (status -50). Refresh and "
                             "try again."));
    EXPECT_EQ(AudioDeviceError::server({QStringLiteral("TALVORN can't reach the sound server.")}).errorDescription(),
              QStringLiteral("TALVORN can't reach the sound server."));
}

} // namespace
} // namespace talvorn
