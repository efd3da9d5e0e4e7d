/*
 * Builds, checks and serialises snapshots of battery thresholds, held as raw attribute bytes under
 * battery-and-attribute keys. Building one for a limit changes only thresholds the given snapshot
 * already holds, so a battery never gains a key it lacked. Encoding and decoding mirror each
 * other, and the first bad entry fails the whole decode instead of yielding a partial snapshot.
 */
#include "Quorvel/SystemChargePreferences.h"

#include <QRegularExpression>
#include <algorithm>

namespace quorvel {

namespace {

const QString endSuffix = QStringLiteral("/charge_control_end_threshold");
const QString startSuffix = QStringLiteral("/charge_control_start_threshold");

} // namespace

bool SystemChargePreferences::isManagedKey(const QString& key) {
    // The first character may not be a dot, which rules out "." and "..", and the name before the
    // slash is at most 64 characters long.
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.:-]{0,63}/charge_control_(start|end)_threshold$"));
    return pattern.match(key).hasMatch();
}

QString SystemChargePreferences::endKey(const QString& battery) { return battery + endSuffix; }
QString SystemChargePreferences::startKey(const QString& battery) { return battery + startSuffix; }
QString SystemChargePreferences::batteryOf(const QString& key) { return key.section(QLatin1Char('/'), 0, 0); }

SystemChargePreferences SystemChargePreferences::limited(int limit, const SystemChargePreferences& current) {
    // The loop walks `current` while the inserts go to this copy, so the iterators stay valid.
    SystemChargePreferences next = current;
    for (auto it = current.values.cbegin(); it != current.values.cend(); ++it) {
        if (!it.key().endsWith(endSuffix))
            continue;
        const QString battery = batteryOf(it.key());
        next.values.insert(it.key(), QByteArray::number(limit));
        const auto start = current.values.constFind(startKey(battery));
        if (start == current.values.cend())
            continue;
        bool number = false;
        const int value = start->toInt(&number);
        // With limit 80 a start of 75 is kept, while 80, 90 or text that is no number becomes 75.
        if (!number || value >= limit)
            next.values.insert(startKey(battery), QByteArray::number(std::max(0, limit - 5)));
    }
    return next;
}

QJsonObject SystemChargePreferences::toJson() const {
    QJsonObject encoded;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        encoded.insert(it.key(), QString::fromLatin1(it.value().toBase64()));
    return {{QStringLiteral("values"), encoded}};
}

std::expected<SystemChargePreferences, talvorn::RecordError> SystemChargePreferences::fromJson(const QJsonObject& object) {
    const QJsonValue encoded = object.value(QStringLiteral("values"));
    if (!encoded.isObject())
        return std::unexpected(talvorn::RecordError{QStringLiteral("The charging settings have no values.")});
    SystemChargePreferences snapshot;
    const QJsonObject entries = encoded.toObject();
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        if (!it->isString())
            return std::unexpected(talvorn::RecordError{QStringLiteral("A charging setting is not text.")});
        // Without the abort option Qt skips invalid characters, and a damaged value would decode
        // to different bytes unnoticed.
        const auto decoded = QByteArray::fromBase64Encoding(it->toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::unexpected(talvorn::RecordError{QStringLiteral("A charging setting is not Base64.")});
        snapshot.values.insert(it.key(), *decoded);
    }
    return snapshot;
}

} // namespace quorvel
