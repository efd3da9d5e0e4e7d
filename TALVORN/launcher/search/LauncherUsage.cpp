/*
 * Remembers a use count and a last-use time for each launcher row and turns them into a ranking
 * bonus. The constructor decodes the stored map, recordUse updates one row, trims the oldest and
 * writes the whole map back, and usageBoost reads the result without changing it. Callers supply
 * the time as seconds since 1970, and the same clock must serve both calls for the age in days to
 * make sense.
 */
#include "TALVORN/launcher/search/LauncherUsage.h"

#include "platform/defaults/Defaults.h"

#include <QVariantList>
#include <QVariantMap>
#include <algorithm>
#include <optional>

namespace talvorn {

namespace {

constexpr double secondsPerDay = 86'400;

// Accepts the listed numeric types alone; a string is refused even if it reads as a number.
std::optional<double> number(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Float:
        return value.toDouble();
    default:
        return std::nullopt;
    }
}

// One entry that is not a list, or one element that is not a number, rejects the whole map. The
// length of a list is not checked here: usageBoost ignores records that do not hold two numbers.
std::optional<LauncherUsage::Records> decode(const QVariant& stored) {
    if (stored.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    LauncherUsage::Records records;
    const QVariantMap map = stored.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.value().typeId() != QMetaType::QVariantList)
            return std::nullopt;
        QList<double> numbers;
        for (const QVariant& element : it.value().toList()) {
            const std::optional<double> value = number(element);
            if (!value)
                return std::nullopt;
            numbers.append(*value);
        }
        records.insert(it.key(), numbers);
    }
    return records;
}

// An empty record counts as last used in 1970, which puts it among the first to be dropped.
double lastUse(const QList<double>& record) {
    return record.isEmpty() ? 0.0 : record.back();
}

} // namespace

LauncherUsage::LauncherUsage(std::shared_ptr<platform::Defaults> defaults) : m_defaults(std::move(defaults)) {
    if (!m_defaults)
        return;
    if (const std::optional<QVariant> stored = m_defaults->value(QString::fromLatin1(defaultsKey)))
        m_records = decode(*stored).value_or(Records{});
}

void LauncherUsage::recordUse(const QString& id, double now) {
    const auto found = m_records.constFind(id);
    // Read before the insert below, which can invalidate the iterator. A missing or empty record
    // starts at 1, and the insert always leaves exactly two numbers.
    const double count = found != m_records.cend() && !found->isEmpty() ? found->front() + 1 : 1;
    m_records.insert(id, {count, now});

    // Usually one row goes, as 501 records leave an excess of 1, but a larger stored map is cut
    // down to 500 in the same pass.
    if (m_records.size() > mostRecords) {
        QList<std::pair<double, QString>> byLastUse;
        byLastUse.reserve(m_records.size());
        for (auto it = m_records.cbegin(); it != m_records.cend(); ++it)
            byLastUse.append({lastUse(it.value()), it.key()});
        // Equal times go by id, so the same memory always keeps the same rows.
        std::sort(byLastUse.begin(), byLastUse.end());
        const qsizetype excess = m_records.size() - mostRecords;
        for (qsizetype i = 0; i < excess; ++i)
            m_records.remove(byLastUse[i].second);
    }

    if (!m_defaults)
        return;
    QVariantMap stored;
    for (auto it = m_records.cbegin(); it != m_records.cend(); ++it) {
        QVariantList numbers;
        for (double value : it.value())
            numbers.append(value);
        stored.insert(it.key(), numbers);
    }
    // A failed save is logged by the defaults; the memory stays and is saved whole at the next use.
    (void)m_defaults->setValue(QString::fromLatin1(defaultsKey), stored);
}

// Ten uses, the last two days ago, give 0.8 * 10 + (8 - 2) = 14.
double LauncherUsage::usageBoost(const QString& id, double now) const {
    const auto found = m_records.constFind(id);
    if (found == m_records.cend() || found->size() != 2)
        return 0;
    const double count = found->at(0);
    const double days = (now - found->at(1)) / secondsPerDay;
    // The cap meets the slope without a jump: 30 uses give 0.8 * 30 = 24, and further uses add
    // nothing.
    const double frequency = count > 30 ? 24.0 : 0.8 * count;
    // From eight days on the difference is zero or negative, and the maximum keeps an old row from
    // losing its frequency points.
    const double recency = std::max(0.0, 8.0 - days);
    return frequency + recency;
}

} // namespace talvorn
