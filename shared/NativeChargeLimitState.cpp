/*
 * Converts the charge-limit state to a JSON object and back. Encoding writes the four keys
 * unconditionally, and decoding checks types and magnitudes before it narrows a number to int.
 */
#include "shared/NativeChargeLimitState.h"

#include "shared/JsonFields.h"

#include <QJsonArray>
#include <cmath>

namespace talvorn {

QJsonObject NativeChargeLimitState::toJson() const {
    QJsonArray steps;
    for (int choice : choices)
        steps.append(choice);
    return {{QStringLiteral("supported"), supported},
            {QStringLiteral("enabled"), enabled},
            {QStringLiteral("limit"), limit},
            {QStringLiteral("choices"), steps}};
}

std::expected<NativeChargeLimitState, RecordError> NativeChargeLimitState::fromJson(const QJsonObject& object) {
    TALVORN_JSON_FIELD(supported, json::requiredBool(object, QStringLiteral("supported")));
    TALVORN_JSON_FIELD(enabled, json::requiredBool(object, QStringLiteral("enabled")));
    TALVORN_JSON_FIELD(limit, json::requiredInteger(object, QStringLiteral("limit")));
    // Keeps int(limit) below from changing the value. The bounds themselves pass, and a number
    // such as 150 is not refused here.
    if (limit < -1000000 || limit > 1000000)
        return std::unexpected(RecordError{QStringLiteral("The charge limit is out of range.")});
    const QJsonValue steps = object.value(QStringLiteral("choices"));
    if (!steps.isArray())
        return std::unexpected(RecordError{QStringLiteral("The field \u201cchoices\u201d is not a list.")});
    NativeChargeLimitState state{supported, enabled, int(limit), {}};
    for (const QJsonValue& step : steps.toArray()) {
        // A step of 80 passes, while 80.5 is refused because trunc gives 80. One bad step fails
        // the whole record, and accepted steps keep their order and duplicates.
        const double number = step.toDouble(std::nan(""));
        if (!step.isDouble() || std::trunc(number) != number || std::fabs(number) > 1000000)
            return std::unexpected(RecordError{QStringLiteral("A charge-limit choice is not a whole number.")});
        state.choices.append(int(number));
    }
    return state;
}

} // namespace talvorn
