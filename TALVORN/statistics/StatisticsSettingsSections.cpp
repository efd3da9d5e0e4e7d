/*
 * Carries the statistics preferences between their stored record and a settings transfer.
 * exported() reads the record and strips what is tied to one computer. On the way in, decoded()
 * parses the value, accepted() refuses records that are not normalized or still carry certain
 * local settings, and imported() turns the value into a change for the stored key. checkStored()
 * judges raw stored bytes and lets those local settings pass. The class holds no state of its own.
 */
#include "TALVORN/statistics/StatisticsSettingsSections.h"

#include "TALVORN/statistics/core/StatisticsPreferences.h"

#include <QJsonDocument>

namespace talvorn {

namespace {

using Error = ConfigurationTransferError;
using Unreadable = SettingsSectionSource::Unreadable;

const QString statisticsKey = QStringLiteral("talvorn.statisticsPreferences");

class StatisticsSection final : public SettingsSection {
public:
    QString key() const override { return QStringLiteral("statistics"); }

    std::expected<QJsonValue, Unreadable> exported(const SettingsSectionSource& settings) const override {
        const auto stored = settingssections::storedRecord(
            settings, statisticsKey, StatisticsPreferences{},
            settingssections::objectReader<StatisticsPreferences>(
                [](const QJsonObject& object) { return StatisticsPreferences::fromJson(object); }));
        if (!stored)
            return std::unexpected(stored.error());
        StatisticsPreferences statistics = *stored;
        // A record that normalizing would alter is reported as unreadable instead of being
        // corrected silently in the export.
        if (!(statistics.normalized() == statistics))
            return std::unexpected(Unreadable{});
        // Without advanced options the defaults are the base, so a successful export carries an
        // advanced block either way.
        StatisticsOptions options = statistics.advanced ? statistics.advanced->normalized() : StatisticsOptions{};
        options.recordsHistory = false;
        options.alerts.notifications = false;
        platform::HardwarePreferences hardware = options.effectiveHardware();
        hardware.smart = false;
        hardware.showSensorInMenuBar = false;
        hardware.sensorID.clear();
        options.hardware = hardware;
        statistics.networkInterface.clear();
        statistics.advanced = options;
        return statistics.toJson();
    }

    // Serializing the parsed record again hands on the form toJson() writes, not the text form the
    // value arrived in.
    std::expected<QJsonValue, Error> decoded(const QJsonValue& value) const override {
        if (!value.isObject())
            return std::unexpected(Error::unreadableField(QString()));
        const auto statistics = StatisticsPreferences::fromJson(value.toObject());
        if (!statistics)
            return std::unexpected(Error::system(statistics.error()));
        return statistics->toJson();
    }

    // A value that is not an object becomes an empty one in toObject(), and fromJson() then
    // decides on that.
    std::expected<void, Error> accepted(const QJsonValue& value) const override {
        const auto statistics = StatisticsPreferences::fromJson(value.toObject());
        if (!statistics || !(statistics->normalized() == *statistics) || !statistics->networkInterface.isEmpty())
            return std::unexpected(Error::invalid());
        const StatisticsOptions options = statistics->effectiveOptions();
        const platform::HardwarePreferences hardware = options.effectiveHardware();
        if (options.recordsHistory || options.alerts.notifications || !hardware.sensorID.isEmpty() || hardware.smart)
            return std::unexpected(Error::invalid());
        return {};
    }

    // Writes nothing itself: it returns one change that replaces the whole record with compact
    // JSON.
    std::expected<QList<SettingsSectionChange>, Error> imported(const QJsonValue& value) const override {
        const auto statistics = StatisticsPreferences::fromJson(value.toObject());
        if (!statistics)
            return std::unexpected(Error::system(statistics.error()));
        return QList<SettingsSectionChange>{
            {statisticsKey, QJsonDocument(statistics->toJson()).toJson(QJsonDocument::Compact)}};
    }

    // Other keys pass, as they are not this section's to judge. The errors keep three cases apart:
    // bytes that are no JSON object, a record fromJson() refuses, and one that is not normalized.
    std::expected<void, Error> checkStored(const QString& key, const QByteArray& data) const override {
        if (key != statisticsKey)
            return {};
        const auto value = settingssections::storedJson(data);
        if (!value || !value->isObject())
            return std::unexpected(Error::undecodable());
        const auto statistics = StatisticsPreferences::fromJson(value->toObject());
        if (!statistics)
            return std::unexpected(Error::system(statistics.error()));
        if (!(statistics->normalized() == *statistics))
            return std::unexpected(Error::invalid());
        return {};
    }
};

} // namespace

std::shared_ptr<const SettingsSection> statisticsSettingsSection() {
    return std::make_shared<StatisticsSection>();
}

} // namespace talvorn
