/*
 * Stores fan profiles as one JSON document and accepts them back only after checking them without
 * knowing the real fans. Input that is not shaped as expected fails with a RecordError, while too
 * many bytes, an unsupported version or a broken rule gives InvalidData. encode does no such
 * checks, so it can write a library that validated later refuses.
 */
#include "shared/FanProfileLibrary.h"

#include "shared/JsonFields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <set>

namespace talvorn {

QByteArray FanProfileLibrary::encode() const {
    QJsonArray list;
    for (const FanProfile& profile : profiles)
        list.append(profile.toJson());
    return QJsonDocument(QJsonObject{{QStringLiteral("version"), version}, {QStringLiteral("profiles"), list}})
        .toJson(QJsonDocument::Compact);
}

std::expected<FanProfileLibrary, FanProfileLibrary::Failure> FanProfileLibrary::validated(const QByteArray& bytes) {
    const auto invalid = [] { return std::unexpected(Failure(InvalidData{})); };
    // Tested before parsing, so an oversized input costs no decoding.
    if (bytes.size() > maximumBytes)
        return invalid();
    const auto object = json::objectFrom(bytes);
    if (!object)
        return std::unexpected(Failure(object.error()));
    const auto version = json::requiredInteger(*object, QStringLiteral("version"));
    if (!version)
        return std::unexpected(Failure(version.error()));
    const QJsonValue list = object->value(QStringLiteral("profiles"));
    if (!list.isArray())
        return std::unexpected(Failure(RecordError{QStringLiteral("The fan profiles are not a list.")}));
    FanProfileLibrary library;
    library.version = *version;
    for (const QJsonValue& value : list.toArray()) {
        if (!value.isObject())
            return std::unexpected(Failure(RecordError{QStringLiteral("A fan profile is not an object.")}));
        auto profile = FanProfile::fromJson(value.toObject());
        if (!profile)
            return std::unexpected(Failure(profile.error()));
        library.profiles.append(*profile);
    }
    if (library.version != 1 || library.profiles.size() > maximumProfiles)
        return invalid();
    std::set<QString> ids;
    // insert reports false for an ID already in the set, so two profiles sharing an ID refuse the
    // whole library.
    for (const FanProfile& profile : library.profiles)
        if (!ids.insert(profile.id.toString()).second)
            return invalid();
    for (const FanProfile& profile : library.profiles) {
        if (FanProfile::nameMessage(profile.name) || FanProfile::ruleCountMessage(profile.rules))
            return invalid();
        for (const FanControlRule& rule : profile.rules) {
            double maximum = 30000;
            if (rule.mode == FanControlRule::Mode::curve) {
                if (rule.points.isEmpty())
                    return invalid();
                // The last point's speed takes the place of the fan's maximum, so the rule's
                // end-of-curve test is met. For a curve ending at 4500, an earlier point or a
                // manualRPM of 4600 still fails.
                maximum = rule.points.last().rpm;
                if (!std::isfinite(maximum) || maximum < 1 || maximum > 30000)
                    return invalid();
            }
            // Uses the widest limits, from 1 up, so passing here does not mean the rule fits a
            // given fan; FanProfile::validationMessage decides that with the fan's own limits.
            if (rule.validationMessage(1, maximum))
                return invalid();
        }
    }
    return library;
}

} // namespace talvorn
