#include "TALVORN/maintenance/transfer/ConfigurationExporter.h"

#include "TALVORN/vocabulary/SettingsSection.h"
#include "platform/defaults/Defaults.h"

#include <QJsonArray>

namespace talvorn {

namespace {

using Error = ConfigurationTransferError;

// A failure to build a section; its inner cause is never shown, only the section's title.
using Unreadable = SettingsSectionSource::Unreadable;

template <typename T>
using Built = std::expected<T, Unreadable>;

constexpr qsizetype textByteLimit = 128;

// The data stored under `key`, nothing when the key is absent; anything but data within the key's
// limit is unreadable.
Built<std::optional<QByteArray>> storedData(const platform::Defaults& defaults, const QString& key) {
    const auto stored = defaults.value(key);
    if (!stored)
        return std::optional<QByteArray>{};
    if (stored->typeId() != QMetaType::QByteArray || stored->toByteArray().size() > storedByteLimit(key))
        return std::unexpected(Unreadable{});
    return std::optional<QByteArray>(stored->toByteArray());
}

// The settings as a tool's section reads them: data within its key's limit, text within 128 bytes.
class DefaultsSource final : public SettingsSectionSource {
public:
    explicit DefaultsSource(const platform::Defaults& defaults) : m_defaults(defaults) {}

    Read<QByteArray> data(const QString& key) const override { return storedData(m_defaults, key); }

    Read<QString> text(const QString& key) const override {
        const auto stored = m_defaults.value(key);
        if (!stored)
            return std::optional<QString>{};
        if (stored->typeId() != QMetaType::QString || stored->toString().toUtf8().size() > textByteLimit)
            return std::unexpected(Unreadable{});
        return std::optional<QString>(stored->toString());
    }

private:
    const platform::Defaults& m_defaults;
};

} // namespace

std::expected<PortableConfiguration, ConfigurationTransferError>
ConfigurationExporter::fromDefaults(const platform::Defaults& defaults, const QSet<ConfigurationSection>& sections) {
    PortableConfiguration record;
    const DefaultsSource source(defaults);
    for (ConfigurationSection section : allConfigurationSections()) {
        if (!sections.contains(section))
            continue;
        bool built = false;
        if (isLentSection(section)) {
            const auto lender = settingssections::find(configurationSectionName(section));
            if (lender) {
                if (auto exported = lender->exported(source)) {
                    record.lent.insert(section, *exported);
                    built = true;
                }
            }
        }
        if (!built)
            return std::unexpected(Error::unreadableSection(configurationSectionTitle(section)));
    }
    if (auto accepted = PortableConfiguration::validate(record); !accepted)
        return std::unexpected(accepted.error());
    return record;
}

} // namespace talvorn
