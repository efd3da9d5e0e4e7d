#pragma once

#include "platform/audio/AudioSystem.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <expected>
#include <optional>

namespace talvorn {

// The two directions a device can be the default for.
enum class AudioDeviceRole { output, input };

// "output" or "input", as operation texts name a role.
QString audioRoleText(AudioDeviceRole role);

// One device named as a default route. (0, "") says the server has no device for the route; it is a
// value, not a failure.
struct AudioRouteIdentity {
    quint32 objectID = 0;
    QString uid;
    friend bool operator==(const AudioRouteIdentity&, const AudioRouteIdentity&) = default;
};

// One output or input of the sound server.
struct AudioDeviceRecord {
    // Never 0; outputs and inputs never share one (the server numbers them separately).
    quint32 objectID = 0;
    // The server's name for the device: the same after it is plugged in again.
    QString uid;
    QString name;
    QString manufacturer;
    QString transport;
    std::optional<int> inputChannels;
    std::optional<int> outputChannels;
    bool inputEligible = false;
    bool outputEligible = false;
    bool alive = false;
    std::optional<double> sampleRate;

    // Whether the device can be made the default for `role` now.
    bool canServe(AudioDeviceRole role) const;
    friend bool operator==(const AudioDeviceRecord&, const AudioDeviceRecord&) = default;
};

// Why a device read or a default change failed; every Part of the audio devices says it this way.
struct AudioDeviceError {
    // `cancelled` is never shown: the work's owner stopped it.
    enum class Kind { system, limit, changed, unsupported, preferences, cancelled };

    Kind kind = Kind::system;
    // For `system`: what was being done ("listing devices") and the server's error number, or the
    // server connection's own sentence when it could not be asked at all.
    QString operation;
    qint32 status = 0;
    QString serverMessage;

    static AudioDeviceError system(QString operation, qint32 status);
    // The sound server could not be asked: its connection says why, in a full sentence.
    static AudioDeviceError server(const platform::PlatformError& error);
    static AudioDeviceError of(Kind kind) { return AudioDeviceError{kind, {}, 0, {}}; }

    QString errorDescription() const;
    friend bool operator==(const AudioDeviceError&, const AudioDeviceError&) = default;
};

// One complete read of the devices and default routes.
struct AudioDeviceSnapshot {
    static constexpr int maxDevices = 128;
    static constexpr int maxChannels = 1024;
    static constexpr qsizetype maxTextBytes = 4096;
    static constexpr qsizetype maxUIDBytes = 1024;
    static constexpr int displayTextScalars = 240;
    static constexpr double maxSampleRate = 3072000.0;

    // Every readable device with a unique UID, sorted by name as people read it.
    QList<AudioDeviceRecord> devices;
    std::optional<AudioRouteIdentity> defaultInput;
    std::optional<AudioRouteIdentity> defaultOutput;
    // Where alert sounds play: on this server they follow the default output.
    std::optional<AudioRouteIdentity> systemOutput;
    bool canChangeInput = false;
    bool canChangeOutput = false;
    // Distinct notes about an incomplete read, in ascending text order.
    QStringList issues;
    QDateTime date;

    static const QString incompleteDeviceIssue;
    static const QString ambiguousIdentityIssue;
    static const QString defaultRouteIssue;

    // The snapshot one server listing gives, or `limit` when it lists more than 128 devices.
    static std::expected<AudioDeviceSnapshot, AudioDeviceError> fromServer(const platform::AudioSystem::ServerDevices& server);

    std::optional<AudioRouteIdentity> defaultOf(AudioDeviceRole role) const {
        return role == AudioDeviceRole::input ? defaultInput : defaultOutput;
    }
    bool canChange(AudioDeviceRole role) const { return role == AudioDeviceRole::input ? canChangeInput : canChangeOutput; }
    // The first device with this UID.
    std::optional<AudioDeviceRecord> device(const QString& uid) const;
    // "Unavailable", "None", the device's name or "Device unavailable".
    QString routeName(const std::optional<AudioRouteIdentity>& identity) const;
};

// How a device is named to people: its name, followed by the server's name for it when another of
// `devices` has the same name (two "Null Output" sinks), so no two entries on one screen read alike.
QString audioDeviceLabel(const AudioDeviceRecord& device, const QList<AudioDeviceRecord>& devices);

// The object identifier a server device is known by: its index moved up by one so that 0 stays "no
// device", with inputs in the upper half so that an output and an input never share one.
quint32 audioObjectID(bool output, quint32 serverIndex);

// A device text as the pages show it: control and format characters become spaces, at most 240
// characters; `fallback` when the text is empty or too long to be a name.
QString audioDisplayText(const QString& text, const QString& fallback);
// Whether `uid` can name a device: not empty, at most 1,024 UTF-8 bytes, no control or format character.
bool audioIdentityUsable(const QString& uid);
// "Built-in", "USB", "Bluetooth", "HDMI" … from what the server says of the device; "Other / Unknown".
QString audioTransport(const platform::AudioSystem::ServerDevice& device);

// The symbol of a device as an output (`input` false) or an input: headphones, a display, the
// computer's own speakers or microphone, else a speaker or a microphone.
QString audioDeviceSymbolName(const AudioDeviceRecord& device, bool input);

// The server's devices as the audio tools read and change them. Keeps no state; calls block on the
// server, so they run off the main thread.
class AudioHardwareAccess {
public:
    enum class Route { input, output, systemOutput };

    virtual ~AudioHardwareAccess() = default;
    virtual std::expected<AudioDeviceSnapshot, AudioDeviceError> snapshot() = 0;
    virtual std::expected<AudioRouteIdentity, AudioDeviceError> defaultDevice(Route route) = 0;
    // Writes the default; whether the server took it shows in the next read.
    virtual std::expected<void, AudioDeviceError> setDefault(AudioDeviceRole role, quint32 objectID) = 0;
};

// The hardware access over the program's one sound server connection.
class AudioServerHardware final : public AudioHardwareAccess {
public:
    explicit AudioServerHardware(platform::AudioSystem& audio,
                                 platform::AudioSystem::Timeout timeout = platform::AudioSystem::defaultTimeout)
        : m_audio(audio)
        , m_timeout(timeout) {}

    std::expected<AudioDeviceSnapshot, AudioDeviceError> snapshot() override;
    std::expected<AudioRouteIdentity, AudioDeviceError> defaultDevice(Route route) override;
    std::expected<void, AudioDeviceError> setDefault(AudioDeviceRole role, quint32 objectID) override;

private:
    platform::AudioSystem& m_audio;
    platform::AudioSystem::Timeout m_timeout;
};

} // namespace talvorn
