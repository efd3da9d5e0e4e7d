/*
 * Loads and saves the statistics settings as JSON bytes under one key of the user defaults.
 * Loading always yields usable preferences and notes a problem beside them, and it writes nothing
 * back. Saving is where an unreadable value is copied to the recovery key, just before it is
 * replaced.
 */
#include "TALVORN/statistics/core/StatisticsPreferencesStore.h"

#include "platform/defaults/Defaults.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace talvorn {

StatisticsPreferencesStore::StatisticsPreferencesStore(platform::Defaults& defaults) : m_defaults(defaults) {}

StatisticsPreferences StatisticsPreferencesStore::load() {
    // Cleared first, so the problem describes this load and not an earlier one.
    m_loadProblem.reset();
    const auto stored = m_defaults.value(key);
    if (!stored)
        return StatisticsPreferences{};
    // The first lookup tells whether anything is stored, this one whether it is held as bytes.
    // Nothing stored is a normal first run and reports no problem; a value in another form does.
    const auto bytes = m_defaults.data(key);
    if (!bytes) {
        m_loadProblem = QStringLiteral("The saved statistics settings are not in a readable form; the defaults are used.");
        return StatisticsPreferences{};
    }
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &parse);
    if (parse.error != QJsonParseError::NoError || !document.isObject()) {
        m_loadProblem = QStringLiteral("The saved statistics settings are damaged; the defaults are used.");
        return StatisticsPreferences{};
    }
    auto decoded = StatisticsPreferences::fromJson(document.object());
    if (!decoded) {
        m_loadProblem = decoded.error() + QStringLiteral(" The defaults are used; the saved settings are kept.");
        return StatisticsPreferences{};
    }
    // Numbers outside the choices are corrected without a load problem: a stored interval of 3
    // loads as 2.
    return decoded->normalized();
}

std::expected<void, QString> StatisticsPreferencesStore::save(const StatisticsPreferences& preferences) {
    // Whatever is stored and cannot be read is moved aside before it is overwritten, once: a recovery
    // copy already there is older and is left alone.
    if (const auto stored = m_defaults.value(key)) {
        const auto bytes = m_defaults.data(key);
        // Has to accept exactly what load accepts; a looser test here would let a value that load
        // refused be overwritten without a copy.
        const bool readable = bytes && [&] {
            QJsonParseError parse{};
            const QJsonDocument document = QJsonDocument::fromJson(*bytes, &parse);
            return parse.error == QJsonParseError::NoError && document.isObject() &&
                   StatisticsPreferences::fromJson(document.object()).has_value();
        }();
        if (!readable && !m_defaults.value(recoveryKey)) {
            // The copy comes before the overwrite, and a failed copy ends the save with the stored
            // value still in place.
            if (auto kept = m_defaults.setValue(recoveryKey, *stored); !kept)
                return std::unexpected(QStringLiteral("The statistics settings were not saved, since the unreadable "
                                                      "saved settings could not be kept aside."));
        }
    }
    const QByteArray bytes = QJsonDocument(preferences.normalized().toJson()).toJson(QJsonDocument::Compact);
    if (auto written = m_defaults.setValue(key, bytes); !written)
        return std::unexpected(QStringLiteral("The statistics settings could not be saved."));
    return {};
}

} // namespace talvorn
