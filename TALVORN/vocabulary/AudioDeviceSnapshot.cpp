/*
 * Turns one listing from the sound server into a checked, sorted snapshot, and reads or changes
 * the default devices through that same server. A listed device passes through the identity check,
 * the text cleaning and the transport choice to become a record, and the default routes are then
 * resolved against the raw listing. Object identifiers are computed from direction and server
 * index, so a later call can find the device again by recomputing them over a fresh listing.
 * Failures travel as error values whose text is built only when asked for.
 */
#include "TALVORN/vocabulary/AudioDeviceSnapshot.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace talvorn {

namespace {

// Takes a whole code point, so callers convert with toUcs4 first; a character stored as a
// surrogate pair is then judged once, as itself. Display text replaces what this finds, while an
// identity is rejected for it.
bool isControlOrFormat(char32_t scalar) {
    const QChar::Category category = QChar::category(scalar);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

} // namespace

QString audioRoleText(AudioDeviceRole role) {
    return role == AudioDeviceRole::input ? QStringLiteral("input") : QStringLiteral("output");
}

// An unknown channel count is read as 0, so a device whose count fromServer could not accept stays
// in the list but cannot become a default.
bool AudioDeviceRecord::canServe(AudioDeviceRole role) const {
    if (!alive)
        return false;
    if (role == AudioDeviceRole::input)
        return inputEligible && inputChannels.value_or(0) > 0;
    return outputEligible && outputChannels.value_or(0) > 0;
}

// Leaves serverMessage empty, which makes errorDescription build its sentence from the operation
// and the status.
AudioDeviceError AudioDeviceError::system(QString operation, qint32 status) {
    return AudioDeviceError{Kind::system, std::move(operation), status, {}};
}

AudioDeviceError AudioDeviceError::server(const platform::PlatformError& error) {
    return AudioDeviceError{Kind::system, {}, 0, error.message};
}

QString AudioDeviceError::errorDescription() const {
    switch (kind) {
    case Kind::system:
        // The server's own sentence wins over operation and status. setDefault fills in all three,
        // so its status of -1 reaches the text only when the server gave no message.
        if (!serverMessage.isEmpty())
            return serverMessage;
        return QStringLiteral("Audio hardware could not complete ") + operation + QStringLiteral(" (status ") +
               QString::number(status) + QStringLiteral("). Refresh and try again.");
    case Kind::limit:
        // The figures are written out in the text, so a change to maxDevices or maxChannels has to
        // be repeated here.
        return QStringLiteral("This audio device list exceeds the supported size. Up to 128 devices and 1,024 "
                              "channels per direction can be inspected.");
    case Kind::changed:
        return QStringLiteral("The selected device or default route changed. Refresh, review the current "
                              "devices, and choose again.");
    case Kind::unsupported:
        return QStringLiteral("This device cannot be used as the default for that direction, or the sound "
                              "server does not allow changing this route.");
    case Kind::cancelled:
        return QStringLiteral("The request was cancelled.");
    // Leaves the switch for the shared return below it. Without a default label, compilers can
    // warn when a new kind has no case.
    case Kind::preferences:
        break;
    }
    return QStringLiteral("Audio preferences could not be saved or validated. Review your choices and try again.");
}

const QString AudioDeviceSnapshot::incompleteDeviceIssue =
    QStringLiteral("A device could not be inspected completely. Refresh after the connection settles.");
const QString AudioDeviceSnapshot::ambiguousIdentityIssue =
    QStringLiteral("Devices with ambiguous identities were excluded from routing.");
const QString AudioDeviceSnapshot::defaultRouteIssue =
    QStringLiteral("One or more default routes could not be read. Refresh to check their current state.");

// Index 5 becomes 6 for an output and 0x80000006 for an input. setDefault recomputes this value to
// find its device, so identifiers already handed out stop matching if the formula changes.
quint32 audioObjectID(bool output, quint32 serverIndex) {
    const quint32 base = (serverIndex & 0x7fff'ffffu) + 1;
    return output ? base : (base | 0x8000'0000u);
}

// Two limits apply: a text over maxTextBytes is given up for the fallback, while one within it is
// cut to displayTextScalars. So 5,000 ASCII letters give the fallback and 300 give the first 240.
// Counting code points keeps the cut from splitting a surrogate pair.
QString audioDisplayText(const QString& text, const QString& fallback) {
    if (text.isEmpty() || text.toUtf8().size() > AudioDeviceSnapshot::maxTextBytes)
        return fallback;
    QList<uint> scalars = text.toUcs4();
    if (scalars.size() > AudioDeviceSnapshot::displayTextScalars)
        scalars.resize(AudioDeviceSnapshot::displayTextScalars);
    for (uint& scalar : scalars) {
        // Each replacement is one for one, so a tab between two words still separates them. A text
        // made only of such characters ends as spaces and not as the fallback.
        if (isControlOrFormat(scalar))
            scalar = ' ';
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(scalars.constData()), scalars.size());
}

// Rejects and never repairs: the name is compared with the server's names and sent back to change
// a default, so an altered one would no longer match its device.
bool audioIdentityUsable(const QString& uid) {
    if (uid.isEmpty() || uid.toUtf8().size() > AudioDeviceSnapshot::maxUIDBytes)
        return false;
    const QList<uint> scalars = uid.toUcs4();
    return std::none_of(scalars.begin(), scalars.end(), [](uint s) { return isControlOrFormat(s); });
}

// The first match wins, so the order of the tests is part of the result: an HDMI port on a PCI
// card gives "HDMI", and "PCI" is left for cards that nothing more specific describes.
QString audioTransport(const platform::AudioSystem::ServerDevice& device) {
    const QString bus = device.bus.toLower();
    const QString port = device.activePort.toLower();
    const QString driver = device.driver.toLower();
    if (bus == QLatin1String("bluetooth") || device.api == QLatin1String("bluez5") ||
        device.api == QLatin1String("bluez"))
        return QStringLiteral("Bluetooth");
    // A display's sound comes over the same card as the speakers: the port tells them apart.
    if (port.contains(QLatin1String("hdmi")))
        return QStringLiteral("HDMI");
    if (port.contains(QLatin1String("displayport")) || port.contains(QLatin1String("-dp")))
        return QStringLiteral("DisplayPort");
    // Tested before the bus, so internal speakers on a PCI card read as "Built-in" and not "PCI".
    if (device.formFactor == QLatin1String("internal"))
        return QStringLiteral("Built-in");
    if (bus == QLatin1String("usb"))
        return QStringLiteral("USB");
    if (bus == QLatin1String("pci"))
        return QStringLiteral("PCI");
    if (bus == QLatin1String("firewire"))
        return QStringLiteral("FireWire");
    if (driver.contains(QLatin1String("combine")))
        return QStringLiteral("Aggregate");
    if (driver.contains(QLatin1String("raop")))
        return QStringLiteral("AirPlay");
    if (device.deviceClass == QLatin1String("abstract") || driver.contains(QLatin1String("null")))
        return QStringLiteral("Virtual");
    return QStringLiteral("Other / Unknown");
}

std::expected<AudioDeviceSnapshot, AudioDeviceError>
AudioDeviceSnapshot::fromServer(const platform::AudioSystem::ServerDevices& server) {
    // An oversized or unfinished listing fails as a whole, because a partial one could lack the
    // very device a default names.
    if (server.more || server.devices.size() > maxDevices)
        return std::unexpected(AudioDeviceError::of(AudioDeviceError::Kind::limit));
    AudioDeviceSnapshot snapshot;
    QStringList issues;
    QSet<quint32> seen;
    for (const platform::AudioSystem::ServerDevice& device : server.devices) {
        const quint32 objectID = audioObjectID(device.output, device.index);
        // A repeat of the same direction and index is the same device listed twice. It is dropped
        // without a note here, before the name count below could take it for an ambiguous
        // identity.
        if (seen.contains(objectID))
            continue;
        seen.insert(objectID);
        if (!audioIdentityUsable(device.name)) {
            issues << incompleteDeviceIssue;
            continue;
        }
        AudioDeviceRecord record;
        record.objectID = objectID;
        record.uid = device.name;
        record.name = audioDisplayText(device.description, QStringLiteral("Unnamed Device"));
        record.manufacturer = audioDisplayText(device.vendor, QStringLiteral("Unknown"));
        record.transport = audioTransport(device);
        // A count outside 0 to maxChannels becomes unknown and is not clamped; an accepted 0 stays
        // 0. Neither lets the device serve.
        const std::optional<int> channels =
            device.channels >= 0 && device.channels <= maxChannels ? std::optional<int>(device.channels) : std::nullopt;
        (device.output ? record.outputChannels : record.inputChannels) = channels;
        record.outputEligible = device.output;
        record.inputEligible = !device.output;
        // A device whose port is unavailable is still listed, but canServe refuses it.
        record.alive = !device.portUnavailable;
        if (device.sampleRate > 0 && device.sampleRate <= maxSampleRate)
            record.sampleRate = double(device.sampleRate);
        snapshot.devices.push_back(std::move(record));
    }
    // Names are counted in full before any record goes, so every holder of a shared name is
    // removed, not just the later ones: a, b, a leaves b. The count spans both directions, so an
    // output and an input with one name both go.
    QHash<QString, int> uses;
    for (const AudioDeviceRecord& record : std::as_const(snapshot.devices))
        ++uses[record.uid];
    const qsizetype removed = snapshot.devices.removeIf([&](const AudioDeviceRecord& r) { return uses[r.uid] > 1; });
    if (removed > 0)
        issues << ambiguousIdentityIssue;

    // Names as people read them: digits by value, case set aside. The C locale knows no numbers, so
    // English stands in for "no language".
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    // Puts "Mic 2" before "Mic 10".
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // A stable sort keeps devices whose names compare equal in the order the server listed them.
    std::stable_sort(snapshot.devices.begin(), snapshot.devices.end(),
                     [&](const AudioDeviceRecord& a, const AudioDeviceRecord& b) {
                         return collator.compare(a.name, b.name) < 0;
                     });

    // A default resolves against everything the server listed, so a default that names a left-out
    // device still shows as one ("Device unavailable") instead of "None".
    const auto route = [&](bool output, const QString& name) -> std::optional<AudioRouteIdentity> {
        // An empty name is a successful answer of no device, shown as "None"; the nullopt below
        // means the route could not be read and is shown as "Unavailable".
        if (name.isEmpty())
            return AudioRouteIdentity{};
        if (!audioIdentityUsable(name))
            return std::nullopt;
        for (const platform::AudioSystem::ServerDevice& device : server.devices) {
            if (device.output == output && device.name == name)
                return AudioRouteIdentity{audioObjectID(output, device.index), name};
        }
        return AudioRouteIdentity{};
    };
    snapshot.defaultInput = route(false, server.defaultSource);
    snapshot.defaultOutput = route(true, server.defaultSink);
    snapshot.systemOutput = snapshot.defaultOutput;
    if (!snapshot.defaultInput || !snapshot.defaultOutput)
        issues << defaultRouteIssue;
    // A route without a device can still be changed; only one that could not be read blocks it.
    snapshot.canChangeInput = snapshot.defaultInput.has_value();
    snapshot.canChangeOutput = snapshot.defaultOutput.has_value();

    // Several unusable names add the same note several times; one is kept.
    issues.removeDuplicates();
    std::sort(issues.begin(), issues.end());
    snapshot.issues = issues;
    snapshot.date = QDateTime::currentDateTime();
    return snapshot;
}

// The name is tried before the transport, so a USB headset gets headphones. The direction matters
// only in the last two choices: a headset's microphone shows headphones too.
QString audioDeviceSymbolName(const AudioDeviceRecord& device, bool input) {
    const QString name = device.name.toLower();
    const QString transport = device.transport.toLower();
    if (name.contains(QLatin1String("airpods")) || name.contains(QLatin1String("headphone")) ||
        name.contains(QLatin1String("headset")) || name.contains(QLatin1String("beats")))
        return QStringLiteral("headphones");
    if (name.contains(QLatin1String("iphone")))
        return QStringLiteral("iphone");
    if (name.contains(QLatin1String("display")) || transport.contains(QLatin1String("displayport")) ||
        transport.contains(QLatin1String("hdmi")))
        return QStringLiteral("display");
    // Matches the "Built-in" that audioTransport returns, in lower case.
    if (transport.contains(QLatin1String("built")))
        return input ? QStringLiteral("mic.fill") : QStringLiteral("laptopcomputer");
    return input ? QStringLiteral("mic.fill") : QStringLiteral("hifispeaker.fill");
}

std::optional<AudioDeviceRecord> AudioDeviceSnapshot::device(const QString& uid) const {
    for (const AudioDeviceRecord& record : devices) {
        if (record.uid == uid)
            return record;
    }
    return std::nullopt;
}

// Skipping entries with the device's own UID lets the full list, the device included, be passed
// without it clashing with itself. Names that differ only in case count as the same.
QString audioDeviceLabel(const AudioDeviceRecord& device, const QList<AudioDeviceRecord>& devices) {
    const bool shared = std::any_of(devices.cbegin(), devices.cend(), [&](const AudioDeviceRecord& other) {
        return other.uid != device.uid && other.name.compare(device.name, Qt::CaseInsensitive) == 0;
    });
    return shared ? device.name + QStringLiteral(" (") + device.uid + QLatin1Char(')') : device.name;
}

QString AudioDeviceSnapshot::routeName(const std::optional<AudioRouteIdentity>& identity) const {
    if (!identity)
        return QStringLiteral("Unavailable");
    if (identity->objectID == 0)
        return QStringLiteral("None");
    for (const AudioDeviceRecord& record : devices) {
        // Both parts must match, so an identifier that now belongs to a differently named device
        // does not lend that device's name to the route.
        if (record.objectID == identity->objectID && record.uid == identity->uid)
            return audioDeviceLabel(record, devices);
    }
    return QStringLiteral("Device unavailable");
}

std::expected<AudioDeviceSnapshot, AudioDeviceError> AudioServerHardware::snapshot() {
    // A reading is dated when it began: a route switched while the server was still answering may not
    // be in it, so it must never count as seen after that switch.
    const QDateTime began = QDateTime::currentDateTime();
    auto server = m_audio.devices(m_timeout);
    if (!server)
        return std::unexpected(AudioDeviceError::server(server.error()));
    auto snapshot = AudioDeviceSnapshot::fromServer(*server);
    if (snapshot)
        snapshot->date = began;
    return snapshot;
}

// Asks for a new listing on each call. Unlike in a snapshot, where an unusable default name leaves
// the route empty, here it is returned as a `changed` error.
std::expected<AudioRouteIdentity, AudioDeviceError> AudioServerHardware::defaultDevice(Route route) {
    auto server = m_audio.devices(m_timeout);
    if (!server)
        return std::unexpected(AudioDeviceError::server(server.error()));
    // The system output has no default of its own here, so it is answered with the default output.
    const bool output = route != Route::input;
    const QString& name = output ? server->defaultSink : server->defaultSource;
    if (name.isEmpty())
        return AudioRouteIdentity{};
    if (!audioIdentityUsable(name))
        return std::unexpected(AudioDeviceError::of(AudioDeviceError::Kind::changed));
    for (const platform::AudioSystem::ServerDevice& device : std::as_const(server->devices)) {
        if (device.output == output && device.name == name)
            return AudioRouteIdentity{audioObjectID(output, device.index), name};
    }
    return AudioRouteIdentity{};
}

std::expected<void, AudioDeviceError> AudioServerHardware::setDefault(AudioDeviceRole role, quint32 objectID) {
    // 0 stands for no device, so it is refused before the server is asked.
    if (objectID == 0)
        return std::unexpected(AudioDeviceError::of(AudioDeviceError::Kind::unsupported));
    auto server = m_audio.devices(m_timeout);
    if (!server)
        return std::unexpected(AudioDeviceError::server(server.error()));
    const bool output = role == AudioDeviceRole::output;
    // The server changes defaults by name: the identifier is looked up in a fresh listing, and one of
    // the other direction (or gone) can't take the role.
    const auto found = std::find_if(server->devices.cbegin(), server->devices.cend(), [&](const auto& device) {
        return device.output == output && audioObjectID(output, device.index) == objectID;
    });
    if (found == server->devices.cend())
        return std::unexpected(AudioDeviceError::of(AudioDeviceError::Kind::unsupported));
    if (auto written = m_audio.setDefaultDevice(output, found->name, m_timeout); !written) {
        AudioDeviceError error = AudioDeviceError::system(QStringLiteral("changing the default ") + audioRoleText(role), -1);
        error.serverMessage = written.error().message;
        return std::unexpected(error);
    }
    return {};
}

} // namespace talvorn
