/*
 * Turns the ownership record into compact JSON and back, and decides whether thresholds read now
 * still count as the helper's own. Decoding returns an error instead of a partly filled record, so
 * callers either get a complete journal or none.
 */
#include "Quorvel/SystemChargeLimitJournal.h"

#include "shared/JsonFields.h"

#include <QJsonDocument>

namespace quorvel {

namespace {

using talvorn::RecordError;

// An absent key and a value of another type both fail the object test and give the same error.
std::expected<SystemChargePreferences, RecordError> preferencesFrom(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isObject())
        return std::unexpected(RecordError{QStringLiteral("The journal's \u201c%1\u201d is missing.").arg(key)});
    return SystemChargePreferences::fromJson(value.toObject());
}

// An empty snapshot passes, since it names no foreign key.
bool onlyManaged(const SystemChargePreferences& snapshot) {
    for (auto it = snapshot.values.cbegin(); it != snapshot.values.cend(); ++it)
        if (!SystemChargePreferences::isManagedKey(it.key()))
            return false;
    return true;
}

} // namespace

// With `applied` at 80 and `previousApplied` at 60, a reading of 80 matches at any time, 100 only
// during the one-time charge, and 60 only while the write-back is due.
bool SystemChargeLimitJournal::isInForce(const SystemChargePreferences& current) const {
    return SystemChargePreferences::sameControl(current, applied) ||
           (toppingUp && SystemChargePreferences::sameControl(current, toppedUp())) ||
           (writeBackDue && previousApplied && SystemChargePreferences::sameControl(current, *previousApplied));
}

QByteArray SystemChargeLimitJournal::encode() const {
    QJsonObject object{{QStringLiteral("version"), version},
                       {QStringLiteral("original"), original.toJson()},
                       {QStringLiteral("originalState"), originalState.toJson()},
                       {QStringLiteral("applied"), applied.toJson()},
                       {QStringLiteral("restoring"), restoring},
                       {QStringLiteral("bootId"), bootId},
                       {QStringLiteral("toppingUp"), toppingUp}};
    if (previousApplied)
        object.insert(QStringLiteral("previousApplied"), previousApplied->toJson());
    if (writeBackDue)
        object.insert(QStringLiteral("writeBackDue"), true);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::expected<SystemChargeLimitJournal, RecordError> SystemChargeLimitJournal::decode(const QByteArray& bytes) {
    const auto object = talvorn::json::objectFrom(bytes);
    if (!object)
        return std::unexpected(object.error());
    TALVORN_JSON_FIELD(version, talvorn::json::requiredInteger(*object, QStringLiteral("version")));
    // Checked before the remaining fields, so a journal with another layout is refused for its
    // version and not for a field it lacks.
    if (version != 1)
        return std::unexpected(RecordError{QStringLiteral("The journal has another version.")});
    TALVORN_JSON_FIELD(original, preferencesFrom(*object, QStringLiteral("original")));
    TALVORN_JSON_FIELD(applied, preferencesFrom(*object, QStringLiteral("applied")));
    const QJsonValue stateValue = object->value(QStringLiteral("originalState"));
    if (!stateValue.isObject())
        return std::unexpected(RecordError{QStringLiteral("The journal's \u201coriginalState\u201d is missing.")});
    TALVORN_JSON_FIELD(originalState, talvorn::NativeChargeLimitState::fromJson(stateValue.toObject()));
    TALVORN_JSON_FIELD(restoring, talvorn::json::requiredBool(*object, QStringLiteral("restoring")));
    TALVORN_JSON_FIELD(bootId, talvorn::json::optionalString(*object, QStringLiteral("bootId")));
    TALVORN_JSON_FIELD(toppingUp, talvorn::json::optionalBool(*object, QStringLiteral("toppingUp")));
    TALVORN_JSON_FIELD(writeBackDue, talvorn::json::optionalBool(*object, QStringLiteral("writeBackDue")));
    std::optional<SystemChargePreferences> previous;
    const QJsonValue previousValue = object->value(QStringLiteral("previousApplied"));
    // Absent and null both mean there are no earlier thresholds; any other value that is not an
    // object is refused, not ignored.
    if (!previousValue.isUndefined() && !previousValue.isNull()) {
        if (!previousValue.isObject())
            return std::unexpected(RecordError{QStringLiteral("The journal's \u201cpreviousApplied\u201d is not an object.")});
        TALVORN_JSON_FIELD(decoded, SystemChargePreferences::fromJson(previousValue.toObject()));
        previous = decoded;
    }
    // The store builds file paths from these keys when it writes, so a key it does not manage is
    // refused before a restore can use it.
    if (!onlyManaged(original) || !onlyManaged(applied))
        return std::unexpected(RecordError{QStringLiteral("The journal names a setting the helper does not manage.")});
    // The values are matched by position, so their order must follow the member order in the
    // struct. Swapping `original` and `applied`, or two of the flags, would still compile.
    return SystemChargeLimitJournal{version, original, originalState, applied, previous, restoring,
                                    bootId.value_or(QString()), toppingUp.value_or(false), writeBackDue.value_or(false)};
}

} // namespace quorvel
