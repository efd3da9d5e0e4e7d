/*
 * Checks, evaluates and stores a single system condition. The kind decides which of flag,
 * threshold and value counts, both when validating and when matching against a sampled context. A
 * reading the context lacks gives unavailable, so callers can tell "not known" from "not so".
 * Neither matching nor reading from JSON validates the condition, so validationMessage has to be
 * asked separately.
 */
#include "TALVORN/power/awakerules/AwakePredicate.h"

#include "TALVORN/power/keepawake/GraphemeText.h"
#include "TALVORN/power/keepawake/PowerJson.h"

#include <QRegularExpression>
#include <arpa/inet.h>
#include <cmath>
#include <cstring>
#include <sys/socket.h>

namespace talvorn {
namespace {

// The address bytes of a numeric IPv6 or else IPv4 address, with the family in front.
std::optional<QByteArray> addressBytes(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // inet_pton stops at the first null byte, so text with something hidden after one would
    // otherwise pass as the address before it.
    if (utf8.contains('\0'))
        return std::nullopt;
    unsigned char buffer[16];
    if (::inet_pton(AF_INET6, utf8.constData(), buffer) == 1)
        return QByteArray(1, '6') + QByteArray(reinterpret_cast<const char*>(buffer), 16);
    if (::inet_pton(AF_INET, utf8.constData(), buffer) == 1)
        return QByteArray(1, '4') + QByteArray(reinterpret_cast<const char*>(buffer), 4);
    return std::nullopt;
}

AwakeConditionResult result(bool holds) {
    return holds ? AwakeConditionResult::isTrue : AwakeConditionResult::isFalse;
}

// The comparison is exact and case-sensitive; callers that want case ignored lower the ID first.
bool containsChoice(const QList<AwakeDeviceChoice>& choices, const QString& id) {
    return std::any_of(choices.begin(), choices.end(), [&](const AwakeDeviceChoice& choice) { return choice.id == id; });
}

} // namespace

bool containsNonAlphanumericCharacter(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // Works on bytes, so a letter such as "é" counts as non-alphanumeric: both of its UTF-8 bytes
    // fall outside the three ranges.
    return std::any_of(utf8.begin(), utf8.end(), [](char c) {
        return !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
    });
}

std::optional<QString> AwakePredicate::validationMessage() const {
    // Applies to every kind, even one that uses neither field, because both are stored anyway. A
    // length of exactly 512 passes. Ruling out NaN and infinity here leaves the range tests below
    // with ordinary numbers.
    if (!std::isfinite(threshold) || graphemetext::length(value, 512) > 512)
        return QStringLiteral("The condition value is invalid.");
    if (awakepredicatekind::usesFlag(kind))
        return std::nullopt;
    if (awakepredicatekind::usesThreshold(kind)) {
        // Idle time is in seconds, from half a minute to 86,400, which is 24 hours; both ends are
        // allowed.
        if (kind == AwakePredicateKind::idleAtLeast)
            return threshold >= 30 && threshold <= 86'400
                       ? std::nullopt
                       : std::optional<QString>(QStringLiteral("Idle time must be 30\u201386,400 seconds."));
        // Every other threshold kind is held to a percentage, so 0 is refused and 100 passes.
        return threshold >= 1 && threshold <= 100 ? std::nullopt
                                                  : std::optional<QString>(QStringLiteral("Use a percentage from 1 to 100."));
    }
    // Trimming serves this test only. The value is kept and matched with its spaces, so " en0"
    // gets past here and is then refused by the interface name pattern.
    if (value.trimmed().isEmpty())
        return QStringLiteral("Choose a value for %1.").arg(awakepredicatekind::title(kind));
    switch (kind) {
    case AwakePredicateKind::usbDevice: {
        // Exactly four hex digits on each side: the sampled identifiers never carry a sign, so a value
        // with one could never match.
        static const QRegularExpression form(QStringLiteral("^:*[0-9A-Fa-f]{4}:+[0-9A-Fa-f]{4}:*$"));
        if (!form.match(value).hasMatch())
            return QStringLiteral("Use the USB vendor:product ID, such as 1234:abcd.");
        return std::nullopt;
    }
    case AwakePredicateKind::ipAddress:
        if (!addressBytes(value))
            return QStringLiteral("Enter a numeric IPv4 or IPv6 address, not a hostname.");
        return std::nullopt;
    case AwakePredicateKind::networkInterface: {
        // Linux names hold dots, dashes and underscores too (eth0.100, br-1a2b, wg_home); at most 15
        // bytes, never "." or "..".
        static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9._-]{1,15}$"));
        // The pattern by itself lets "." and ".." through, since a dot is an allowed character, so
        // both are excluded by name.
        if (!form.match(value).hasMatch() || value == QStringLiteral(".") || value == QStringLiteral(".."))
            return QStringLiteral("Use a network interface name such as en0 or utun3.");
        return std::nullopt;
    }
    // The remaining kinds take any value that is not blank.
    default:
        return std::nullopt;
    }
}

AwakeConditionResult AwakePredicate::matches(const KeepAwakeTriggerContext& context,
                                             std::optional<bool> externalPower) const {
    const AwakeSystemSnapshot& system = context.system;
    switch (kind) {
    case AwakePredicateKind::externalPower:
        // The flag is the state wanted: with flag false the condition holds while external power
        // is absent. The other flag kinds compare the same way.
        return externalPower ? result(*externalPower == flag) : AwakeConditionResult::unavailable;
    case AwakePredicateKind::batteryAtLeast:
        // Reaching the threshold is enough: a reading of 50 satisfies a threshold of 50. The cast
        // keeps fractions, so 49 does not satisfy 49.5.
        return context.batteryPercentage ? result(double(*context.batteryPercentage) >= threshold)
                                         : AwakeConditionResult::unavailable;
    case AwakePredicateKind::batteryCharging:
        return context.batteryCharging ? result(*context.batteryCharging == flag) : AwakeConditionResult::unavailable;
    case AwakePredicateKind::externalDisplay:
        // This reading is a plain bool, so the result is always true or false, never unavailable.
        return result(context.hasExternalDisplay == flag);
    case AwakePredicateKind::displayMirroring:
        return context.isMirroring ? result(*context.isMirroring == flag) : AwakeConditionResult::unavailable;
    case AwakePredicateKind::frontmostApplication:
        return context.frontmostBundleID ? result(*context.frontmostBundleID == value) : AwakeConditionResult::unavailable;
    case AwakePredicateKind::runningApplication:
        // The application list is not optional either: an empty one means false.
        return result(std::any_of(context.applications.begin(), context.applications.end(),
                                  [&](const KeepAwakeTriggerContext::Application& application) {
                                      return application.target.bundleIdentifier == value;
                                  }));
    case AwakePredicateKind::mountedVolume:
        // An absent list is unavailable, while a list that is present but empty is false. The
        // other list readings follow the same rule.
        return system.volumes ? result(containsChoice(*system.volumes, value)) : AwakeConditionResult::unavailable;
    case AwakePredicateKind::networkInterface:
        return system.interfaces ? result(system.interfaces->contains(value)) : AwakeConditionResult::unavailable;
    case AwakePredicateKind::ipAddress: {
        if (!system.addresses)
            return AwakeConditionResult::unavailable;
        const auto wanted = addressBytes(value);
        // The test of wanted comes first because two empty optionals compare equal: without it, a
        // value that is no address would match any sampled text that is no address either. Such a
        // value gives false.
        return result(wanted && std::any_of(system.addresses->begin(), system.addresses->end(),
                                            [&](const QString& address) { return addressBytes(address) == wanted; }));
    }
    case AwakePredicateKind::usbDevice:
        // Only the condition's side is lowered, so "1234:ABCD" matches a sampled ID of
        // "1234:abcd". The sampled IDs must therefore be in lower case already.
        return system.usbDevices ? result(containsChoice(*system.usbDevices, value.toLower()))
                                 : AwakeConditionResult::unavailable;
    case AwakePredicateKind::bluetoothDevice:
        return system.bluetoothDevices ? result(containsChoice(*system.bluetoothDevices, value.toLower()))
                                       : AwakeConditionResult::unavailable;
    case AwakePredicateKind::audioOutput:
        return system.audioOutput ? result(system.audioOutput->id == value) : AwakeConditionResult::unavailable;
    case AwakePredicateKind::cpuAbove:
        // Equality counts in spite of the kind's name: a reading of 80 satisfies a threshold of
        // 80.
        return system.cpuPercentage ? result(*system.cpuPercentage >= threshold) : AwakeConditionResult::unavailable;
    case AwakePredicateKind::idleAtLeast:
        return system.idleSeconds ? result(*system.idleSeconds >= threshold) : AwakeConditionResult::unavailable;
    }
    // Reached only when kind holds a number outside the enumeration. Leaving out a default case
    // lets the compiler warn when a new kind is not handled above.
    return AwakeConditionResult::unavailable;
}

QJsonObject AwakePredicate::toJson() const {
    // All five fields are written whatever the kind, since fromJson asks for each of them.
    return {{QStringLiteral("id"), powerjson::uuidText(id)},
            {QStringLiteral("kind"), awakepredicatekind::rawValue(kind)},
            {QStringLiteral("value"), value},
            {QStringLiteral("threshold"), threshold},
            {QStringLiteral("flag"), flag}};
}

std::expected<AwakePredicate, PowerRecordError> AwakePredicate::fromJson(const QJsonObject& object) {
    const QString record = QStringLiteral("condition");
    auto id = powerjson::uuid(object, QStringLiteral("id"), record);
    auto kindText = powerjson::string(object, QStringLiteral("kind"), record);
    auto value = powerjson::string(object, QStringLiteral("value"), record);
    auto threshold = powerjson::number(object, QStringLiteral("threshold"), record);
    auto flag = powerjson::boolean(object, QStringLiteral("flag"), record);
    // All fields have been read by now, and the order of this list decides which error is
    // reported: a bad id comes before a bad flag. error() may be called only on a failed result,
    // hence the null pointers for the others.
    for (const PowerRecordError* error : {id ? nullptr : &id.error(), kindText ? nullptr : &kindText.error(),
                                          value ? nullptr : &value.error(), threshold ? nullptr : &threshold.error(),
                                          flag ? nullptr : &flag.error()}) {
        if (error)
            return std::unexpected(*error);
    }
    // Looked up only once the fields are known to be good, because kindText is dereferenced here.
    // An unknown kind fails the whole condition instead of falling back to a default.
    const auto kind = awakepredicatekind::fromRawValue(*kindText);
    if (!kind)
        return std::unexpected(PowerRecordError{QStringLiteral("A condition has a kind TALVORN does not know.")});
    return AwakePredicate{*id, *kind, *value, *threshold, *flag};
}

} // namespace talvorn
